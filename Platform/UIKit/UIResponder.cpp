/*
 * Stores each responder's link to the next under its own mutex, and walks those links to find the
 * chain's end or to hand a touch phase one step further.
 */
#include "Platform/UIKit/UIResponder.h"
#include "Platform/Foundation/Mutex.h"

#include <unordered_set>

std::shared_ptr<UIResponder> UIResponder::nextResponder() const {
    veltra::MutexLock lock(mutex_);
    return next_;
}

void UIResponder::setNextResponder(std::shared_ptr<UIResponder> next) {
    veltra::MutexLock lock(mutex_);
    next_ = std::move(next);
}

std::shared_ptr<UIResponder> UIResponder::lastResponderInChain() {
    // Needs a shared_ptr to own this object already; otherwise shared_from_this() throws
    // std::bad_weak_ptr.
    std::shared_ptr<UIResponder> responder = shared_from_this();
    // Seeded with the start, so for A to B to A the second insert of A fails and B is returned.
    std::unordered_set<const UIResponder*> visited{responder.get()};
    for (;;) {
        auto next = responder->nextResponder();
        // A chain that loops back has no end: stop before revisiting.
        if (!next || !visited.insert(next.get()).second)
            return responder;
        responder = std::move(next);
    }
}

void UIResponder::touchesBegan(const UITouches& touches, const UIEvent& event) {
    // The local shared_ptr keeps the next responder alive through the call, even if its handler
    // replaces this link.
    if (auto next = nextResponder())
        next->touchesBegan(touches, event);
}

void UIResponder::touchesMoved(const UITouches& touches, const UIEvent& event) {
    if (auto next = nextResponder())
        next->touchesMoved(touches, event);
}

void UIResponder::touchesEnded(const UITouches& touches, const UIEvent& event) {
    if (auto next = nextResponder())
        next->touchesEnded(touches, event);
}

void UIResponder::touchesCancelled(const UITouches& touches, const UIEvent& event) {
    if (auto next = nextResponder())
        next->touchesCancelled(touches, event);
}
