#pragma once
// Views stacked above the tab bar: a subview of a tab bar whose tag lies in 1000...1100 (the
// client's offline indicator has 1000, its floating action button 1100) is laid out above the bar,
// lower tags nearer to it, hidden ones taking no room, and receives touches although it lies
// outside the bar's bounds. Every tab bar does this once the SDK is loaded. Main thread only.

#include <memory>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "Platform/UIKit/UITabBar.h"

class TabBarComponents {
  public:
    static constexpr int firstTag = 1000;
    static constexpr int lastTag = 1100;
    static bool isStackedTag(int tag) { return tag >= firstTag && tag <= lastTag; }

    static TabBarComponents& shared();

    // The bar the views belong to: the last one that received a tagged view.
    std::shared_ptr<UITabBar> tabBar() const { return tabBar_.lock(); }
    // Ordered by tag, equal tags in the order they came.
    std::vector<std::shared_ptr<UIView>> views() const;
    // Binds to the bar (forgetting another bar's views), stacks the view and lays the views out
    // again whenever one of them is shown or hidden. A view added again keeps one place.
    void add(const std::shared_ptr<UIView>& view, const std::shared_ptr<UITabBar>& tabBar);
    // From the bar's top edge upwards: each view that is not hidden sits on the one below.
    void layoutViews();
    // Whether a point of the bar lies in a stacked view that is not hidden.
    bool containsPoint(const UITabBar& tabBar, CGPoint point) const;

  private:
    struct Stacked {
        std::shared_ptr<UIView> view;
        ObservationToken isHiddenObservation;
    };

    std::weak_ptr<UITabBar> tabBar_;
    std::vector<Stacked> views_;
};
