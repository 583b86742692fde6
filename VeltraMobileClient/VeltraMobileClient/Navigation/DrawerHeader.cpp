#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerHeader.h"

#include <cmath>

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIApplication.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ConstraintHelpers.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

namespace {

constexpr CGFloat toggleWidth = 48;
constexpr CGFloat closeWidth = 58;
constexpr CGFloat titleIconSide = 44;
constexpr double highlightDuration = 0.35;

// Runs `action` on the header's delegate, if both are still there.
template <class Action>
std::function<void(UIControl&)> toDelegate(std::weak_ptr<DrawerHeader> weak, Action action) {
    return [weak, action](UIControl&) {
        auto header = weak.lock();
        auto delegate = header ? header->delegate() : nullptr;
        if (delegate)
            action(*delegate, *header);
    };
}

}  // namespace

DrawerActionButton::DrawerActionButton(CGRect frame) : UIButton(frame) {
    veltra::checkOnMainThread();
    setCornerRadius(22);
    layer().cornerRadius = 22;
    layer().masksToBounds = true;
    setClipsToBounds(true);
    // The title keeps clear of the rounded ends, so the button is as wide as it needs.
    setContentEdgeInsets({0, 20, 0, 20});
}

void DrawerActionButton::setBorderWidth(CGFloat width) {
    veltra::checkOnMainThread();
    borderWidth_ = width;
    layer().borderWidth = width;
}

void DrawerActionButton::setEnabledUpdatingBorder(bool enabled) {
    veltra::checkOnMainThread();
    setEnabled(enabled);
    auto found = borderColors_.find(state());
    layer().borderColor =
        found == borderColors_.end() ? std::nullopt : std::optional<UIColor>(found->second);
}

void DrawerActionButton::setBorderColor(std::optional<UIColor> color, unsigned forState) {
    veltra::checkOnMainThread();
    if (!color) {
        borderColors_.erase(forState);
        return;
    }
    borderColors_.insert_or_assign(forState, *color);
    if (forState == state())
        layer().borderColor = *color;
}

void DrawerActionButton::setImage(std::shared_ptr<UIImage> image, CGFloat padding) {
    veltra::checkOnMainThread();
    image_ = std::move(image);
    // The content runs against the language's direction, so that the image follows the title.
    if (UIApplication::shared()->userInterfaceLayoutDirection() ==
        UIUserInterfaceLayoutDirection::rightToLeft) {
        forcesRightToLeft_ = false;
        imageInsets_.left = padding;
    } else {
        forcesRightToLeft_ = true;
        imageInsets_.right = padding;
    }
}

CGFloat DrawerHeader::TitleLabel::intrinsicHeight() const {
    veltra::checkOnMainThread();
    if (!text() || text()->empty())
        return 0;
    return std::ceil(font()->pointSize() * 1.2);
}

std::shared_ptr<DrawerHeader> DrawerHeader::make() {
    auto header = std::make_shared<DrawerHeader>();
    header->setUp();
    return header;
}

