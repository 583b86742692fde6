#pragma once
// A text view: plain or attributed text drawn from the top of its bounds inside the text
// container's inset and line padding, with links drawn in the link attributes. Not scrolling, it
// takes the height of its text at its width. Editable, it is a first responder that takes typed
// text (each change first offered to the delegate, as a range in UTF-16 units and the
// replacement); not editable, a tap on a link asks the delegate whether to follow it. A
// selectable view keeps a selected range. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/UIKit/NSAttributedString.h"
#include "Platform/UIKit/TextLayout.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIKeyInput.h"
#include "Platform/UIKit/UIScrollView.h"

class UITextView;

class UITextViewDelegate {
  public:
    virtual ~UITextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(UITextView& view) {
        (void)view;
        return true;
    }
    virtual void textViewDidBeginEditing(UITextView& view) { (void)view; }
    virtual bool textViewShouldChangeText(UITextView& view, NSRange range,
                                          const std::string& replacement) {
        (void)view, (void)range, (void)replacement;
        return true;
    }
    virtual void textViewDidChange(UITextView& view) { (void)view; }
    virtual void textViewDidEndEditing(UITextView& view) { (void)view; }
    // A tap on a link; true lets the view follow it (which this stand-in does not).
    virtual bool textViewShouldInteractWithURL(UITextView& view, const std::string& url,
                                               NSRange range) {
        (void)view, (void)url, (void)range;
        return true;
    }
};

class UITextView : public UIScrollView, public UIKeyInput {
  public:
    UITextView();
    static std::shared_ptr<UITextView> make() { return std::make_shared<UITextView>(); }
    std::string kind() const override { return "UITextView"; }
    void drawContent(_cairo* context, CGRect bounds) override;

    // The attributed text's string.
    const std::string& text() const { return attributedText_.string(); }
    // Plain text in the view's font and colour.
    void setText(std::string text);
    const NSAttributedString& attributedText() const { return attributedText_; }
    void setAttributedText(NSAttributedString text);
    // The system font at 12 points until one is set.
    const std::shared_ptr<UIFont>& font() const { return font_; }
    void setFont(std::shared_ptr<UIFont> font);
    // Nothing: black.
    const std::optional<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::optional<UIColor> color);
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    bool adjustsFontForContentSizeCategory() const { return adjustsFont_; }
    void setAdjustsFontForContentSizeCategory(bool adjusts) { adjustsFont_ = adjusts; }
    // The attributes links are drawn in over their own (blue by default).
    const TextAttributes& linkTextAttributes() const { return linkTextAttributes_; }
    void setLinkTextAttributes(TextAttributes attributes);

    UIEdgeInsets textContainerInset() const { return textContainerInset_; }
    void setTextContainerInset(UIEdgeInsets inset);
    // The padding at each end of a line (5 points by default).
    CGFloat lineFragmentPadding() const { return lineFragmentPadding_; }
    void setLineFragmentPadding(CGFloat padding);
    // 0: as many lines as the text needs.
    int maximumNumberOfLines() const { return maximumNumberOfLines_; }
    void setMaximumNumberOfLines(int lines);
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(NSLineBreakMode mode);

    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable);
    // In UTF-16 units; nothing without a selection.
    const std::optional<NSRange>& selectedRange() const { return selectedRange_; }
    void setSelectedRange(std::optional<NSRange> range);
    // Whether an edit-menu action ("copy:", "selectAll:") is offered now.
    virtual bool canPerformAction(std::string_view action) const;

    std::shared_ptr<UITextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UITextViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The text as it is drawn: links in the link attributes, the view's font and colour where
    // the text sets none.
    NSAttributedString displayedText() const;
    TextStyle textStyle() const;
    // The rectangle the text is drawn in: the bounds less the inset and the line padding.
    CGRect textRect() const;
    // The link under a point of the bounds, with its range; nothing elsewhere.
    std::optional<std::pair<std::string, NSRange>> link(CGPoint point) const;

    // Not scrolling: the text's height at the view's width (one line's when empty); the width of
    // its longest line.
    CGSize intrinsicContentSize() override;

    bool canBecomeFirstResponder() const override { return editable_ || selectable_; }
    bool becomeFirstResponder() override;
    // The keyboard comes up while an editable view is the first responder.
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    // A tap lifted inside: an editable view begins editing; on a link of another view the
    // delegate is asked.
    void touchesEnded(const UITouches& touches, const UIEvent& event) override;

    bool hasText() const override { return !text().empty(); }
    // At the insertion point (the end of the text until the keys move it), for an editable
    // view; line breaks are kept.
    void insertText(const std::string& text) override;
    // Removes the character before the insertion point (a whole UTF-8 sequence), or after it.
    void deleteBackward() override;
    void deleteForward() override;
    // A character left or right, the same column a line up or down, the line's start or end.
    void moveInsertionPoint(UITextMovement movement) override;
    // A byte offset into the text; its end after the text was set.
    std::size_t insertionPoint() const;

  private:
    void replace(NSRange range, const std::string& replacement);
    void contentChanged();

    NSAttributedString attributedText_;
    std::shared_ptr<UIFont> font_;
    std::optional<UIColor> textColor_;
    NSTextAlignment alignment_ = NSTextAlignment::natural;
    bool adjustsFont_ = false;
    TextAttributes linkTextAttributes_;
    UIEdgeInsets textContainerInset_{8, 0, 8, 0};
    CGFloat lineFragmentPadding_ = 5;
    int maximumNumberOfLines_ = 0;
    NSLineBreakMode lineBreakMode_ = NSLineBreakMode::byWordWrapping;
    bool editable_ = true;
    bool selectable_ = true;
    std::optional<NSRange> selectedRange_;
    std::optional<std::size_t> insertionPoint_;  // nothing: the end
    std::weak_ptr<UITextViewDelegate> delegate_;
    struct Measured {
        CGFloat width = -1;
        CGSize size;
    };
    std::optional<Measured> measured_;
};
