#pragma once
// The busy screen that stands in a tab, or a whole layout, until real content arrives. A
// navigation stack whose first screen is a placeholder counts as empty.

#include <memory>
#include <optional>
#include <vector>

#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIViewController.h"

class PlaceholderViewController : public UIViewController {
  public:
    static std::shared_ptr<PlaceholderViewController> make() {
        return std::make_shared<PlaceholderViewController>();
    }

    // The spinner of the screen's view, once it is loaded.
    const std::shared_ptr<UIActivityIndicatorView>& activityIndicator() const {
        return activityIndicator_;
    }
    bool extendsLayoutIncludingOpaqueBars() const { return true; }

    // The style the theme chose for placeholder screens, if any; main thread only.
    static void setThemeStatusBarStyle(std::optional<UIStatusBarStyle> style);
    UIStatusBarStyle preferredStatusBarStyle() override;

  protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

  private:
    std::shared_ptr<UIActivityIndicatorView> activityIndicator_;
};

// Whether the controller is a placeholder screen.
bool isPlaceholder(const std::shared_ptr<UIViewController>& controller);
// Whether a stack has no content: empty, or a placeholder first.
bool isEmptyStack(const std::vector<std::shared_ptr<UIViewController>>& stack);
