#include "Platform/UIKit/UIPageViewController.h"

#include <cmath>
#include <utility>

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/NSLayoutConstraint.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UITouch.h"

namespace {

void pin(UIView& view, UIView& to) {
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activate({
        view.leadingAnchor().constraintEqualTo(to.leadingAnchor()),
        view.trailingAnchor().constraintEqualTo(to.trailingAnchor()),
        view.topAnchor().constraintEqualTo(to.topAnchor()),
        view.bottomAnchor().constraintEqualTo(to.bottomAnchor()),
    });
}

// The pages' scroll view: three pages wide, its offset going no further than towards a page the
// data source has.
class PagingScrollView : public UIScrollView {
  public:
    std::string kind() const override { return "UIScrollView"; }
    CGPoint minimumContentOffset() const override {
        return {hasBefore ? 0 : bounds().size.width, 0};
    }
    CGPoint maximumContentOffset() const override {
        return {bounds().size.width * (hasAfter ? 2 : 1), 0};
    }
    bool hasBefore = false, hasAfter = false;
};

}  // namespace

void UIPageViewController::rest() {
    if (!scrollView_)
        return;
    const CGSize size = scrollView_->bounds().size;
    if (size.width <= 0)
        return;
    scrollView_->setContentSize({size.width * 3, size.height});
    scrollView_->setContentOffset({size.width, 0});
}

void UIPageViewController::viewDidLayoutSubviews() {
    veltra::checkOnMainThread();
    UIViewController::viewDidLayoutSubviews();
    if (!paging_)
        rest();
}

void UIPageViewController::touchesBegan(const UITouches& touches, const UIEvent&) {
    veltra::checkOnMainThread();
    dragStart_.reset();
    paging_ = false;
    auto source = dataSource();
    if (touches.size() != 1 || !scrollView_ || pages_.empty() || !source)
        return;
    auto& paging = static_cast<PagingScrollView&>(*scrollView_);
    paging.hasBefore = source->pageViewControllerBefore(*this, pages_.front()) != nullptr;
    paging.hasAfter = source->pageViewControllerAfter(*this, pages_.front()) != nullptr;
    dragStart_ = touches.front()->locationInView(nullptr);
    rest();
    scrollView_->beginDragging(*dragStart_);
}

void UIPageViewController::touchesMoved(const UITouches& touches, const UIEvent&) {
    veltra::checkOnMainThread();
    constexpr CGFloat pagingSlop = 10;
    if (!dragStart_ || touches.empty())
        return;
    CGPoint at = touches.front()->locationInView(nullptr);
    const CGFloat dx = at.x - dragStart_->x, dy = at.y - dragStart_->y;
    if (!paging_) {
        // Up or down is not paging; the finger is left to what holds the pages.
        if (std::abs(dx) <= pagingSlop || std::abs(dx) <= std::abs(dy))
            return;
        paging_ = true;
    }
    at.y = dragStart_->y;
    scrollView_->dragTo(at);
}

void UIPageViewController::touchesEnded(const UITouches&, const UIEvent&) {
    veltra::checkOnMainThread();
    const bool paged = std::exchange(paging_, false);
    dragStart_.reset();
    if (!paged || !scrollView_) {
        if (scrollView_)
            scrollView_->endDragging();
        return;
    }
    const CGFloat width = scrollView_->bounds().size.width;
    const CGFloat moved = scrollView_->contentOffset().x - width;
    scrollView_->endDragging();
    if (std::abs(moved) > width / 2 &&
        swipe(moved > 0 ? NavigationDirection::forward : NavigationDirection::reverse))
        return;
    rest();
}

void UIPageViewController::touchesCancelled(const UITouches&, const UIEvent&) {
    veltra::checkOnMainThread();
    paging_ = false;
    dragStart_.reset();
    if (scrollView_) {
        scrollView_->endDragging();
        rest();
    }
}

const std::shared_ptr<UIScrollView>& UIPageViewController::scrollView() {
    veltra::checkOnMainThread();
    loadViewIfNeeded();
    return scrollView_;
}

void UIPageViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    scrollView_ = std::make_shared<PagingScrollView>();
    scrollView_->setScrollEnabled(true);
    // As on the platform, the paging leaves a status-bar tap to the pages' own scroll views.
    scrollView_->setScrollsToTop(false);
    // The pages follow the finger through the controller's own touches, which turn a page past
    // half of it; the pan of a free scroll view would leave them between two pages.
    scrollView_->panGestureRecognizer()->setEnabled(false);
    view()->addSubview(scrollView_);
    pin(*scrollView_, *view());
    if (!pages_.empty())
        show(pages_.front());
}

void UIPageViewController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> pages,
                                              NavigationDirection direction, bool animated,
                                              std::function<void(bool)> completion) {
    veltra::checkOnMainThread();
    (void)animated;
    lastDirection_ = direction;
    const auto previous = pages_.empty() ? nullptr : pages_.front();
    pages_ = std::move(pages);
    if (previous && (pages_.empty() || previous != pages_.front())) {
        previous->willMove(nullptr);
        if (previous->isViewLoaded())
            previous->view()->removeFromSuperview();
        previous->removeFromParent();
    }
    if (isViewLoaded() && !pages_.empty())
        show(pages_.front());
    if (completion)
        completion(true);
}

void UIPageViewController::show(const std::shared_ptr<UIViewController>& page) {
    if (page->parentViewController().get() == this && page->view()->superview() == view())
        return;
    addChild(page);
    auto pageView = page->view();
    view()->addSubview(pageView);
    pin(*pageView, *view());
    page->didMove(std::static_pointer_cast<UIViewController>(shared_from_this()));
    view()->setNeedsLayout();
}

bool UIPageViewController::swipe(NavigationDirection direction) {
    veltra::checkOnMainThread();
    auto source = dataSource();
    if (!source || pages_.empty())
        return false;
    auto next = direction == NavigationDirection::forward
                    ? source->pageViewControllerAfter(*this, pages_.front())
                    : source->pageViewControllerBefore(*this, pages_.front());
    if (!next)
        return false;
    auto delegate = this->delegate();
    if (delegate)
        delegate->pageViewControllerWillTransitionTo(*this, {next});
    setViewControllers({next}, direction, true);
    rest();
    if (delegate)
        delegate->pageViewControllerDidFinishAnimating(*this, true, true);
    return true;
}
