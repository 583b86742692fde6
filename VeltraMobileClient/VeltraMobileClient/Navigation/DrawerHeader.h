#pragma once
// The band at the top of the bottom drawer: a toggle button with a grab line, a close and a back
// button sharing the leading corner, the title with an optional icon and secondary title, and a
// primary and an optional secondary action button. It sizes itself from its title, lays the title
// inline while the drawer is collapsed, and reports every tap to its delegate. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIGestureRecognizer.h"

class DrawerHeader;

// The rounded action button, with a border colour per control state.
class DrawerActionButton : public UIButton {
  public:
    class Primary;
    class Secondary;

    explicit DrawerActionButton(CGRect frame = CGRectZero);
    std::string kind() const override { return "DrawerActionButton"; }

    const std::map<unsigned, UIColor>& borderColors() const { return borderColors_; }
    void setBorderColors(std::map<unsigned, UIColor> colors) { borderColors_ = std::move(colors); }
    CGFloat borderWidth() const { return borderWidth_; }
    // Also the layer's border width.
    void setBorderWidth(CGFloat width);
    // The layer's border colour: the one stored for the state the button is in.
    const std::optional<UIColor>& layerBorderColor() const { return layer().borderColor; }
    // The button's state: normal, or disabled.
    unsigned state() const { return isEnabled() ? 0u : 2u; }
    // Also shows the border colour of the new state (none when none is stored).
    void setEnabledUpdatingBorder(bool enabled);
    // No colour removes the state's entry and leaves the visible border as it is.
    void setBorderColor(std::optional<UIColor> color, unsigned state);
    // The image follows the title in reading order, `padding` points from it.
    void setImage(std::shared_ptr<UIImage> image, CGFloat padding);
    const std::shared_ptr<UIImage>& image() const { return image_; }
    const UIEdgeInsets& imageEdgeInsets() const { return imageInsets_; }
    // Whether the content is laid out right to left whatever the language's direction, so that
    // the image follows the title in a left-to-right language (else it is forced left to right).
    bool forcesRightToLeft() const { return forcesRightToLeft_; }

  private:
    std::map<unsigned, UIColor> borderColors_;
    CGFloat borderWidth_ = 0;
    std::shared_ptr<UIImage> image_;
    UIEdgeInsets imageInsets_;
    bool forcesRightToLeft_ = false;
};

class DrawerActionButton::Primary : public DrawerActionButton {
  public:
    using DrawerActionButton::DrawerActionButton;
    std::string kind() const override { return "DrawerActionButton.Primary"; }
};
class DrawerActionButton::Secondary : public DrawerActionButton {
  public:
    using DrawerActionButton::DrawerActionButton;
    std::string kind() const override { return "DrawerActionButton.Secondary"; }
};

class DrawerHeaderDelegate {
  public:
    virtual ~DrawerHeaderDelegate() = default;
    virtual void drawerHeaderDidTapToggle(DrawerHeader& header) = 0;
    virtual void drawerHeaderDidTapClose(DrawerHeader& header) = 0;
    virtual void drawerHeaderDidTapBack(DrawerHeader& header) = 0;
    virtual void drawerHeaderDidTapPrimaryAction(DrawerHeader& header) = 0;
    virtual void drawerHeaderDidTapSecondaryAction(DrawerHeader& header,
                                                   DrawerActionButton& button) = 0;
    virtual void drawerHeaderDidTap(DrawerHeader& header) = 0;
};

class DrawerHeader : public UIView {
  public:
    class TitleLabel : public UILabel {
      public:
        using UILabel::UILabel;
        std::string kind() const override { return "DrawerHeader.TitleLabel"; }
        int numberOfLines() const { return lines_; }
        void setNumberOfLines(int lines) { lines_ = lines; }
        // One line of the label's font, none without text.
        CGFloat intrinsicHeight() const;

