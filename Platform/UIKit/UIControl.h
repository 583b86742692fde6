#pragma once
// Controls with target-action pairs, buttons, labels and image views. A target is held weakly
// and named by its action (the selector text); a finger put down on an enabled control fires
// touchDown, lifted inside it touchUpInside (tests may also fire an event with sendActions), and
// only targets still alive are called. Main thread only.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UIKit/NSAttributedString.h"
#include "Platform/UIKit/ObserverList.h"
#include "Platform/UIKit/TextLayout.h"
#include "Platform/UIKit/UIControlState.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIView.h"

enum class UIControlEvent {
    touchDown,
    touchUpInside,
    valueChanged,
    editingDidBegin,
    editingChanged,
    editingDidEnd,
    editingDidEndOnExit,
};

class UIControl : public UIView {
  public:
    struct Target {
        std::weak_ptr<void> target;
        std::string action;
        UIControlEvent event;
        std::function<void(UIControl&)> perform;
    };

    using UIView::UIView;
    std::string kind() const override { return "UIControl"; }

    // `perform` runs when the event fires while the target lives.
    void addTarget(std::weak_ptr<void> target, std::string action, UIControlEvent event,
                   std::function<void(UIControl&)> perform);
    void removeTarget(const void* target, UIControlEvent event);
    const std::vector<Target>& targets() const { return targets_; }
    void sendActions(UIControlEvent event);

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Set while a finger is down on the control.
    bool isHighlighted() const { return highlighted_; }
    // Tells the observers of the flag on every write, with the old and the new value, as
    // key-value observation with old and new values does.
    void setHighlighted(bool highlighted);
    ObservationToken observeHighlighted(std::function<void(bool oldValue, bool newValue)> observer);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // The flags of the states the control is in; normal when none.
    UIControlState state() const;

    // Highlighted while a finger is down inside; down, touchDown fires; lifted inside,
    // touchUpInside.
    void touchesBegan(const UITouches& touches, const UIEvent& event) override;
    void touchesMoved(const UITouches& touches, const UIEvent& event) override;
    void touchesEnded(const UITouches& touches, const UIEvent& event) override;
    void touchesCancelled(const UITouches& touches, const UIEvent& event) override;

  protected:
    // Called after the enabled, highlighted or selected flag was written.
    virtual void stateDidChange() {}

  private:
    std::vector<Target> targets_;
    bool enabled_ = true;
    bool highlighted_ = false;
    bool selected_ = false;
    std::unique_ptr<ObserverList<int, bool, bool>> highlightedObservers_;  // made on first use
};

class UILabel : public UIView {
  public:
    UILabel(CGRect frame = CGRectZero) : UIView(frame) {
        setUserInteractionEnabled(false);
        // Labels keep to their text's size a little more firmly than plain views.
        setContentHuggingPriority(UILayoutPriorityDefaultLow + 1,
                                  UILayoutConstraintAxis::horizontal);
        setContentHuggingPriority(UILayoutPriorityDefaultLow + 1, UILayoutConstraintAxis::vertical);
    }
    std::string kind() const override { return "UILabel"; }
    void drawContent(_cairo* context, CGRect bounds) override;
    static std::shared_ptr<UILabel> make() { return std::make_shared<UILabel>(); }

    const std::optional<std::string>& text() const { return text_; }
    // Replaces the attributed text, as on the platform.
    void setText(std::optional<std::string> text);
    // Runs of fonts and colours; the plain text follows it.
    const std::optional<NSAttributedString>& attributedText() const { return attributedText_; }
    void setAttributedText(std::optional<NSAttributedString> text);
    // The system font at 17 points until one is set.
    const std::shared_ptr<UIFont>& font() const { return font_; }
    // Nothing restores the system font, as on the platform.
    void setFont(std::shared_ptr<UIFont> font);

    static constexpr CGFloat defaultFontSize = 17;

