#pragma once
// The paging container of the search results: the category bar across the top and, below it, a
// page view showing one page at a time. A tapped title pages to its page and a swiped page selects
// its title. Each page's title names it in the bar. Main thread only.

#include <map>
#include <memory>
#include <vector>

#include "Platform/UIKit/UIPageViewController.h"
#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchViews.h"

class CategoryBarController : public UIViewController,
                              public CategoryBarDelegate,
                              public UIPageViewControllerDataSource,
                              public UIPageViewControllerDelegate {
  public:
    static constexpr CGFloat barHeight = 44;
    static std::shared_ptr<CategoryBarController> make() {
        return std::make_shared<CategoryBarController>();
    }

    const std::shared_ptr<CategoryBar>& categoryBar() const { return categoryBar_; }
    // The pages, set before the view loads.
    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const {
        return viewControllers_;
    }
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> pages) {
        viewControllers_ = std::move(pages);
    }
    bool isCategoryBarHidden() const { return categoryBarHidden_; }
    void setCategoryBarHidden(bool hidden) { categoryBarHidden_ = hidden; }
    // Set before the view loads, the page to open with.
    std::shared_ptr<UIViewController> selectedViewController() const {
        return selectedViewController_.lock();
    }
    void setSelectedViewController(std::weak_ptr<UIViewController> page) {
        selectedViewController_ = std::move(page);
    }
    std::size_t selectedIndex() const { return selectedIndex_; }
    const std::shared_ptr<UIPageViewController>& pageViewController() const { return pageVC_; }

    void selectViewController(std::size_t index, bool animated);
    // The bar's title of a page, made from its title on first use.
    std::shared_ptr<CategoryBarItem> item(const UIViewController& page);

    void categoryBarDidSelect(CategoryBar& bar,
                              const std::shared_ptr<CategoryBarItem>& item) override;
    std::shared_ptr<UIViewController> pageViewControllerBefore(
        UIPageViewController& pager, const std::shared_ptr<UIViewController>& page) override;
    std::shared_ptr<UIViewController> pageViewControllerAfter(
        UIPageViewController& pager, const std::shared_ptr<UIViewController>& page) override;
    void pageViewControllerWillTransitionTo(
        UIPageViewController& pager,
        const std::vector<std::shared_ptr<UIViewController>>& pending) override;
    void pageViewControllerDidFinishAnimating(UIPageViewController& pager, bool finished,
                                              bool completed) override;

  protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

  private:
    std::optional<std::size_t> indexOf(const std::shared_ptr<UIViewController>& page) const;
    void synchroniseSelection();

    std::shared_ptr<CategoryBar> categoryBar_ = CategoryBar::make();
    std::vector<std::shared_ptr<UIViewController>> viewControllers_;
    bool categoryBarHidden_ = false;
    std::weak_ptr<UIViewController> selectedViewController_;
    std::size_t selectedIndex_ = 0;
    std::size_t pendingIndex_ = 0;
    std::shared_ptr<UIPageViewController> pageVC_;
    std::map<const UIViewController*, std::shared_ptr<CategoryBarItem>> items_;
};
