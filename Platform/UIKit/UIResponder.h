#pragma once
// An object in the responder chain: each responder names the next one, up to the application.
// Touches a responder does not handle go on along the chain.

#include <memory>
#include <mutex>
#include <vector>
#include "Platform/Foundation/Mutex.h"

class UITouch;
struct UIEvent;
using UITouches = std::vector<std::shared_ptr<UITouch>>;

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

    // The phases of the touches the window delivers to the view they began in; by default each
    // goes on to the next responder. Main thread.
    virtual void touchesBegan(const UITouches& touches, const UIEvent& event);
    virtual void touchesMoved(const UITouches& touches, const UIEvent& event);
    virtual void touchesEnded(const UITouches& touches, const UIEvent& event);
    virtual void touchesCancelled(const UITouches& touches, const UIEvent& event);

  private:
    mutable veltra::Mutex mutex_;
    std::shared_ptr<UIResponder> next_ GUARDED_BY(mutex_);
};