void DrawerHeader::setUp() {
    toggleButton_ = UIButton::make();
    closeButton_ = std::make_shared<CloseButton>();
    backButton_ = std::make_shared<CloseButton>();
    titleLabel_ = std::make_shared<TitleLabel>();
    secondaryTitleLabel_ = std::make_shared<SecondaryTitleLabel>();
    primaryActionButton_ = std::make_shared<DrawerActionButton::Primary>();
    toggleLine_ = std::make_shared<ToggleLineView>();

    toggleLine_->layer().cornerRadius = 2;
    closeButton_->setTitle("\u2715");
    if (auto theme = MobileTheme::current())
        setBackButtonColors(theme->drawer.closeButtonColor,
                            theme->drawer.closeButtonHighlightedColor);
    backButton_->setAlpha(0);

    for (const std::shared_ptr<UIView>& view :
         {std::static_pointer_cast<UIView>(toggleButton_),
          std::static_pointer_cast<UIView>(closeButton_),
          std::static_pointer_cast<UIView>(backButton_),
          std::static_pointer_cast<UIView>(titleLabel_),
          std::static_pointer_cast<UIView>(secondaryTitleLabel_),
          std::static_pointer_cast<UIView>(primaryActionButton_)}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(view);
    }
    toggleLine_->setTranslatesAutoresizingMaskIntoConstraints(false);
    toggleButton_->addSubview(toggleLine_);

    titleTop_ = titleLabel_->topAnchor().constraintEqualTo(closeButton_->bottomAnchor(), 8);
    titleLeading_ = titleLabel_->leadingAnchor().constraintEqualTo(leadingAnchor(), 0);
    NSLayoutConstraint::activate({
        toggleButton_->topAnchor().constraintEqualTo(topAnchor()),
        fixedDimension(toggleButton_->widthAnchor(), toggleWidth),
        fixedDimension(toggleButton_->heightAnchor(), buttonHeight),
        toggleLine_->topAnchor().constraintEqualTo(toggleButton_->topAnchor(), 8),
        fixedDimension(toggleLine_->heightAnchor(), 5),
        closeButton_->leadingAnchor().constraintEqualTo(leadingAnchor()),
        closeButton_->topAnchor().constraintEqualTo(toggleButton_->bottomAnchor(), -8),
        fixedDimension(closeButton_->widthAnchor(), closeWidth),
        fixedDimension(closeButton_->heightAnchor(), buttonHeight),
        backButton_->leadingAnchor().constraintEqualTo(leadingAnchor()),
        backButton_->topAnchor().constraintEqualTo(closeButton_->topAnchor()),
        fixedDimension(backButton_->widthAnchor(), closeWidth),
        fixedDimension(backButton_->heightAnchor(), buttonHeight),
        titleTop_,
        titleLeading_,
        titleLabel_->trailingAnchor().constraintEqualTo(trailingAnchor(), -leftMargin),
        secondaryTitleLabel_->leadingAnchor().constraintEqualTo(titleLabel_->leadingAnchor()),
        secondaryTitleLabel_->trailingAnchor().constraintEqualTo(titleLabel_->trailingAnchor()),
        secondaryTitleLabel_->topAnchor().constraintEqualTo(titleLabel_->bottomAnchor()),
        primaryActionButton_->topAnchor().constraintEqualTo(toggleButton_->bottomAnchor(), -8),
        primaryActionButton_->trailingAnchor().constraintEqualTo(trailingAnchor(), -leftMargin),
        fixedDimension(primaryActionButton_->heightAnchor(), buttonHeight),
    });
    updateHeight();

    std::weak_ptr<DrawerHeader> weak = std::static_pointer_cast<DrawerHeader>(shared_from_this());
    toggleButton_->addTarget(
        weak, "toggle", UIControlEvent::touchUpInside,
        toDelegate(weak, [](DrawerHeaderDelegate& delegate, DrawerHeader& header) {
            delegate.drawerHeaderDidTapToggle(header);
        }));
    closeButton_->addTarget(
        weak, "closeButtonClicked", UIControlEvent::touchUpInside,
        toDelegate(weak, [](DrawerHeaderDelegate& delegate, DrawerHeader& header) {
            delegate.drawerHeaderDidTapClose(header);
        }));
    primaryActionButton_->addTarget(
        weak, "primaryActionButtonClicked", UIControlEvent::touchUpInside,
        toDelegate(weak, [](DrawerHeaderDelegate& delegate, DrawerHeader& header) {
            delegate.drawerHeaderDidTapPrimaryAction(header);
        }));
    backButton_->addTarget(
        weak, "backButtonClicked", UIControlEvent::touchUpInside,
        toDelegate(weak, [](DrawerHeaderDelegate& delegate, DrawerHeader& header) {
            delegate.drawerHeaderDidTapBack(header);
        }));
    toggleHighlightObservation_ =
        toggleButton_->observeHighlighted([weak](bool oldValue, bool newValue) {
            auto header = weak.lock();
            if (!header || oldValue == newValue)
                return;
            std::weak_ptr<ToggleLineView> line = header->toggleLine_;
            UIView::animate(highlightDuration, [line, newValue] {
                if (auto view = line.lock())
                    view->setAlpha(newValue ? 0.5 : 1);
            });
        });
    tap_ = std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer&) {
        auto header = weak.lock();
        if (auto delegate = header ? header->delegate() : nullptr)
            delegate->drawerHeaderDidTap(*header);
    });
    addGestureRecognizer(tap_);

    toggleButton_->setAccessibilityIdentifier("vka_drawer_toggle_button");
    closeButton_->setAccessibilityIdentifier("vka_drawer_close_button");
    backButton_->setAccessibilityIdentifier("vka_drawer_back_button");
    // What a screen reader says of the two marks, and how Escape finds them.
    closeButton_->setAccessibilityLabel("Close");
    backButton_->setAccessibilityLabel("Back");
    titleLabel_->setAccessibilityIdentifier("vka_drawer_title_label");
    primaryActionButton_->setAccessibilityIdentifier("vka_drawer_action_button");
}

