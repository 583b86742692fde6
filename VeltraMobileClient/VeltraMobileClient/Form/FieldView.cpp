/*
 * Builds the read-only field rows of a form and the two kinds of list that hold them. A row is
 * filled in two steps: a field is stored, then a rebuild picks the value view from the field's
 * kind and places it beside the title or under it. A nested value list comes back through the same
 * path, since its rows are field rows again. The vertical list keeps the visibility sources of its
 * rows and applies their changes through a layout delegate when one is alive. The scalar list
 * draws its items as one attributed text, whose links carry an index that leads a tap back to its
 * handler.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldView.h"

#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/UTF8.h"
#include "Platform/UIKit/UILongPressGestureRecognizer.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseScreen.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/GroupHeaderView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/RichTextValueView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/StatusViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/RecordListValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/LocationValueView.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/AttachmentValueView.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace {

// The title's style is the label's type, so a shown label can't switch style:
// setFullWidthValueView makes a new one instead. Zero lines means no limit, so long field names
// wrap rather than being cut.
template <class Label>
std::shared_ptr<Label> titleLabelOf() {
    auto label = std::make_shared<Label>();
    label->setNumberOfLines(0);
    label->setAdjustsFontForContentSizeCategory(true);
    return label;
}

template <class T>
std::shared_ptr<UIView> view(std::shared_ptr<T> made) {
    return made;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// FieldView

std::shared_ptr<FieldView> FieldView::make(std::weak_ptr<LayoutUpdateDelegate> layoutDelegate) {
    auto field = std::make_shared<FieldView>();
    field->layoutDelegate_ = std::move(layoutDelegate);
    field->titleLabel_ = titleLabelOf<GadgetTitleLabel::Field>();
    field->fieldStack_ = UIStackView::make();
    field->fieldStack_->setAxis(UILayoutConstraintAxis::horizontal);
    field->fieldStack_->setAlignment(UIStackViewAlignment::leading);
    field->fieldStack_->setDistribution(UIStackViewDistribution::fill);
    field->fieldStack_->setSpacing(16);
    field->setUpLayout();
    // The label and the stack must both exist by now, as the layout and the rebuild use them
    // without a check. With no field set yet, this gives the row an empty text value and no title.
    field->updateValueView();
    field->setAccessibilityIdentifier("vka_field_view");
    return field;
}

// Lays out the beside-the-title form, which setFullWidthValueView takes apart again for the kinds
// that need the whole width.
void FieldView::setUpLayout() {
    ::addSubview(
        *this, fieldStack_, {}, {},
        {Constraint::equal(NSLayoutAttribute::top, 8), Constraint::equal(NSLayoutAttribute::bottom),
         Constraint::equal(NSLayoutAttribute::leading),
         Constraint::equal(NSLayoutAttribute::trailing)});
    titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    fieldStack_->addArrangedSubview(titleLabel_);
    // The title must already be in the stack here, since a constraint can only be activated
    // between views that share an ancestor. In a stack 300 points wide the title gets 90, and
    // after the spacing of 16 the value has 194 left.
    titleLabel_->widthAnchor()
        .constraintEqualToMultiplier(fieldStack_->widthAnchor(), 0.3)
        ->setActive(true);
}

// The nested list takes its layout delegate from the config's context, not from this row. The
// delegate pointer shares ownership with the context while pointing at its delegate part, so it
// expires together with the context. If the context is gone or is no delegate, the list gets an
// empty one and applies visibility changes directly.
std::shared_ptr<UIView> FieldView::makeValueListView(const FieldValueListViewConfig& config) {
    std::weak_ptr<LayoutUpdateDelegate> delegate;
    if (auto context = config.context.lock())
        if (auto* layout = dynamic_cast<LayoutUpdateDelegate*>(context.get()))
            delegate = std::shared_ptr<LayoutUpdateDelegate>(context, layout);
    auto list = FieldValueListView::make(delegate);
    list->add(config.items);
    return list;
}

// Throws away the old value view and builds a new one from the stored field, so any state inside
// the old view, such as a text selection or an expanded scalar list, is lost.
void FieldView::updateValueView() {
    if (valueView_) {
        if (auto* stack = fieldStack_.get())
            stack->removeArrangedSubview(valueView_);
        // Taking a view out of a stack's arranged subviews leaves it in the view hierarchy, so it
        // has to be removed from its superview as well. A full-width value was never arranged in
        // the stack and needs only this step.
        valueView_->removeFromSuperview();
        valueView_.reset();
    }
    // Reset before the kind is chosen, because setFullWidthValueView only ever sets it to true and
    // the step after the visit relies on it.
    isFullWidthValueView_ = false;
    if (!field_) {
        valueView_ = TextValueView::make({});
    } else {
        const auto layout = layoutDelegate_;
        // Each branch either assigns valueView_ or hands the view to setFullWidthValueView, which
        // places it and assigns valueView_ itself. There is no final else: a kind added to
        // FieldValue without a branch here would still compile and leave valueView_ null.
        std::visit(
            [&](const auto& config) {
                using Config = std::decay_t<decltype(config)>;
                if constexpr (std::is_same_v<Config, TextValueViewConfig>) {
                    valueView_ = TextValueView::make(config);
                } else if constexpr (std::is_same_v<Config, RichTextValueViewConfig>) {
                    setFullWidthValueView(RichTextValueView::make(config, layout),
                                          TitleStyle::field);
                } else if constexpr (std::is_same_v<Config, CheckboxValueViewConfig>) {
                    valueView_ = CheckboxValueView::make(config);
                } else if constexpr (std::is_same_v<Config, LinkValueViewConfig>) {
                    valueView_ = LinkValueView::make(config);
                } else if constexpr (std::is_same_v<Config, RecordListValueViewConfig>) {
                    setFullWidthValueView(
                        RecordListValueView::make(config, layout),
                        config.showLabel ? TitleStyle::field : TitleStyle::hidden);
                } else if constexpr (std::is_same_v<Config, StatusValueViewConfig>) {
                    valueView_ = StatusValueView::make(config);
                } else if constexpr (std::is_same_v<Config, UserValueViewConfig>) {
                    valueView_ = UserValueView::make(config);
                } else if constexpr (std::is_same_v<Config, FieldValueListViewConfig>) {
                    // showLabel decides first: with it, a collapsible list gets the group header
                    // and any other list the main title. A list that is collapsible but has
                    // showLabel false ends up hidden, with no header to collapse it by.
                    const TitleStyle style = config.showLabel && config.collapsible
                                                 ? TitleStyle::groupHeader
                                             : config.showLabel ? TitleStyle::main
                                                                : TitleStyle::hidden;
                    setFullWidthValueView(makeValueListView(config), style);
                } else if constexpr (std::is_same_v<Config, AttachmentValueViewConfig>) {
                    valueView_ = AttachmentValueView::make(config, layout);
                } else if constexpr (std::is_same_v<Config, LocationValueViewConfig>) {
                    setFullWidthValueView(LocationValueView::make(config, layout),
                                          TitleStyle::field);
                } else if constexpr (std::is_same_v<Config, FieldValueScalarListViewConfig>) {
                    auto list = FieldValueScalarListView::make(config.items, layout);
                    if (config.usesFullWidth)
                        setFullWidthValueView(list, TitleStyle::field);
                    else
                        valueView_ = list;
                }
            },
            field_->value);
    }
    // Full-width values already sit directly in this view; arranging them here too would pull them
    // into the stack.
    if (!isFullWidthValueView_ && valueView_)
        fieldStack_->addArrangedSubview(valueView_);
    // Set last, because setFullWidthValueView may have replaced titleLabel_, and a text set
    // earlier would have gone to the discarded label.
    titleLabel_->setText(field_ ? std::optional(field_->name) : std::nullopt);
}

// Replaces the side-by-side stack with an optional title and the value below it, both pinned to
// this view's edges. updateValueView has to clear the previous value view first, as this only
// overwrites the pointer.
void FieldView::setFullWidthValueView(const std::shared_ptr<UIView>& value, TitleStyle style) {
    isFullWidthValueView_ = true;
    fieldStack_->removeArrangedSubview(titleLabel_);
    titleLabel_->removeFromSuperview();
    fieldStack_->removeFromSuperview();
    // The value's top hangs on this anchor. It starts at the view's own top and moves to the
    // bottom of the title or header once one is added, so a hidden style or an empty name leaves
    // the value at the very top with no gap.
    NSLayoutAnchor anchor = topAnchor();
    CGFloat gap = 0;
    if (style != TitleStyle::hidden && field_ && !field_->name.empty()) {
        switch (style) {
            case TitleStyle::field:
                // With a margin of 16, the title starts 8 points down and the value follows 8
                // points below it. The main style instead puts 16 above the title and nothing
                // between it and the value.
                titleLabel_ = titleLabelOf<GadgetTitleLabel::Field>();
                ::addSubview(*this, titleLabel_, {}, {},
                             {Constraint::equal(NSLayoutAttribute::top, margin / 2),
                              Constraint::equal(NSLayoutAttribute::leading),
                              Constraint::equal(NSLayoutAttribute::trailing)});
                anchor = titleLabel_->bottomAnchor();
                gap = margin / 2;
                break;
            case TitleStyle::main:
                titleLabel_ = titleLabelOf<GadgetTitleLabel::Main>();
                ::addSubview(*this, titleLabel_, {}, {},
                             {Constraint::equal(NSLayoutAttribute::top, margin),
                              Constraint::equal(NSLayoutAttribute::leading),
                              Constraint::equal(NSLayoutAttribute::trailing)});
                anchor = titleLabel_->bottomAnchor();
                break;
            case TitleStyle::groupHeader: {
                titleLabel_ = titleLabelOf<GadgetTitleLabel::Main>();
                // The header becomes a subview of this row, so a strong pointer in its callback
                // would form a cycle and keep the row alive.
                std::weak_ptr<FieldView> weak =
                    std::static_pointer_cast<FieldView>(shared_from_this());
                GroupHeaderView::CollapsibleConfig collapsible{
                    [weak]() -> std::vector<std::shared_ptr<UIView>> {
                        auto field = weak.lock();
                        // The value view is looked up when the header asks, not when it is built,
                        // because valueView_ is assigned only at the end of this method. The rows
                        // to collapse are the arranged subviews of the nested list, which is
                        // itself a stack; with no stack the answer is an empty list.
                        auto* stack =
                            field ? dynamic_cast<UIStackView*>(field->valueView_.get()) : nullptr;
                        return stack ? stack->arrangedSubviews()
                                     : std::vector<std::shared_ptr<UIView>>{};
                    },
                    false, nullptr};
                auto header = GroupHeaderView::make(titleLabel_, std::move(collapsible), 0, 8);
                ::addSubview(*this, header, {}, {},
                             {Constraint::equal(NSLayoutAttribute::top, margin / 2),
                              Constraint::equal(NSLayoutAttribute::leading),
                              Constraint::equal(NSLayoutAttribute::trailing)});
                anchor = header->bottomAnchor();
                break;
            }
            case TitleStyle::hidden:
                break;
        }
    }
    ::addSubview(*this, value, {}, {},
                 {Constraint::equal(NSLayoutAttribute::top, anchor, gap),
                  Constraint::equal(NSLayoutAttribute::leading),
                  Constraint::equal(NSLayoutAttribute::bottom),
                  Constraint::equal(NSLayoutAttribute::trailing)});
    valueView_ = value;
}

// ---------------------------------------------------------------------------------------------
// FieldValueListView

std::shared_ptr<FieldValueListView> FieldValueListView::make(
    std::weak_ptr<LayoutUpdateDelegate> layoutDelegate) {
    auto list = std::make_shared<FieldValueListView>();
    list->layoutDelegate_ = std::move(layoutDelegate);
    list->setAxis(UILayoutConstraintAxis::vertical);
    list->setSpacing(0);
    // The list owns the recognizer and the recognizer owns this callback, so the callback must not
    // hold the list strongly.
    std::weak_ptr<FieldValueListView> weak = list;
    list->press_ =
        std::make_shared<UILongPressGestureRecognizer>([weak](UIGestureRecognizer& press) {
            if (auto shown = weak.lock())
                shown->viewTapped(press);
        });
    // A duration of zero makes the press begin at touch-down instead of after a hold. Not
    // cancelling touches lets the views under the finger still receive them.
    list->press_->setMinimumPressDuration(0);
    list->press_->setCancelsTouchesInView(false);
    list->press_->setDelegate(list);
    list->addGestureRecognizer(list->press_);
    return list;
}

// Only later changes are handled: the row's initial visibility is not set here. The list must be
// owned by a shared pointer, because it takes a weak one to itself.
void FieldValueListView::subscribeVisibility(
    const std::shared_ptr<FieldView>& row,
    const std::shared_ptr<PropertyChangedSource<bool>>& source) {
    std::weak_ptr<FieldValueListView> weakList =
        std::static_pointer_cast<FieldValueListView>(shared_from_this());
    std::weak_ptr<FieldView> weakRow = row;
    // The list stores the source and the source stores this callback, so both the list and the row
    // are captured weakly. A change that arrives after the row is gone is ignored.
    source->subscribeForPropertyChange([weakList, weakRow](const bool& visible) {
        auto shownRow = weakRow.lock();
        if (!shownRow)
            return;
        auto list = weakList.lock();
        // Holds the row strongly, so it is still there if the delegate runs the change later. The
        // parent is laid out inside the change, so that the views around the list move together
        // with the row that appears or disappears.
        const auto change = [shownRow, weakList, visible] {
            shownRow->setHidden(!visible);
            if (auto owner = weakList.lock())
                if (auto parent = owner->superview())
                    parent->layoutIfNeeded();
        };
        auto delegate = list ? list->layoutDelegate_.lock() : nullptr;
        if (delegate)
            delegate->performLayoutUpdate(change);
        else
            change();
    });
    // Keeps the source alive as long as the list follows it.
    visibilityChangedSources_.push_back(source);
}

void FieldValueListView::observeVisibility(const std::shared_ptr<FieldView>& row) {
    if (!row->field())
        return;
    const auto& sources = changeSourcesOf(row->field()->value);
    if (sources && sources->visibilityChangedSource)
        subscribeVisibility(row, sources->visibilityChangedSource);
}

// Appends after the rows already present and doesn't touch fieldViews_, so update() won't find
// rows added this way. Text rows carry no change sources and so are not observed.
void FieldValueListView::add(const std::vector<FieldValueListItemModel>& items) {
    for (const auto& item : items) {
        if (const auto* text = item.textContent()) {
            auto row = TextContentRow::make();
            row->setContent(*text);
            addArrangedSubview(row);
            continue;
        }
        auto row = FieldView::make(layoutDelegate_);
        // An item holds either a text or a field, so the field pointer can't be null once the text
        // case has been passed.
        row->setField(*item.field());
        row->updateValueView();
        addArrangedSubview(row);
        observeVisibility(row);
    }
}

// The label is made at the first heading and then only hidden, never removed, so later calls reuse
// it. An empty string is not the same as no heading: it keeps the label shown, with empty text.
void FieldValueListView::setHeading(const std::optional<std::string>& heading) {
    if (!heading) {
        if (headingLabel_)
            headingLabel_->setHidden(true);
        return;
    }
    if (!headingLabel_) {
        const auto& list = MobileTheme::current()->recordList;
        headingLabel_ = UILabel::make();
        headingLabel_->setNumberOfLines(0);
        headingLabel_->setTextColor(list.recordLabelColor);
        headingLabel_->setFont(list.recordLabelFont);
        // Position 0 keeps the heading above rows that were added earlier.
        insertArrangedSubview(headingLabel_, 0);
    }
    headingLabel_->setHidden(false);
    headingLabel_->setText(heading);
}

void FieldValueListView::update(const std::optional<std::string>& heading,
                                const std::vector<FieldViewField>& fields) {
    // A mismatch changes nothing at all, not even the heading: with three rows and two fields the
    // call has no effect.
    if (!fieldViews_ || fieldViews_->size() != fields.size())
        return;
    setHeading(heading);
    // Lets go of the previous fields' sources before the loop stores those of the new ones;
    // otherwise they would pile up with each update.
    visibilityChangedSources_.clear();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto& row = (*fieldViews_)[i];
        row->setField(fields[i]);
        row->updateValueView();
        observeVisibility(row);
    }
}

// Nested value lists and scalar lists are selectable values too, so the call travels down through
// every level. The heading and the text rows are not field rows and are skipped.
void FieldValueListView::clearSelection() {
    for (const auto& subview : subviews()) {
        auto* row = dynamic_cast<FieldView*>(subview.get());
        auto* value = row ? dynamic_cast<SelectableValueView*>(row->valueView().get()) : nullptr;
        if (value)
            value->clearSelection();
    }
}

bool FieldValueListView::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    // A touch on a button goes to the button alone, and one on a value's text to the text (its
    // link and its selection), which the press would leave as it is anyway.
    const auto* press = dynamic_cast<UILongPressGestureRecognizer*>(&recognizer);
    if (!press)
        return true;
    // A touch that hits no view gives null, both casts then give null, and the press begins.
    auto touched = hitTest(press->locationInView());
    return !std::dynamic_pointer_cast<UIButton>(touched) &&
           !std::dynamic_pointer_cast<TextValueView>(touched);
}

void FieldValueListView::viewTapped(UIGestureRecognizer& recognizer) {
    // A press also reports its later states; acting on the first one alone clears the selections
    // once per touch.
    if (recognizer.state() != UIGestureRecognizerState::began)
        return;
    const auto* press = dynamic_cast<UILongPressGestureRecognizer*>(&recognizer);
    auto touched = press ? hitTest(press->locationInView()) : nullptr;
    if (std::dynamic_pointer_cast<TextValueView>(touched))
        return;
    clearSelection();
}

// ---------------------------------------------------------------------------------------------
// FieldValueScalarListView

std::shared_ptr<FieldValueScalarListView> FieldValueScalarListView::make(
    std::vector<FieldValueListItemModel> items,
    std::weak_ptr<LayoutUpdateDelegate> layoutDelegate) {
    // With scrolling off the text view takes the height of its text, and with no inset or padding
    // the text starts at the view's edge. It must stay selectable and not editable, or its links
    // would not react to taps.
    auto view = std::make_shared<FieldValueScalarListView>();
    view->items_ = std::move(items);
    view->layoutDelegate_ = std::move(layoutDelegate);
    view->setMaximumNumberOfLines(0);
    view->setLineFragmentPadding(0);
    view->setTextContainerInset({});
    view->setAdjustsFontForContentSizeCategory(true);
    view->setEditable(false);
    view->setSelectable(true);
    view->setScrollEnabled(false);
    view->setContentOffset({});
    view->setBackgroundColor(std::nullopt);
    view->setDelegate(view);
    view->render();
    return view;
}

// An empty text and a missing one are treated alike: both become the placeholder if asked for,
// otherwise an empty piece. The theme is read at each call, so a new render uses the current
// colours and font.
NSAttributedString FieldValueScalarListView::piece(const std::optional<std::string>& text,
                                                   bool usesPlaceholder) const {
    const auto& review = MobileTheme::current()->caseReview;
    std::string shown = text.value_or("");
    if (usesPlaceholder && shown.empty())
        shown = emptyValuePlaceholder;
    return NSAttributedString(std::move(shown), {{NSForegroundColorAttributeName, review.textColor},
                                                 {NSFontAttributeName, review.fieldValueFont}});
}

NSAttributedString FieldValueScalarListView::linkPiece(const std::string& text,
                                                       std::function<void()> handler) {
    NSAttributedString link = piece(text, true);
    if (handler) {
        // The handler's position becomes the end of the link, so the first one gets
        // "#vkaVeltraUrlHandler-0", which handleLink turns back into index 0. Null handlers are
        // never stored, so a stored one can be called without a check.
        const std::size_t index = linkHandlers_.size();
        linkHandlers_.push_back(std::move(handler));
        link.addAttribute(NSLinkAttributeName,
                          std::string(linkPrefix) + "-" + std::to_string(index),
                          {0, link.length()});
    }
    return link;
}

NSAttributedString FieldValueScalarListView::togglePiece() const {
    NSAttributedString toggle =
        piece("\n" + VKTLocalizedString(isExpanded_ ? "Show less" : "Show more"), false);
    toggle.addAttribute(NSLinkAttributeName, std::string(linkPrefix) + "-toggleHandler",
                        {0, toggle.length()});
    return toggle;
}

// Rebuilds the whole text from items_, so it can run again after each change of isExpanded_.
void FieldValueScalarListView::render() {
    NSAttributedString text = piece(std::nullopt, false);
    bool folded = false;
    for (const auto& item : items_) {
        NSAttributedString next;
        if (const auto* content = item.textContent()) {
            next = piece(content->content, false);
        } else if (const auto* field = item.field()) {
            if (const auto* plain = std::get_if<TextValueViewConfig>(&field->value)) {
                // An empty value shows the placeholder, not a bare suffix.
                next = plain->text && !plain->text->empty()
                           ? piece(*plain->text + plain->suffix.value_or(""), false)
                           : piece(std::nullopt, true);
            } else if (const auto* link = std::get_if<LinkValueViewConfig>(&field->value)) {
                // Both functions are called anew at each render, so expanding or folding also
                // picks up the current text and handler. Without a handler the text stays plain,
                // and an empty text shows the placeholder.
                next = linkPiece(link->getDisplayText ? link->getDisplayText() : std::string(),
                                 link->createLinkHandler ? link->createLinkHandler() : nullptr);
            } else {
                // Only text and link values can be drawn inline. Another kind is logged and keeps
                // its place in the list as a placeholder.
                VKTLogError(std::string(kind()), [&] {
                    return "Given field " + field->name + " (" + valueKindName(field->value) +
                           ") is not known.";
                });
                next = piece(std::nullopt, true);
            }
        }
        // The sum leaves out the separator about to be added. With 100 characters shown, a piece
        // of 20 makes 120 and still fits, giving 122 with the comma and blank; a further piece of
        // one character makes 123, so the toggle takes its place and the remaining items are left
        // out.
        if (!isExpanded_ && text.length() + next.length() > collapsedLimit) {
            text.append(togglePiece());
            folded = true;
            break;
        }
        // Tested on the text so far, not on the item's position, so leading empty pieces produce
        // no stray comma.
        if (text.length() > 0)
            text.append(piece(separator, false));
        text.append(next);
    }
    // A collapsed list that fits completely gets no toggle; "Show less" appears only after the
    // user has expanded it.
    if (isExpanded_ && !folded)
        text.append(togglePiece());
    setAttributedText(std::move(text));
}

bool FieldValueScalarListView::handleLink(const std::string& url) {
    std::vector<std::string> parts;
    // Splits at the hyphens and drops empty parts: "#vkaVeltraUrlHandler-3" gives the prefix and
    // "3". The prefix itself must therefore contain no hyphen, or the comparison below would fail.
    for (std::size_t start = 0; start <= url.size();) {
        const std::size_t end = std::min(url.find('-', start), url.size());
        if (end > start)
            parts.push_back(url.substr(start, end - start));
        start = end + 1;
    }
    if (parts.empty() || parts.front() != linkPrefix) {
        VKTLogError(std::string(kind()), "Interacted with unexpected URL.");
        return false;
    }
    if (parts.back() == "toggleHandler") {
        isExpanded_ = !isExpanded_;
        render();
        return false;
    }
    // Text that is no number, or an index past the stored handlers, is ignored without a log
    // entry.
    const auto index = parseDecimal<std::size_t>(parts.back());
    if (index && *index < linkHandlers_.size()) {
        // Copied out of the vector first, so the call stays valid even if the handler causes a
        // render that appends to linkHandlers_ and moves its elements.
        auto handler = linkHandlers_[*index];
        handler();
    }
    return false;
}

bool FieldValueScalarListView::textViewShouldInteractWithURL(UITextView&, const std::string& url,
                                                             NSRange) {
    return handleLink(url);
}