      private:
        int lines_ = 2;
    };
    class SecondaryTitleLabel : public UILabel {
      public:
        using UILabel::UILabel;
        std::string kind() const override { return "DrawerHeader.SecondaryTitleLabel"; }
    };
    class ToggleLineView : public UIView {
      public:
        using UIView::UIView;
        std::string kind() const override { return "DrawerHeader.ToggleLineView"; }
    };
    class CloseButton : public UIButton {
      public:
        using UIButton::UIButton;
        std::string kind() const override { return "DrawerHeader.CloseButton"; }
    };

    struct TitleExtras {
        std::string secondaryTitle;
        std::shared_ptr<UIView> icon;
    };
    struct SecondaryActionConfiguration {
        std::string title;
        std::shared_ptr<UIImage> icon;
        CGFloat iconPadding = 0;
    };

    static constexpr CGFloat buttonHeight = 44;
    static constexpr CGFloat leftMargin = 16;

    static std::shared_ptr<DrawerHeader> make();
    // Use make(); public for make_shared.
    DrawerHeader() = default;
    std::string kind() const override { return "DrawerHeader"; }

    std::shared_ptr<DrawerHeaderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<DrawerHeaderDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const std::shared_ptr<UIButton>& toggleButton() const { return toggleButton_; }
    const std::shared_ptr<CloseButton>& closeButton() const { return closeButton_; }
    const std::shared_ptr<CloseButton>& backButton() const { return backButton_; }
    const std::shared_ptr<TitleLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<SecondaryTitleLabel>& secondaryTitleLabel() const {
        return secondaryTitleLabel_;
    }
    const std::shared_ptr<UIView>& titleIcon() const { return titleIcon_; }
    const std::shared_ptr<DrawerActionButton::Primary>& primaryActionButton() const {
        return primaryActionButton_;
    }
    const std::shared_ptr<DrawerActionButton::Secondary>& secondaryActionButton() const {
        return secondaryActionButton_;
    }
    const std::shared_ptr<ToggleLineView>& toggleLine() const { return toggleLine_; }
    const std::shared_ptr<NSLayoutConstraint>& titleTop() const { return titleTop_; }
    const std::shared_ptr<NSLayoutConstraint>& titleLeading() const { return titleLeading_; }
    const std::shared_ptr<NSLayoutConstraint>& height() const { return height_; }
    const std::shared_ptr<UITapGestureRecognizer>& tapRecognizer() const { return tap_; }

    bool isTitleInlined() const { return isTitleInlined_; }
    void setTitleInlined(bool inlined) { isTitleInlined_ = inlined; }
    // Writes the title and sizes the header for it.
    void setTitle(std::optional<std::string> title);

    void setTitleExtras(const std::optional<TitleExtras>& extras);
    void setSecondaryAction(const std::optional<SecondaryActionConfiguration>& configuration);
    void layOutTitle();
    void updateHeight();
    // The back button's arrow in the two colours, for the normal and the highlighted state.
    void setBackButtonColors(const UIColor& normal, const UIColor& highlighted);

  private:
    void setUp();

    std::weak_ptr<DrawerHeaderDelegate> delegate_;
    std::shared_ptr<UIButton> toggleButton_;
    std::shared_ptr<CloseButton> closeButton_;
    std::shared_ptr<CloseButton> backButton_;
    std::shared_ptr<TitleLabel> titleLabel_;
    std::shared_ptr<SecondaryTitleLabel> secondaryTitleLabel_;
    std::shared_ptr<UIView> titleIcon_;
    std::shared_ptr<DrawerActionButton::Primary> primaryActionButton_;
    std::shared_ptr<DrawerActionButton::Secondary> secondaryActionButton_;
    std::shared_ptr<NSLayoutConstraint> titleTop_;
    std::shared_ptr<NSLayoutConstraint> titleLeading_;
    std::shared_ptr<NSLayoutConstraint> height_;
    std::shared_ptr<ToggleLineView> toggleLine_;
    std::shared_ptr<UITapGestureRecognizer> tap_;
    ObservationToken toggleHighlightObservation_;
    bool isTitleInlined_ = false;
};
