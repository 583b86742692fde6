#include "Platform/UIKit/UIPageViewController.h"

#include "Platform/UIKit/NSLayoutConstraint.h"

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

}  // namespace

const std::shared_ptr<UIScrollView>& UIPageViewController::scrollView() {
    loadViewIfNeeded();
    return scrollView_;
}

void UIPageViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    scrollView_ = UIScrollView::make();
    scrollView_->setScrollEnabled(true);
    view()->addSubview(scrollView_);
    pin(*scrollView_, *view());
    if (!pages_.empty())
        show(pages_.front());
}

void UIPageViewController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> pages,
                                              NavigationDirection direction, bool animated,
                                              std::function<void(bool)> completion) {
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
    scrollView_->setContentOffset({0, 0});
    if (delegate)
        delegate->pageViewControllerDidFinishAnimating(*this, true, true);
    return true;
}