    // Nothing: the platform's default (black).
    const std::optional<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::optional<UIColor> color);
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(NSLineBreakMode mode);
    // 0: as many lines as the text needs.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    // The width at which a multi-line text wraps when measured; 0: the label's own width.
    CGFloat preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
    void setPreferredMaxLayoutWidth(CGFloat width);
    bool adjustsFontForContentSizeCategory() const { return adjustsFont_; }
    void setAdjustsFontForContentSizeCategory(bool adjusts) { adjustsFont_ = adjusts; }
    // A one-line text wider than the label is drawn in a smaller font, down to the font's size
    // times the minimum scale factor (0: as small as it takes); its intrinsic size stays.
    bool adjustsFontSizeToFitWidth() const { return fitsWidth_; }
    void setAdjustsFontSizeToFitWidth(bool fits);
    CGFloat minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(CGFloat factor);
    // The text as it is drawn: the attributed text, else the text in the label's font.
    NSAttributedString displayedText() const;
    TextStyle textStyle() const;
    // The style the text is drawn in when the label is `width` wide.
    TextStyle drawnTextStyle(CGFloat width) const;
    // The text's width on one line, and its height when it wraps at the preferred maximum
    // width (else at the label's width); measured as it draws.
    CGSize intrinsicContentSize() override;
    // Only a text that wraps at the label's own width follows its frame.
    bool intrinsicContentSizeFollowsFrame() const override {
        return numberOfLines_ != 1 && preferredMaxLayoutWidth_ <= 0;
    }
    // Where the text of the label drawn in `bounds` goes: the bounds themselves, unless a
    // subclass keeps margins.
    virtual CGRect textRect(CGRect bounds) const { return bounds; }
    // The text's size when it wraps at `width` (words first, then characters); 0: no wrapping.
    static CGSize textBoundingSize(std::string_view text, const UIFont& font, CGFloat width);
    static CGFloat lineHeight(const UIFont& font);

  private:
    void contentChanged();

    std::optional<std::string> text_;
    std::optional<NSAttributedString> attributedText_;
    std::shared_ptr<UIFont> font_ = UIFont::systemFont(defaultFontSize);
    std::optional<UIColor> textColor_;
    NSTextAlignment alignment_ = NSTextAlignment::natural;
    NSLineBreakMode lineBreakMode_ = NSLineBreakMode::byTruncatingTail;
    int numberOfLines_ = 1;
    CGFloat preferredMaxLayoutWidth_ = 0;
    bool adjustsFont_ = false;
    bool fitsWidth_ = false;
    CGFloat minimumScaleFactor_ = 0;
    // The last measurement, while the content and the width it wrapped at stay; the size on one
    // line a paragraph, which no width changes, while the content stays.
    struct Measured {
        CGFloat wrapWidth = -1;
        CGSize size;
    };
    std::optional<Measured> measured_;
    std::optional<CGSize> unwrapped_;
};

// Where a button's content sits across it: centred (the default), or at one edge; leading and
// trailing follow the language's direction, and fill places it as leading does.
enum class UIControlContentHorizontalAlignment {
    center = 0,
    left = 1,
    right = 2,
    fill = 3,
    leading = 4,
    trailing = 5,
};

class UIButton : public UIControl {
  public:
    using UIControl::UIControl;
    std::string kind() const override { return "UIButton"; }
    void drawAboveLayer(_cairo* context, CGRect bounds) override;
    CGRect drawnRect() override;
    CGFloat drawnCornerRadius() const override {
        return std::max(layer().cornerRadius, cornerRadius());
    }
    static std::shared_ptr<UIButton> make(CGRect frame = CGRectZero) {
        return std::make_shared<UIButton>(frame);
    }

