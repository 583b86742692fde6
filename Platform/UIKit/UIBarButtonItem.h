#pragma once
// A button of a navigation or tool bar: a title or an image, a style, and a target-action pair
// (the target held weakly, the action by its selector text, what it does as a handler), or a
// flexible space between a tool bar's buttons; or a view of its own, which the bar shows in the
// item's place and which takes its own touches. Libraries keep their own values on an item under
// keys of their own (the platform's associated objects).

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/UIImage.h"

class UIView;

class UIBarButtonItem {
  public:
    enum class Style { plain = 0, done = 2 };

    explicit UIBarButtonItem(std::optional<std::string> title = std::nullopt)
        : title_(std::move(title)) {}
    static std::shared_ptr<UIBarButtonItem> make(std::optional<std::string> title = std::nullopt) {
        return std::make_shared<UIBarButtonItem>(std::move(title));
    }
    // Takes what a tool bar's other items leave.
    static std::shared_ptr<UIBarButtonItem> flexibleSpace() {
        auto space = make();
        space->flexibleSpace_ = true;
        return space;
    }
    bool isFlexibleSpace() const { return flexibleSpace_; }
    static std::shared_ptr<UIBarButtonItem> withCustomView(std::shared_ptr<UIView> customView) {
        auto item = make();
        item->customView_ = std::move(customView);
        return item;
    }
    const std::shared_ptr<UIView>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<UIView> view) { customView_ = std::move(view); }

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const std::shared_ptr<UIImage>& image() const { return image_; }
    void setImage(std::shared_ptr<UIImage> image) { image_ = std::move(image); }
    Style style() const { return style_; }
    void setStyle(Style style) { style_ = style; }
    std::shared_ptr<void> target() const { return target_.lock(); }
    void setTarget(std::weak_ptr<void> target) { target_ = std::move(target); }
    const std::string& action() const { return action_; }
    void setAction(std::string action) { action_ = std::move(action); }
    // The target, its action and what the action does, at once.
    void setTarget(std::weak_ptr<void> target, std::string action,
                   std::function<void(UIBarButtonItem&)> handler) {
        target_ = std::move(target);
        action_ = std::move(action);
        handler_ = std::move(handler);
    }
    // A disabled item is drawn dimmed and takes no taps.
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // Runs the handler while the target lives, as a tap does; false when nothing ran.
    bool sendAction() {
        if (!handler_ || target_.expired())
            return false;
        auto handler = handler_;
        handler(*this);
        return true;
    }
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string identifier) {
        accessibilityIdentifier_ = std::move(identifier);
    }
    // What a screen reader says of an item drawn as an icon ("Back").
    const std::optional<std::string>& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::optional<std::string> label) {
        accessibilityLabel_ = std::move(label);
    }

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
    std::shared_ptr<UIImage> image_;
    Style style_ = Style::plain;
    std::weak_ptr<void> target_;
    std::string action_;
    std::function<void(UIBarButtonItem&)> handler_;
    std::string accessibilityIdentifier_;
    std::optional<std::string> accessibilityLabel_;
    bool flexibleSpace_ = false;
    bool enabled_ = true;
    std::shared_ptr<UIView> customView_;
    std::map<const void*, std::any> associated_;
};
