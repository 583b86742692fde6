#include "Platform/UIKit/UIScrollView.h"

#include <algorithm>
#include <utility>

#include "Platform/UIKit/UIWindow.h"

namespace {

// The offset that brings [start, start + length) into the part of the bounds the insets leave
// uncovered, `visible` long from `before` past the offset, by the least move.
CGFloat scrolledOffset(CGFloat offset, CGFloat before, CGFloat visible, CGFloat start,
                       CGFloat length) {
    if (start < offset + before)
        return start - before;
    if (start + length > offset + before + visible)
        return std::min(start, start + length - visible) - before;
    return offset;
}

}  // namespace

void UIScrollView::scrollRectToVisible(CGRect rect, bool animated) {
    scrollRequests_.push_back({rect, animated});
    // The content inset (the keyboard's, a bar's) covers part of the frame on each side.
    const CGSize size = frame().size;
    const UIEdgeInsets inset = contentInset_;
    setContentOffset(
        {scrolledOffset(contentOffset_.x, inset.left, size.width - inset.left - inset.right,
                        rect.origin.x, rect.size.width),
         scrolledOffset(contentOffset_.y, inset.top, size.height - inset.top - inset.bottom,
                        rect.origin.y, rect.size.height)});
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated) {
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    std::weak_ptr<UIScrollView> weak = std::static_pointer_cast<UIScrollView>(shared_from_this());
    UIView::animate(
        0.3,
        [weak, offset] {
            if (auto self = weak.lock())
                self->setContentOffset(offset);
        },
        [weak](bool) {
            auto self = weak.lock();
            if (auto delegate = self ? self->scrollDelegate() : nullptr)
                delegate->scrollViewDidEndScrollingAnimation(*self);
        });
}

CGPoint UIScrollView::maximumContentOffset() const {
    const CGSize size = bounds().size;
    const CGPoint least = minimumContentOffset();
    return {std::max(least.x, contentSize_.width + contentInset_.right - size.width),
            std::max(least.y, contentSize_.height + contentInset_.bottom - size.height)};
}

void UIScrollView::beginDragging(CGPoint windowPoint) {
    dragging_ = false;
    dragStart_ = windowPoint;
    dragStartOffset_ = contentOffset_;
}

bool UIScrollView::dragTo(CGPoint windowPoint) {
    if (!scrollEnabled_)
        return false;
    const CGPoint least = minimumContentOffset(), most = maximumContentOffset();
    // An axis whose content fits keeps its offset.
    const auto follow = [](CGFloat start, CGFloat moved, CGFloat low, CGFloat high) {
        return high > low ? std::clamp(start - moved, low, high) : start;
    };
    const CGPoint offset{follow(dragStartOffset_.x, windowPoint.x - dragStart_.x, least.x, most.x),
                         follow(dragStartOffset_.y, windowPoint.y - dragStart_.y, least.y, most.y)};
    if (offset.x == contentOffset_.x && offset.y == contentOffset_.y)
        return dragging_;
    if (!dragging_) {
        dragging_ = true;
        if (auto delegate = scrollDelegate())
            delegate->scrollViewWillBeginDragging(*this);
    }
    setContentOffset(offset);
    return true;
}

void UIScrollView::endDragging() {
    if (!std::exchange(dragging_, false))
        return;
    if (auto delegate = scrollDelegate())
        delegate->scrollViewDidEndDragging(*this);
}

namespace {

void collectScrollsToTop(UIView& view, std::vector<std::shared_ptr<UIScrollView>>& found) {
    for (const auto& subview : view.subviews()) {
        // Only what shows counts: a view without a size shows nothing of itself or its content.
        const CGSize size = subview->frame().size;
        if (subview->isHidden() || subview->alpha() <= 0 || size.width <= 0 || size.height <= 0)
            continue;
        // One that does not scroll (a text sized to its content) takes no status-bar tap.
        if (auto scroll = std::dynamic_pointer_cast<UIScrollView>(subview);
            scroll && scroll->scrollsToTop() && scroll->isScrollEnabled())
            found.push_back(std::move(scroll));
        collectScrollsToTop(*subview, found);
    }
}

}  // namespace

bool UIScrollView::scrollToTopInWindow(UIView& window) {
    std::vector<std::shared_ptr<UIScrollView>> found;
    collectScrollsToTop(window, found);
    // As on the platform, several candidates leave every one where it is.
    if (found.size() != 1)
        return false;
    const auto& scroll = found.front();
    const auto delegate = scroll->scrollDelegate();
    if (delegate && !delegate->scrollViewShouldScrollToTop(*scroll))
        return false;
    scroll->setContentOffset({scroll->contentOffset().x, scroll->minimumContentOffset().y}, true);
    if (delegate)
        delegate->scrollViewDidScrollToTop(*scroll);
    return true;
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
