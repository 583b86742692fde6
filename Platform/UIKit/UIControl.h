#pragma once
// Controls with target-action pairs, buttons, labels and image views. A target is held weakly
// and named by its action (the selector text); a test fires an event with sendActions, and only
// targets still alive are called. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UIKit/ObserverList.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIView.h"

enum class UIControlEvent { touchUpInside, valueChanged };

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
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // Set while a finger is down on the control.
    bool isHighlighted() const { return highlighted_; }
    // Tells the observers of the flag on every write, with the old and the new value, as
    // key-value observation with old and new values does.
    void setHighlighted(bool highlighted);
    ObservationToken observeHighlighted(std::function<void(bool oldValue, bool newValue)> observer);

  private:
    std::vector<Target> targets_;
    bool enabled_ = true;
    bool highlighted_ = false;
    std::unique_ptr<ObserverList<int, bool, bool>> highlightedObservers_;  // made on first use
};

class UILabel : public UIView {
  public:
    using UIView::UIView;
    std::string kind() const override { return "UILabel"; }
    static std::shared_ptr<UILabel> make() { return std::make_shared<UILabel>(); }

    const std::optional<std::string>& text() const { return text_; }
    void setText(std::optional<std::string> text) { text_ = std::move(text); }
    // The system font at 17 points until one is set.
    const std::shared_ptr<UIFont>& font() const { return font_; }
    // Nothing restores the system font, as on the platform.
    void setFont(std::shared_ptr<UIFont> font) {
        font_ = font ? std::move(font) : UIFont::systemFont(defaultFontSize);
    }

    static constexpr CGFloat defaultFontSize = 17;

    // Nothing: the platform's default (black).
    const std::optional<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::optional<UIColor> color) { textColor_ = std::move(color); }
    // 0: as many lines as the text needs.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines) { numberOfLines_ = lines; }
    // The width at which a multi-line text wraps when measured; 0: none.
    CGFloat preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
    void setPreferredMaxLayoutWidth(CGFloat width) { preferredMaxLayoutWidth_ = width; }
    bool adjustsFontForContentSizeCategory() const { return adjustsFont_; }
    void setAdjustsFontForContentSizeCategory(bool adjusts) { adjustsFont_ = adjusts; }
    // The size of the text laid out in lines (see textBoundingSize), wrapped at the preferred
    // maximum width when one is set.
    CGSize intrinsicContentSize() override;
    // The text's size when it wraps at `width` (words first, then characters); each line is as
    // high as the font's line height. Fonts without a file are measured at half their size per
    // character.
    static CGSize textBoundingSize(std::string_view text, const UIFont& font, CGFloat width);
    static CGFloat lineHeight(const UIFont& font);

  private:
    std::optional<std::string> text_;
    std::shared_ptr<UIFont> font_ = UIFont::systemFont(defaultFontSize);
    std::optional<UIColor> textColor_;
    int numberOfLines_ = 1;
    CGFloat preferredMaxLayoutWidth_ = 0;
    bool adjustsFont_ = false;
};

class UIButton : public UIControl {
  public:
    using UIControl::UIControl;
    std::string kind() const override { return "UIButton"; }
    static std::shared_ptr<UIButton> make(CGRect frame = CGRectZero) {
        return std::make_shared<UIButton>(frame);
    }

    // The title for the normal state.
    const std::optional<std::string>& title() const { return title_; }
    virtual void setTitle(std::optional<std::string> title);
    // The title's colour for the normal state; nothing: the platform's default.
    const std::optional<UIColor>& titleColor() const { return titleColor_; }
    void setTitleColor(std::optional<UIColor> color);
    // The label that shows the title, made and added on first use; buttons that draw no title
    // return null.
    virtual std::shared_ptr<UILabel> titleLabel();
    CGFloat cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(CGFloat radius) { cornerRadius_ = radius; }

  private:
    std::optional<std::string> title_;
    std::optional<UIColor> titleColor_;
    std::shared_ptr<UILabel> titleLabel_;
    CGFloat cornerRadius_ = 0;
};

class UIImageView : public UIView {
  public:
    using UIView::UIView;
    std::string kind() const override { return "UIImageView"; }
    static std::shared_ptr<UIImageView> make() { return std::make_shared<UIImageView>(); }

    const std::shared_ptr<UIImage>& image() const { return image_; }
    void setImage(std::shared_ptr<UIImage> image) { image_ = std::move(image); }

  private:
    std::shared_ptr<UIImage> image_;
};
