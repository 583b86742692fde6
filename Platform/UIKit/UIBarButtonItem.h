#pragma once
// A button of a navigation or tool bar. Libraries keep their own values on an item under keys of
// their own (the platform's associated objects).

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>

class UIBarButtonItem {
  public:
    explicit UIBarButtonItem(std::optional<std::string> title = std::nullopt)
        : title_(std::move(title)) {}
    static std::shared_ptr<UIBarButtonItem> make(std::optional<std::string> title = std::nullopt) {
        return std::make_shared<UIBarButtonItem>(std::move(title));
    }

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }

    // The value stored under `key`, or null. Keys are addresses owned by the storing library.
    const std::any* associatedValue(const void* key) const {
        auto it = associated_.find(key);
        return it == associated_.end() ? nullptr : &it->second;
    }
    void setAssociatedValue(const void* key, std::any value) {
        associated_[key] = std::move(value);
    }

  private:
    std::optional<std::string> title_;
    std::map<const void*, std::any> associated_;
};
