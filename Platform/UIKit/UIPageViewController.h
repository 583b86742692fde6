#pragma once
// A horizontally paging container of child controllers: it shows one page at a time, filling its
// view, and pages forward or back when told or swiped. Its data source gives the pages around
// the shown one; its delegate hears of a swipe's pending page and of its end. Transitions finish
// at once (the stand-in draws no sliding). The paging scroll view is the view's first subview;
// the shown page lies over it. That scroll view holds three pages and rests one page width from
// the left; a finger dragging the pages sideways moves its offset towards a page the data source
// gives, and on lifting past half a page swipes to it.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIViewController.h"

class UIPageViewController;

class UIPageViewControllerDataSource {
  public:
    virtual ~UIPageViewControllerDataSource() = default;
    virtual std::shared_ptr<UIViewController> pageViewControllerBefore(
        UIPageViewController& pager, const std::shared_ptr<UIViewController>& page) = 0;
    virtual std::shared_ptr<UIViewController> pageViewControllerAfter(
        UIPageViewController& pager, const std::shared_ptr<UIViewController>& page) = 0;
};

class UIPageViewControllerDelegate {
  public:
    virtual ~UIPageViewControllerDelegate() = default;
    virtual void pageViewControllerWillTransitionTo(
        UIPageViewController& pager,
        const std::vector<std::shared_ptr<UIViewController>>& pending) {
        (void)pager, (void)pending;
    }
    virtual void pageViewControllerDidFinishAnimating(UIPageViewController& pager, bool finished,
                                                      bool completed) {
        (void)pager, (void)finished, (void)completed;
    }
};

class UIPageViewController : public UIViewController {
  public:
    enum class NavigationDirection { forward, reverse };
    static std::shared_ptr<UIPageViewController> make() {
        return std::make_shared<UIPageViewController>();
    }

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return pages_; }
    // Shows the first of `pages`; the completion hears whether the transition finished.
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> pages,
                            NavigationDirection direction, bool animated,
                            std::function<void(bool)> completion = nullptr);
    const std::shared_ptr<UIScrollView>& scrollView();

    std::shared_ptr<UIPageViewControllerDataSource> dataSource() const {
        return dataSource_.lock();
    }
    void setDataSource(std::weak_ptr<UIPageViewControllerDataSource> source) {
        dataSource_ = std::move(source);
    }
    std::shared_ptr<UIPageViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIPageViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // The user's swipe towards the page the data source gives; false when there is none.
    bool swipe(NavigationDirection direction);
    NavigationDirection lastDirection() const { return lastDirection_; }

    void touchesBegan(const UITouches& touches, const UIEvent& event) override;
    void touchesMoved(const UITouches& touches, const UIEvent& event) override;
    void touchesEnded(const UITouches& touches, const UIEvent& event) override;
    void touchesCancelled(const UITouches& touches, const UIEvent& event) override;
    void viewDidLayoutSubviews() override;

  protected:
    void viewDidLoad() override;

  private:
    void show(const std::shared_ptr<UIViewController>& page);
    // Puts the paging offset back where the shown page rests.
    void rest();

    std::vector<std::shared_ptr<UIViewController>> pages_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::weak_ptr<UIPageViewControllerDataSource> dataSource_;
    std::weak_ptr<UIPageViewControllerDelegate> delegate_;
    NavigationDirection lastDirection_ = NavigationDirection::forward;
    std::optional<CGPoint> dragStart_;
    bool paging_ = false;
};
