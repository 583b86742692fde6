#pragma once
// The plain read-only values: a selectable, not editable text that grows with its text (a value
// followed by its suffix, or "——" when empty), and the three views built on it: a link (a text
// that runs an action when tapped, drawn in the link colour while it has one), a user (a name,
// optionally followed by " · " and a date and time, that opens the user's details) and a check
// box (a check or close icon before the value's text). Each follows its configuration's change
// source and keeps no reference to its field. Also the protocol every read-only value view
// adopts: dropping its text selection. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UITextView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldValues.h"

class UITapGestureRecognizer;

class SelectableValueView {
  public:
    virtual ~SelectableValueView() = default;
    virtual void clearSelection() = 0;
};

class TextValueView : public UITextView, public SelectableValueView {
  public:
    using Config = TextValueViewConfig;
    static std::shared_ptr<TextValueView> make(Config config);
    TextValueView();
    std::string kind() const override { return "TextValueView"; }

    const std::optional<std::string>& suffix() const { return suffix_; }
    void setSuffix(std::optional<std::string> suffix) { suffix_ = std::move(suffix); }
    // The part drawn in the link colour, in UTF-16 units.
    const std::optional<NSRange>& linkRange() const { return linkRange_; }
    void setLinkRange(std::optional<NSRange> range) { linkRange_ = range; }

    // The value followed by the suffix, or the placeholder.
    void setValue(const std::optional<std::string>& value);
    // Draws the link range in the link colour over the text colour.
    void updateAttributedText();
    void clearSelection() override { setSelectedRange(std::nullopt); }
    bool canPerformAction(std::string_view action) const override;
    bool canBecomeFirstResponder() const override { return true; }

  private:
    std::optional<std::string> suffix_;
    std::optional<NSRange> linkRange_;
};

class LinkValueView : public UIView, public SelectableValueView {
  public:
    using Config = LinkValueViewConfig;
    static std::shared_ptr<LinkValueView> make(Config config);
    explicit LinkValueView(Config config);
    std::string kind() const override { return "LinkValueView"; }

    const std::shared_ptr<TextValueView>& valueView() const { return valueView_; }
    const std::function<void()>& linkHandler() const { return linkHandler_; }
    // Asks the configuration for the text and the handler again.
    void refresh();
    void linkTapped();
    void clearSelection() override { valueView_->clearSelection(); }

  private:
    Config config_;
    std::shared_ptr<TextValueView> valueView_;
    std::function<void()> linkHandler_;
    std::shared_ptr<UITapGestureRecognizer> linkRecognizer_;
};

class UserValueView : public UIView, public SelectableValueView {
  public:
    using Config = UserValueViewConfig;
    static constexpr const char* separator = " \u00B7 ";
    static std::shared_ptr<UserValueView> make(Config config);
    explicit UserValueView(Config config);
    std::string kind() const override { return "UserValueView"; }

    const std::shared_ptr<TextValueView>& valueView() const { return valueView_; }
    const std::shared_ptr<UITapGestureRecognizer>& linkRecognizer() const {
        return linkRecognizer_;
    }
    void update(const std::string& userName);
    void linkTapped();
    void clearSelection() override { valueView_->clearSelection(); }

  private:
    Config config_;
    std::shared_ptr<TextValueView> valueView_;
    std::shared_ptr<UITapGestureRecognizer> linkRecognizer_;
};

class CheckboxValueView : public UIView, public SelectableValueView {
  public:
    using Config = CheckboxValueViewConfig;
    static std::shared_ptr<CheckboxValueView> make(Config config);
    explicit CheckboxValueView(Config config);
    std::string kind() const override { return "CheckboxValueView"; }

    const std::shared_ptr<UIImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<TextValueView>& valueView() const { return valueView_; }
    void update(bool checked);
    void clearSelection() override { valueView_->clearSelection(); }

  private:
    Config config_;
    std::shared_ptr<UIImageView> iconView_;
    std::shared_ptr<TextValueView> valueView_;
};
