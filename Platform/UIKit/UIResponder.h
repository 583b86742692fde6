#pragma once
// An object in the responder chain: each responder names the next one, up to the application.

#include <memory>
#include <mutex>

class UIResponder : public std::enable_shared_from_this<UIResponder> {
  public:
    UIResponder() = default;
    virtual ~UIResponder() = default;
    UIResponder(const UIResponder&) = delete;
    UIResponder& operator=(const UIResponder&) = delete;

    // The stored next responder unless a subclass derives it from its own structure.
    virtual std::shared_ptr<UIResponder> nextResponder() const;
    // Replaces the stored next responder (held strongly).
    void setNextResponder(std::shared_ptr<UIResponder> next);

    // The responder reached by following nextResponder() to its end; this one when it has none.
    std::shared_ptr<UIResponder> lastResponderInChain();

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<UIResponder> next_;
};
