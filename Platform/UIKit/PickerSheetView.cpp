/*
 * Builds a sheet out of ordinary views and places them by hand. The factory constructs the sheet
 * first and builds its bar second, and the setters rely on that bar being there. Each setter takes
 * the views it replaces out of the hierarchy, puts the new ones in and asks for a layout; frames
 * are set only in the layout pass, from the bounds and the top safe area. A content view, while
 * there is one, takes the place of the rows in that pass.
 */
#include "Platform/UIKit/PickerSheetView.h"

#include "Platform/UIKit/UIFont.h"

namespace {

const UIColor pickerTint = UIColor::rgba(0, 0.48, 1);
constexpr CGFloat pickerMargin = 16;
constexpr CGFloat thumbnailSide = 44;

// One row: the thumbnail, the texts and the check mark over a button that fills the row.
class PickerRowView final : public UIView {
  public:
    explicit PickerRowView(PickerSheetView::Row row) : row_(std::move(row)) {}
    std::string kind() const override { return "PickerRow"; }

    // Runs once a shared_ptr owns the row: shared_from_this() throws before that, so this work
    // cannot move into the constructor.
    void build() {
        setBackgroundColor(UIColor::whiteColor());
        button_->setAccessibilityIdentifier(row_.title);
        button_->setAccessibilityLabel(row_.title);
        // The handler captures a copy of the action and not the row, so it holds no pointer back
        // to the row. An empty action makes the tap do nothing.
        auto action = row_.action;
        button_->addTarget(shared_from_this(), "select", UIControlEvent::touchUpInside,
                           [action](UIControl&) {
                               if (action)
                                   action();
                           });
        // Added before the other subviews, so that the image and the texts lie above it.
        addSubview(button_);
        if (row_.thumbnail) {
            thumbnail_->setImage(row_.thumbnail);
            thumbnail_->layer().cornerRadius = 4;
            // The corner radius alone would not cut the image; masking clips it to the rounded
            // shape.
            thumbnail_->layer().masksToBounds = true;
            addSubview(thumbnail_);
        }
        title_->setText(row_.title);
        title_->setFont(UIFont::systemFont(16));
        addSubview(title_);
        if (!row_.detail.empty()) {
            detail_->setText(row_.detail);
            detail_->setFont(UIFont::systemFont(12));
            detail_->setTextColor(UIColor::white(0.45));
            addSubview(detail_);
        }
        if (row_.selected) {
            check_->setText("\u2713");
            check_->setFont(UIFont::systemFont(20, UIFontWeight::semibold));
            check_->setTextColor(pickerTint);
            addSubview(check_);
        }
        separator_->setBackgroundColor(UIColor::white(0.85));
        addSubview(separator_);
    }

    void layoutSubviews() override {
        UIView::layoutSubviews();
        const CGSize size = bounds().size;
        button_->setFrame(bounds());
        CGFloat x = pickerMargin;
        if (row_.thumbnail) {
            thumbnail_->setFrame(
                CGRect::make(x, (size.height - thumbnailSide) / 2, thumbnailSide, thumbnailSide));
            x += thumbnailSide + 12;
        }
        // Keeps 28 points free for the check mark, selected or not, so titles are equally wide in
        // both states. In a row 320 wide with a thumbnail, x is 16 + 44 + 12 = 72 and the width
        // 204: the text ends at 276 and the check mark starts at 282.
        const CGFloat width = std::max<CGFloat>(0, size.width - x - pickerMargin - 28);
        const bool twoLines = !row_.detail.empty();
        // With a detail line the title takes 10 to 32 and the detail 33 to 49 of the row's 60
        // points; without one the title gets the full height.
        title_->setFrame(CGRect::make(x, twoLines ? 10 : 0, width, twoLines ? 22 : size.height));
        detail_->setFrame(CGRect::make(x, 33, width, 16));
        check_->setFrame(CGRect::make(size.width - pickerMargin - 22, 0, 22, size.height));
        separator_->setFrame(CGRect::make(x, size.height - 0.5, size.width - x, 0.5));
    }

  private:
    PickerSheetView::Row row_;
    std::shared_ptr<UIButton> button_ = UIButton::make();
    std::shared_ptr<UIImageView> thumbnail_ = UIImageView::make();
    std::shared_ptr<UILabel> title_ = UILabel::make();
    std::shared_ptr<UILabel> detail_ = UILabel::make();
    std::shared_ptr<UILabel> check_ = UILabel::make();
    std::shared_ptr<UIView> separator_ = UIView::make();
};

}  // namespace

std::shared_ptr<PickerSheetView> PickerSheetView::make(std::string title) {
    auto view = std::make_shared<PickerSheetView>(std::move(title));
    view->build();
    return view;
}

void PickerSheetView::build() {
    setBackgroundColor(UIColor::white(0.95));
    bar_ = UIView::make();
    bar_->setBackgroundColor(UIColor::white(0.98));
    titleLabel_ = UILabel::make();
    titleLabel_->setText(title_);
    titleLabel_->setFont(UIFont::systemFont(17, UIFontWeight::semibold));
    titleLabel_->setTextAlignment(NSTextAlignment::center);
    bar_->addSubview(titleLabel_);
    addSubview(bar_);
}

