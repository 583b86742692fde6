#pragma once
// The base controller of the SDK's screens: its own navigation item, a flag that is true while it
// is on screen, a frame that overrides the layout, and embedding of a child controller.

#include <memory>
#include <optional>
#include <string_view>

#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIViewController.h"

class VKTViewController : public UIViewController {
  public:
    static constexpr std::string_view vktTypeName = "VKTViewController";

    // Made on first use with an empty title and the minimal back button.
    std::shared_ptr<UINavigationItem> navigationItem() override;
    // True from the end of viewDidAppear until viewWillDisappear.
    bool isPresented() const { return isPresented_; }
    const std::optional<CGRect>& overriddenFrame() const { return overriddenFrame_; }
    // Takes effect at the next layout pass.
    void setOverriddenFrame(std::optional<CGRect> frame) { overriddenFrame_ = frame; }
    // Adds the child with its view filling this one's bounds.
    void embedChildViewController(const std::shared_ptr<UIViewController>& child);

  protected:
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

  private:
    std::shared_ptr<UINavigationItem> ownNavigationItem_;
    bool isPresented_ = false;
    std::optional<CGRect> overriddenFrame_;
};
