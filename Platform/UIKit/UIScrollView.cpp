#include "Platform/UIKit/UIScrollView.h"

#include <algorithm>

#include "Platform/UIKit/UIWindow.h"

namespace {

// The offset that brings [start, start + length) into [offset, offset + visible) by the least move.
CGFloat scrolledOffset(CGFloat offset, CGFloat visible, CGFloat start, CGFloat length) {
    if (start < offset)
        return start;
    if (start + length > offset + visible)
        return std::min(start, start + length - visible);
    return offset;
}

}  // namespace

void UIScrollView::scrollRectToVisible(CGRect rect, bool animated) {
    scrollRequests_.push_back({rect, animated});
    // The content inset (the keyboard's, say) covers part of the frame.
    const CGSize visible{frame().size.width - contentInset_.left - contentInset_.right,
                         frame().size.height - contentInset_.top - contentInset_.bottom};
    setContentOffset(
        {scrolledOffset(contentOffset_.x, visible.width, rect.origin.x, rect.size.width),
         scrolledOffset(contentOffset_.y, visible.height, rect.origin.y, rect.size.height)});
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated) {
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    std::weak_ptr<UIScrollView> weak = std::static_pointer_cast<UIScrollView>(shared_from_this());
    UIView::animate(0.3, [weak, offset] {
        if (auto self = weak.lock())
            self->setContentOffset(offset);
    });
}

void UIScrollView::setContentInset(UIEdgeInsets insets) {
    contentInset_ = insets;
    setNeedsDisplay();
    const auto window = this->window();
    const auto responder = window ? window->firstResponder() : nullptr;
    if (!responder || responder.get() == this)
        return;
    for (auto ancestor = responder->superview(); ancestor; ancestor = ancestor->superview()) {
        if (ancestor.get() == this) {
            scrollToVisibleInEnclosingScrollView(*responder);
            return;
        }
    }
}

void UIScrollView::scrollToVisibleInEnclosingScrollView(UIView& view) {
    for (auto ancestor = view.superview(); ancestor; ancestor = ancestor->superview()) {
        if (auto* scroll = dynamic_cast<UIScrollView*>(ancestor.get())) {
            // convertRect places the scroll view's origin at its frame's corner; its content's
            // coordinates start the offset further.
            CGRect rect = view.convertRect(view.bounds(), scroll);
            rect.origin.x += scroll->contentOffset().x;
            rect.origin.y += scroll->contentOffset().y;
            scroll->scrollRectToVisible(rect, true);
            return;
        }
    }
}
