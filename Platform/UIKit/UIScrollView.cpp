#include "Platform/UIKit/UIScrollView.h"

#include <algorithm>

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