void DrawerHeader::setBackButtonColors(const UIColor& normal, const UIColor& highlighted) {
    veltra::checkOnMainThread();
    constexpr CGSize arrowSize{28, 28};
    constexpr const char* arrow = "pi pi-arrow-left";
    // The arrow points the way back, which a right-to-left layout turns round.
    const auto image = [&](const UIColor& color) {
        return imageWithVeltraIcon(arrow, arrowSize, color)
            ->imageFlippedForRightToLeftLayoutDirection();
    };
    backButton_->setImage(image(normal), UIControlState::normal);
    backButton_->setImage(image(highlighted), UIControlState::highlighted);
}

void DrawerHeader::setTitle(std::optional<std::string> title) {
    veltra::checkOnMainThread();
    titleLabel_->setText(std::move(title));
    updateHeight();
}

void DrawerHeader::updateHeight() {
    veltra::checkOnMainThread();
    const CGFloat height = (titleIcon_ ? 123 : 103) + titleLabel_->intrinsicHeight();
    if (height_) {
        height_->setConstant(height);
        return;
    }
    height_ = fixedDimension(heightAnchor(), height);
    height_->setActive(true);
}

void DrawerHeader::layOutTitle() {
    veltra::checkOnMainThread();
    const bool hasSecondaryTitle =
        secondaryTitleLabel_->text() && !secondaryTitleLabel_->text()->empty();
    if (isTitleInlined_) {
        titleTop_->setConstant(-35);
        titleLeading_->setConstant(55);
    } else if (titleIcon_) {
        titleTop_->setConstant(hasSecondaryTitle ? 8 : 18);
        titleLeading_->setConstant(leftMargin + 60);
    } else {
        titleTop_->setConstant(8);
        titleLeading_->setConstant(leftMargin);
    }
    if (titleIcon_)
        titleIcon_->setHidden(isTitleInlined_);
    secondaryTitleLabel_->setHidden(isTitleInlined_);
}

void DrawerHeader::setTitleExtras(const std::optional<TitleExtras>& extras) {
    veltra::checkOnMainThread();
    secondaryTitleLabel_->setText(extras ? std::optional(extras->secondaryTitle) : std::nullopt);
    if (titleIcon_)
        titleIcon_->removeFromSuperview();
    titleIcon_ = nullptr;
    if (extras && extras->icon) {
        titleIcon_ = extras->icon;
        titleIcon_->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(titleIcon_);
        NSLayoutConstraint::activate({
            titleIcon_->leadingAnchor().constraintEqualTo(leadingAnchor(), leftMargin),
            titleIcon_->topAnchor().constraintEqualTo(closeButton_->bottomAnchor(), 10),
            fixedDimension(titleIcon_->widthAnchor(), titleIconSide),
            fixedDimension(titleIcon_->heightAnchor(), titleIconSide),
        });
    }
    updateHeight();
    layOutTitle();
}

void DrawerHeader::setSecondaryAction(
    const std::optional<SecondaryActionConfiguration>& configuration) {
    veltra::checkOnMainThread();
    if (!configuration) {
        if (secondaryActionButton_)
            secondaryActionButton_->removeFromSuperview();
        secondaryActionButton_ = nullptr;
        return;
    }
    if (!secondaryActionButton_) {
        auto button = std::make_shared<DrawerActionButton::Secondary>();
        button->setAccessibilityIdentifier("vka_drawer_secondary_action_button");
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(button);
        NSLayoutConstraint::activate({
            button->topAnchor().constraintEqualTo(toggleButton_->bottomAnchor(), -8),
            button->trailingAnchor().constraintEqualTo(primaryActionButton_->leadingAnchor(), -8),
            fixedDimension(button->heightAnchor(), buttonHeight),
        });
        std::weak_ptr<DrawerHeader> weak =
            std::static_pointer_cast<DrawerHeader>(shared_from_this());
        button->addTarget(weak,
                          "secondaryActionButtonClickedWithSender:", UIControlEvent::touchUpInside,
                          [weak](UIControl& sender) {
                              auto header = weak.lock();
                              auto delegate = header ? header->delegate() : nullptr;
                              if (delegate)
                                  delegate->drawerHeaderDidTapSecondaryAction(
                                      *header, static_cast<DrawerActionButton&>(sender));
                          });
        secondaryActionButton_ = std::move(button);
    }
    secondaryActionButton_->setTitle(configuration->title);
    secondaryActionButton_->setImage(configuration->icon, configuration->iconPadding);
}
