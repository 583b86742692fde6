#pragma once
// The native form's error banner: a coloured strip with an icon on the left, and a bordered
// content area with a title, an optional text, an optional action button below the text and an
// optional close button on the right. The owner styles the parts; the presence of the text and of
// each handler decides which optional parts are in the content area. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/UIControl.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/LayerBordersHandler.h"

class BannerView : public UIView {
  public:
    // A view that rounds chosen corners and draws chosen border edges after each layout.
    class RoundedCornersView : public UIView {
      public:
        using UIView::UIView;
        std::string kind() const override { return "BannerView.RoundedCornersView"; }
        // Made on first use: no corners, radius 0, no edges, grey, width 0.
        LayerBordersHandler& handler();
        void layoutSubviews() override;

      private:
        std::unique_ptr<LayerBordersHandler> handler_;
    };

    static std::shared_ptr<BannerView> make(CGRect frame = CGRectZero);
    std::string kind() const override { return "BannerView"; }

    const std::shared_ptr<RoundedCornersView> leftView = std::make_shared<RoundedCornersView>();
    const std::shared_ptr<RoundedCornersView> contentView = std::make_shared<RoundedCornersView>();
    const std::shared_ptr<UILabel> titleLabel = UILabel::make();
    const std::shared_ptr<UILabel> contentLabel = UILabel::make();
    const std::shared_ptr<UIButton> actionButton = UIButton::make();
    const std::shared_ptr<UIButton> closeButton = UIButton::make();
    const std::shared_ptr<UIImageView> iconImageView = UIImageView::make();

    // None and the empty text remove the content label.
    void setContent(std::optional<std::string> text);
    const std::function<void()>& actionButtonHandler() const { return actionButtonHandler_; }
    void setActionButtonHandler(std::function<void()> handler);
    const std::function<void()>& closeButtonHandler() const { return closeButtonHandler_; }
    void setCloseButtonHandler(std::function<void()> handler);

    void actionButtonTap();
    void closeButtonTap();

    explicit BannerView(CGRect frame) : UIView(frame) {}

  private:
    void setUpLayout();
    void setContentLabelVisible(bool visible);
    void setActionButtonVisible(bool visible);
    void setCloseButtonVisible(bool visible);
    bool inContent(const std::shared_ptr<UIView>& view) const {
        return view->superview() == contentView;
    }

    std::function<void()> actionButtonHandler_;
    std::function<void()> closeButtonHandler_;
};