// Needs bar_, so build() must have run. The button is only added to the bar here; its frame comes
// from layoutSubviews(), once the caller has stored it in left_ or right_.
std::shared_ptr<UIButton> PickerSheetView::barButton(const std::string& title,
                                                     std::function<void()> action) {
    auto button = UIButton::make();
    button->setTitle(title);
    button->setAccessibilityIdentifier(title);
    button->setTitleColor(pickerTint);
    button->setTitleColor(UIColor::white(0.7), UIControlState::disabled);
    button->addTarget(shared_from_this(), "barButton", UIControlEvent::touchUpInside,
                      [action = std::move(action)](UIControl&) {
                          if (action)
                              action();
                      });
    bar_->addSubview(button);
    return button;
}

void PickerSheetView::setLeftButton(std::string title, std::function<void()> action) {
    // The bar would otherwise keep the old button as a subview beside the new one.
    if (left_)
        left_->removeFromSuperview();
    left_ = barButton(title, std::move(action));
    setNeedsLayout();
}

void PickerSheetView::setRightButton(std::optional<std::string> title, std::function<void()> action,
                                     bool enabled) {
    if (right_)
        right_->removeFromSuperview();
    // Left null when no title is given, which makes layoutSubviews() skip the right side.
    right_.reset();
    if (title) {
        right_ = barButton(*title, std::move(action));
        right_->titleLabel()->setFont(UIFont::systemFont(17, UIFontWeight::semibold));
        right_->setEnabled(enabled);
    }
    setNeedsLayout();
}

void PickerSheetView::setRows(std::vector<Row> rows) {
    for (const auto& row : rows_)
        row->removeFromSuperview();
    // Rows are not reused: each call drops all the old views and builds new ones, so a changed
    // selection or detail needs a new call with the full list.
    rows_.clear();
    for (auto& row : rows) {
        auto view = std::make_shared<PickerRowView>(std::move(row));
        view->build();
        addSubview(view);
        rows_.push_back(std::move(view));
    }
    // The label exists only after setEmptyText(), which makes the same check itself, so the two
    // may be called in either order.
    if (emptyLabel_)
        emptyLabel_->setHidden(!rows_.empty());
    setNeedsLayout();
}

void PickerSheetView::setContent(std::shared_ptr<UIView> content,
                                 std::shared_ptr<UIButton> button) {
    if (content_)
        content_->removeFromSuperview();
    if (contentButton_)
        contentButton_->removeFromSuperview();
    // A null content brings the rows back at the next layout, since they stay in the hierarchy
    // while content is shown.
    content_ = std::move(content);
    contentButton_ = std::move(button);
    if (content_)
        addSubview(content_);
    if (contentButton_)
        addSubview(contentButton_);
    setNeedsLayout();
}

void PickerSheetView::setEmptyText(std::string text) {
    if (!emptyLabel_) {
        emptyLabel_ = UILabel::make();
        emptyLabel_->setTextAlignment(NSTextAlignment::center);
        emptyLabel_->setTextColor(UIColor::white(0.5));
        addSubview(emptyLabel_);
    }
    emptyLabel_->setText(std::move(text));
    emptyLabel_->setHidden(!rows_.empty());
    setNeedsLayout();
}

void PickerSheetView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGSize size = bounds().size;
    const CGFloat top = safeAreaInsets().top;
    // The bar reaches up behind the safe area, while its title and buttons start below it: with an
    // inset of 47 the bar is 99 high and the title starts at 47.
    bar_->setFrame(CGRect::make(0, 0, size.width, top + barHeight));
    // The 96 points left free on each side are the button's 8 point inset and its 88 point width,
    // so a long title does not run under the buttons.
    titleLabel_->setFrame(CGRect::make(96, top, std::max<CGFloat>(0, size.width - 192), barHeight));
    if (left_)
        left_->setFrame(CGRect::make(pickerMargin / 2, top, 88, barHeight));
    if (right_)
        right_->setFrame(CGRect::make(size.width - 88 - pickerMargin / 2, top, 88, barHeight));
    CGFloat y = top + barHeight;
    if (content_) {
        // The button is 72 high and starts 84 above the bottom edge, which leaves 12 points below
        // it and 12 between it and the content.
        const CGFloat buttonSpace = contentButton_ ? 96 : 0;
        content_->setFrame(
            CGRect::make(0, y, size.width, std::max<CGFloat>(0, size.height - y - buttonSpace)));
        if (contentButton_)
            contentButton_->setFrame(CGRect::make((size.width - 72) / 2, size.height - 84, 72, 72));
        // Rows and the empty label keep their earlier frames while content is shown.
        return;
    }
    for (const auto& row : rows_) {
        row->setFrame(CGRect::make(0, y, size.width, rowHeight));
        y += rowHeight;
    }
    if (emptyLabel_)
        emptyLabel_->setFrame(
            CGRect::make(pickerMargin, y + 24, size.width - 2 * pickerMargin, 24));
}