    // Values per control state. A state without a value of its own shows the normal state's;
    // writing nothing for a state other than normal returns it to that fall-back.
    // The title for the normal state.
    const std::optional<std::string>& title() const { return titleForNormal_; }
    virtual void setTitle(std::optional<std::string> title);
    std::optional<std::string> title(UIControlState state) const;
    // For the normal state this is setTitle(title).
    void setTitle(std::optional<std::string> title, UIControlState state);
    // The title's colour for the normal state; nothing: the platform's default.
    const std::optional<UIColor>& titleColor() const { return titleColorForNormal_; }
    void setTitleColor(std::optional<UIColor> color);
    std::optional<UIColor> titleColor(UIControlState state) const;
    void setTitleColor(std::optional<UIColor> color, UIControlState state);
    std::shared_ptr<UIImage> image(UIControlState state) const;
    void setImage(std::shared_ptr<UIImage> image, UIControlState state);
    std::shared_ptr<UIImage> backgroundImage(UIControlState state) const;
    void setBackgroundImage(std::shared_ptr<UIImage> image, UIControlState state);
    // What the button shows in the state it is in.
    std::optional<std::string> currentTitle() const { return title(state()); }
    std::optional<UIColor> currentTitleColor() const { return titleColor(state()); }
    std::shared_ptr<UIImage> currentImage() const { return image(state()); }
    std::shared_ptr<UIImage> currentBackgroundImage() const { return backgroundImage(state()); }
    // The label that shows the current title, made and added on first use; buttons that draw no
    // title return null.
    virtual std::shared_ptr<UILabel> titleLabel();
    // The title label when it was made; the button draws its title itself until then.
    const std::shared_ptr<UILabel>& titleLabelIfMade() const { return titleLabel_; }
    CGFloat cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(CGFloat radius) { cornerRadius_ = radius; }
    UIControlContentHorizontalAlignment contentHorizontalAlignment() const {
        return contentHorizontalAlignment_;
    }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment) {
        contentHorizontalAlignment_ = alignment;
        setNeedsLayout();
        setNeedsDisplay();
    }
    // Padding around the title and image.
    UIEdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
    void setContentEdgeInsets(UIEdgeInsets insets);
    // The title's and image's size plus the content insets.
    CGSize intrinsicContentSize() override;
    // Places the title label (when made) in the bounds less the content insets, as the content
    // alignment says.
    void layoutSubviews() override;
    // The title's font when no title label was made.
    std::shared_ptr<UIFont> titleFont() const;

  protected:
    // Shows the new state's title and colour when they differ from the old state's, so that a
    // label styled on its own keeps its look while the button's values do not change.
    void stateDidChange() override;

  private:
    template <class T>
    using PerState = std::map<UIControlState, T>;
    void showCurrentTitle();

    // The normal state's title and colour apart, so that their readers get references.
    std::optional<std::string> titleForNormal_;
    std::optional<UIColor> titleColorForNormal_;
    PerState<std::string> titles_;
    PerState<UIColor> titleColors_;
    PerState<std::shared_ptr<UIImage>> images_;
    PerState<std::shared_ptr<UIImage>> backgroundImages_;
    std::shared_ptr<UILabel> titleLabel_;
    UIControlState shownState_ = UIControlState::normal;
    CGFloat cornerRadius_ = 0;
    UIEdgeInsets contentEdgeInsets_;
    UIControlContentHorizontalAlignment contentHorizontalAlignment_ =
        UIControlContentHorizontalAlignment::center;
};

class UIImageView : public UIView {
  public:
    explicit UIImageView(CGRect frame = CGRectZero) : UIView(frame) {
        setUserInteractionEnabled(false);
    }
    std::string kind() const override { return "UIImageView"; }
    void drawContent(_cairo* context, CGRect bounds) override;
    CGRect drawnRect() override;
    static std::shared_ptr<UIImageView> make() { return std::make_shared<UIImageView>(); }

    const std::shared_ptr<UIImage>& image() const { return image_; }
    void setImage(std::shared_ptr<UIImage> image) {
        image_ = std::move(image);
        invalidateIntrinsicContentSize();
    }
    // The image's size.
    CGSize intrinsicContentSize() override;
    bool intrinsicContentSizeFollowsFrame() const override { return false; }

  private:
    std::shared_ptr<UIImage> image_;
};
