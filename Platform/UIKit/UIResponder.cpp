#include "Platform/UIKit/UIResponder.h"

#include <unordered_set>

std::shared_ptr<UIResponder> UIResponder::nextResponder() const {
    std::lock_guard lock(mutex_);
    return next_;
}

void UIResponder::setNextResponder(std::shared_ptr<UIResponder> next) {
    std::lock_guard lock(mutex_);
    next_ = std::move(next);
}

std::shared_ptr<UIResponder> UIResponder::lastResponderInChain() {
    std::shared_ptr<UIResponder> responder = shared_from_this();
    std::unordered_set<const UIResponder*> visited{responder.get()};
    for (;;) {
        auto next = responder->nextResponder();
        // A chain that loops back has no end: stop before revisiting.
        if (!next || !visited.insert(next.get()).second)
            return responder;
        responder = std::move(next);
    }
}
