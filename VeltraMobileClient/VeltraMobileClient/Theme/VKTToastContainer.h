#pragma once
// Shows one toast over a target screen: added as its child below the visible area, slid in half
// a second later, faded out when hidden.

#include <memory>

#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/VKTToastView.h"

class VKTToastContainer : public UIViewController {
  public:
    static constexpr CGFloat containerWidth = 343;
    static constexpr CGFloat margin = 16;
    static constexpr CGFloat offsetItemsMargin = 8;
    static constexpr double slideInDelaySeconds = 0.5;
    static constexpr double animationSeconds = 0.33;

    static std::shared_ptr<VKTToastContainer> make() {
        return std::make_shared<VKTToastContainer>();
    }

    const std::shared_ptr<VKTToastView>& toastView() const { return toastView_; }
    void show(const std::shared_ptr<UIViewController>& target);
    void hide();
    bool hasSlidIn() const { return slidIn_; }

  protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

  private:
    // How far the toast slides up from its start, measured on the top-most screen.
    CGFloat slideDistance();

    std::shared_ptr<VKTToastView> toastView_ = VKTToastView::make(VKTToastStyle::defaultStyle());
    bool slidIn_ = false;
};
