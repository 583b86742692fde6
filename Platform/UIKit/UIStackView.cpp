/*
 * Maintains the ordered list of arranged views and the settings that govern their placement,
 * without computing any frames itself. Each change to the list or a setting reports a changed
 * arrangement and then requests layout. The list holds weak references beside the ordinary subview
 * tree, so its entries are dropped when a subview leaves.
 */
#include "Platform/UIKit/UIStackView.h"

#include <algorithm>

#include "Platform/Foundation/SequenceChecker.h"

std::vector<std::shared_ptr<UIView>> UIStackView::arrangedSubviews() const {
    std::vector<std::shared_ptr<UIView>> views;
    for (const auto& weak : arranged_) {
        auto view = weak.lock();
        // Checked again on reading, so that an expired entry or a view now held elsewhere is
        // passed over.
        if (view && view->superview().get() == this)
            views.push_back(std::move(view));
    }
    return views;
}

void UIStackView::addArrangedSubview(const std::shared_ptr<UIView>& view) {
    insertArrangedSubview(view, arranged_.size());
}

void UIStackView::insertArrangedSubview(const std::shared_ptr<UIView>& view, std::size_t index) {
    veltra::checkOnMainThread();
    if (!view)
        return;
    // Only a view that is a subview already can be in the list: it moves.
    if (view->superview().get() == this)
        std::erase_if(arranged_, [&view](const std::weak_ptr<UIView>& weak) {
            // Neither ordering before the other means both share one owner, which identifies the
            // view without locking the entry.
            return !weak.owner_before(view) && !view.owner_before(weak);
        });
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (view->superview().get() != this)
        addSubview(view);
    // Clamped after the old entry is gone: moving A in [A, B, C] to index 3 leaves two entries, so
    // A goes in at 2, giving [B, C, A].
    index = std::min(index, arranged_.size());
    arranged_.insert(arranged_.begin() + static_cast<std::ptrdiff_t>(index), view);
    arrangementDidChange();
    setNeedsLayout();
}

void UIStackView::willRemoveSubview(UIView& subview) {
    UIView::willRemoveSubview(subview);
    std::erase_if(arranged_, [&subview](const std::weak_ptr<UIView>& weak) {
        auto arranged = weak.lock();
        // Expired entries are swept out in the same pass.
        return !arranged || arranged.get() == &subview;
    });
}

void UIStackView::removeArrangedSubview(const std::shared_ptr<UIView>& view) {
    veltra::checkOnMainThread();
    // Nothing here touches the superview, so the view stays a subview and can be arranged again
    // later.
    std::erase_if(arranged_, [&view](const std::weak_ptr<UIView>& weak) {
        auto arranged = weak.lock();
        return !arranged || arranged == view;
    });
    arrangementDidChange();
    setNeedsLayout();
}

void UIStackView::setAxis(UILayoutConstraintAxis axis) {
    axis_ = axis;
    arrangementDidChange();
    setNeedsLayout();
}

void UIStackView::setDistribution(UIStackViewDistribution distribution) {
    distribution_ = distribution;
    arrangementDidChange();
    setNeedsLayout();
}

void UIStackView::setAlignment(UIStackViewAlignment alignment) {
    alignment_ = alignment;
    arrangementDidChange();
    setNeedsLayout();
}

void UIStackView::setLayoutMarginsRelativeArrangement(bool relative) {
    marginsRelative_ = relative;
    arrangementDidChange();
    setNeedsLayout();
}

void UIStackView::setSpacing(CGFloat spacing) {
    spacing_ = spacing;
    arrangementDidChange();
    setNeedsLayout();
}
