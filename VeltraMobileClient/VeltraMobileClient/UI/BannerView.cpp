#include "VeltraMobileClient/VeltraMobileClient/UI/BannerView.h"

#include "Platform/Foundation/MainThread.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"

using A = NSLayoutAttribute;

LayerBordersHandler& BannerView::RoundedCornersView::handler() {
    veltra::checkOnMainThread();
    if (!handler_)
        handler_ = std::make_unique<LayerBordersHandler>(
            std::static_pointer_cast<UIView>(shared_from_this()));
    return *handler_;
}

void BannerView::RoundedCornersView::layoutSubviews() {
    veltra::checkOnMainThread();
    UIView::layoutSubviews();
    handler().update();
}

std::shared_ptr<BannerView> BannerView::make(CGRect frame) {
    veltra::checkOnMainThread();
    auto banner = std::make_shared<BannerView>(frame);
    banner->setUpLayout();
    return banner;
}

void BannerView::setUpLayout() {
    leftView->handler().roundedCorners = {UIRectCorner::topLeft, UIRectCorner::bottomLeft};
    ::addSubview(*leftView, iconImageView, {}, {},
                 {Constraint::equal(A::centerX), Constraint::equal(A::centerY)});
    ::addSubview(
        *this, leftView, 50, {},
        {Constraint::equal(A::leading), Constraint::equal(A::top), Constraint::equal(A::bottom)});

    contentView->handler().roundedCorners = {UIRectCorner::topRight, UIRectCorner::bottomRight};
    contentView->handler().border = {UIRectEdge::top, UIRectEdge::bottom, UIRectEdge::right};
    ::addSubview(
        *this, contentView, {}, {},
        {Constraint::equal(A::leading, leftView->trailingAnchor()), Constraint::equal(A::trailing),
         Constraint::equal(A::top), Constraint::equal(A::bottom)});

    titleLabel->setAdjustsFontForContentSizeCategory(true);
    titleLabel->setNumberOfLines(0);
    ::addSubview(*contentView, titleLabel, {}, {},
                 {Constraint::equal(A::top, 16), Constraint::equal(A::leading, 16)},
                 {contentView->trailingAnchor().constraintGreaterThanOrEqualTo(
                      titleLabel->trailingAnchor(), 16),
                  contentView->bottomAnchor().constraintGreaterThanOrEqualTo(
                      titleLabel->bottomAnchor(), 16)});

    contentLabel->setAdjustsFontForContentSizeCategory(true);
    contentLabel->setNumberOfLines(0);
    closeButton->setTitle("\u2715");

    const std::weak_ptr<UIResponder> weak = weak_from_this();
    const auto banner = [weak] { return std::static_pointer_cast<BannerView>(weak.lock()); };
    actionButton->addTarget(weak, "actionButtonTap", UIControlEvent::touchUpInside,
                            [banner](UIControl&) {
                                if (auto self = banner())
                                    self->actionButtonTap();
                            });
    closeButton->addTarget(weak, "closeButtonTap", UIControlEvent::touchUpInside,
                           [banner](UIControl&) {
                               if (auto self = banner())
                                   self->closeButtonTap();
                           });
}

void BannerView::setContent(std::optional<std::string> text) {
    veltra::checkOnMainThread();
    const bool visible = text && !text->empty();
    contentLabel->setText(std::move(text));
    setContentLabelVisible(visible);
}

void BannerView::setContentLabelVisible(bool visible) {
    if (!visible) {
        contentLabel->removeFromSuperview();  // with its constraints
        return;
    }
    if (inContent(contentLabel))
        return;
    ::addSubview(*contentView, contentLabel, {}, {},
                 {Constraint::equal(A::leading, 16),
                  Constraint::equal(A::top, titleLabel->bottomAnchor(), 8)},
                 {contentView->bottomAnchor().constraintGreaterThanOrEqualTo(
                      contentLabel->bottomAnchor(), 16),
                  contentView->trailingAnchor().constraintGreaterThanOrEqualTo(
                      contentLabel->trailingAnchor(), 16)});
    if (inContent(closeButton))
        NSLayoutConstraint::activate(
            {closeButton->leadingAnchor().constraintEqualTo(contentLabel->trailingAnchor(), 8)});
    if (inContent(actionButton))
        NSLayoutConstraint::activate(
            {actionButton->topAnchor().constraintEqualTo(contentLabel->bottomAnchor())});
}

void BannerView::setActionButtonHandler(std::function<void()> handler) {
    veltra::checkOnMainThread();
    actionButtonHandler_ = std::move(handler);
    setActionButtonVisible(static_cast<bool>(actionButtonHandler_));
}

void BannerView::setCloseButtonHandler(std::function<void()> handler) {
    veltra::checkOnMainThread();
    closeButtonHandler_ = std::move(handler);
    setCloseButtonVisible(static_cast<bool>(closeButtonHandler_));
}

void BannerView::setActionButtonVisible(bool visible) {
    if (!visible) {
        actionButton->removeFromSuperview();
        return;
    }
    if (inContent(actionButton))
        return;
    std::vector<std::shared_ptr<NSLayoutConstraint>> other;
    if (inContent(contentLabel))
        other.push_back(actionButton->topAnchor().constraintEqualTo(contentLabel->bottomAnchor()));
    other.push_back(
        actionButton->topAnchor().constraintGreaterThanOrEqualTo(titleLabel->bottomAnchor()));
    ::addSubview(*contentView, actionButton, {}, {},
                 {Constraint::equal(A::leading, 16), Constraint::equal(A::bottom, -8)}, other);
}

void BannerView::setCloseButtonVisible(bool visible) {
    if (!visible) {
        closeButton->removeFromSuperview();
    } else if (!inContent(closeButton)) {
        std::vector<std::shared_ptr<NSLayoutConstraint>> other;
        if (inContent(contentLabel))
            other.push_back(
                closeButton->leadingAnchor().constraintEqualTo(contentLabel->trailingAnchor(), 8));
        ::addSubview(*contentView, closeButton, 44, 44,
                     {Constraint::equal(A::centerY), Constraint::equal(A::trailing, -14),
                      Constraint::equal(A::leading, titleLabel->trailingAnchor(), 8)},
                     other);
    }
    layoutIfNeeded();
}

void BannerView::actionButtonTap() {
    veltra::checkOnMainThread();
    if (actionButtonHandler_)
        actionButtonHandler_();
}

void BannerView::closeButtonTap() {
    veltra::checkOnMainThread();
    if (closeButtonHandler_)
        closeButtonHandler_();
}
