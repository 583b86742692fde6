/*
 * Lets the user pick one option from a searchable list that loads page by page, and shows the
 * choice in a form row. The cell builds a data source for each opening, wired to the widget, and
 * gives it to the list screen. Typed text travels from the search field through searchText and a
 * short delay to the widget's filter; the widget's states come back as options, selection and
 * loading flag, and each of these makes the screen render again. Choosing a row sets the
 * selection, calls onClose to end the wiring and store the value, and pops the screen.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormAutocompleteCell.h"

#include "Orvane/Widgets/Model/Widget.h"
#include "Orvane/Widgets/View/OwnedSubscription.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIStackView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ClientBundle.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneFormatter.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

namespace {

using orvane::view::SelectableState;

// One row of the option list.
class OptionRow final : public UIView {
  public:
    // Having its own type lets rows() tell an option's row from the loading spinner that shares
    // the stack.
    std::string kind() const override { return "FormAutocompleteView.Option"; }
    FormAutocompleteOption option;
};

}  // namespace

// Formats the texts for display and keeps the key, which is the value later given to the widget. A
// missing secondary text stays missing rather than empty, because render() uses that to choose
// between one and two labels.
FormAutocompleteOption autocompleteOption(const orvane::view::SelectableOption& option) {
    auto& formatter = OrvaneFormatter::shared();
    return FormAutocompleteOption{
        formatter.formattedDisplayText(option.primaryDisplay, option.primaryDisplayFormat),
        option.secondaryDisplay ? std::optional(formatter.formattedDisplayText(
                                      *option.secondaryDisplay, option.secondaryDisplayFormat))
                                : std::nullopt,
        option.key};
}

// ---------------------------------------------------------------------------------------------
// The option list

std::shared_ptr<FormAutocompleteView> FormAutocompleteView::make(
    std::shared_ptr<FormAutocompleteDataSource> dataSource) {
    veltra::checkOnMainThread();
    return std::make_shared<FormAutocompleteView>(std::move(dataSource));
}

// The screen holds the data source strongly, while the closures made in makeDataSource() hold it
// weakly; the wiring therefore does not keep itself alive once the screen is gone.
FormAutocompleteView::FormAutocompleteView(std::shared_ptr<FormAutocompleteDataSource> dataSource)
    : dataSource_(std::move(dataSource)),
      searchField_(UITextField::make()),
      cancelButton_(UIButton::make()),
      clearButton_(UIButton::make()),
      searchBox_(UIView::make()),
      scrollView_(UIScrollView::make()),
      rowsStack_(UIStackView::make()),
      content_(UIView::make()) {}

FormAutocompleteView::~FormAutocompleteView() = default;

void FormAutocompleteView::viewDidLoad() {
    UIViewController::viewDidLoad();
    // shared_from_this() works only on an object owned by a shared pointer, so the screen has to
    // be created through make().
    scrollView_->setScrollDelegate(
        std::static_pointer_cast<FormAutocompleteView>(shared_from_this()));
    const auto theme = MobileTheme::current();
    const auto& input = theme->search.input;
    auto root = view();
    root->setBackgroundColor(UIColor::whiteColor());
    auto& searchBox = *searchBox_;
    searchBox.setBackgroundColor(input.backgroundColor);
    // A pill: the corners are as round as the 44-point line allows.
    searchBox.layer().cornerRadius = 22;
    searchBox.layer().borderWidth = input.borderWidth;
    searchBox.setClipsToBounds(true);
    auto glass = UIImageView::make();
    glass->setImage(imageWithVeltraIcon("pi pi-search", {16, 16}, input.textColor));
    ::addSubview(searchBox, glass, 16, 16,
                 {Constraint::equal(NSLayoutAttribute::leading, 8),
                  Constraint::equal(NSLayoutAttribute::centerY)});
    // Template mode makes the image take the tint colour set below. If the image is not found, the
    // button simply has none.
    auto clear = UIImage::named("icon_clear", clientBundle());
    clearButton_->setImage(
        clear ? clear->withRenderingMode(UIImageRenderingMode::alwaysTemplate) : nullptr,
        UIControlState::normal);
    clearButton_->setTintColor(input.placeholderColor);
    clearButton_->setAccessibilityIdentifier("vka_autocomplete_clear");
    ::addSubview(searchBox, clearButton_, 16, 16,
                 {Constraint::equal(NSLayoutAttribute::trailing, -8),
                  Constraint::equal(NSLayoutAttribute::centerY)});
    // With 11 points above and below, the text field gets 44 - 22 = 22 points of the search line's
    // height.
    searchField_->setAttributedPlaceholder(NSAttributedString(
        VKTLocalizedString("Search"), {{NSForegroundColorAttributeName, input.placeholderColor}}));
    searchField_->setTextColor(input.textColor);
    searchField_->setAccessibilityIdentifier("vka_autocomplete_search");
    ::addSubview(searchBox, searchField_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading,
                                    anchorOf(*glass, NSLayoutAttribute::trailing), 8),
                  Constraint::equal(NSLayoutAttribute::trailing,
                                    anchorOf(*clearButton_, NSLayoutAttribute::leading), -8),
                  Constraint::equal(NSLayoutAttribute::top, 11),
                  Constraint::equal(NSLayoutAttribute::bottom, -11)});
    cancelButton_->setTitle(VKTLocalizedString("Cancel"));
    cancelButton_->setTitleColor(input.cancelColor);
    // Hugging its title strongly, the button does not stretch, and the search box takes the
    // remaining width.
    cancelButton_->setContentHuggingPriority(UILayoutPriorityDefaultHigh,
                                             UILayoutConstraintAxis::horizontal);
    // The field spans the width; the cancel button takes its own width beside it while it
    // shows, and none while hidden.
    auto searchLine = UIStackView::make();
    searchLine->setAxis(UILayoutConstraintAxis::horizontal);
    searchLine->setSpacing(8);
    searchLine->addArrangedSubview(searchBox_);
    searchLine->addArrangedSubview(cancelButton_);
    ::addSubview(*root, searchLine, {}, 44,
                 {Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16),
                  Constraint::equal(NSLayoutAttribute::top, 8)});
    ::addSubview(*root, content_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading),
                  Constraint::equal(NSLayoutAttribute::trailing),
                  Constraint::equal(NSLayoutAttribute::bottom),
                  Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*searchLine, NSLayoutAttribute::bottom), 3)});
    // Rows are as wide as the scroll view less the two 16-point margins, for example 390 - 32 =
    // 358, so the list scrolls only vertically.
    rowsStack_->setAxis(UILayoutConstraintAxis::vertical);
    rowsStack_->setSpacing(8);
    ::addSubview(
        *scrollView_, rowsStack_, {}, {},
        {Constraint::equal(NSLayoutAttribute::top), Constraint::equal(NSLayoutAttribute::bottom),
         Constraint::equal(NSLayoutAttribute::leading, 16),
         Constraint::equal(NSLayoutAttribute::trailing, -16)},
        // The scroll view's own width: it joins the screen's views only once there are rows.
        {rowsStack_->widthAnchor().constraintEqualToMultiplier(scrollView_->widthAnchor(), 1,
                                                               -32)});
    // The screen owns the controls and the observation tokens, and through them these handlers, so
    // they hold it weakly to avoid a cycle.
    std::weak_ptr<FormAutocompleteView> weak =
        std::static_pointer_cast<FormAutocompleteView>(shared_from_this());
    searchField_->addTarget(weak, "searchChanged", UIControlEvent::editingChanged,
                            [weak](UIControl& control) {
                                auto screen = weak.lock();
                                auto* field = dynamic_cast<UITextField*>(&control);
                                // Typing only stores the text. The delayed request to the widget
                                // is made by the observer that makeDataSource() puts on
                                // searchText.
                                if (screen && field)
                                    screen->dataSource_->searchText.set(field->text());
                            });
    // The end of editing alone leaves the buttons: only the return key and cancel end it.
    searchField_->addTarget(weak, "beginEditing", UIControlEvent::editingDidBegin,
                            [weak](UIControl&) {
                                if (auto screen = weak.lock())
                                    screen->setEditing(true);
                            });
    searchField_->addTarget(weak, "endOnReturn", UIControlEvent::editingDidEndOnExit,
                            [weak](UIControl&) {
                                if (auto screen = weak.lock())
                                    screen->setEditing(false);
                            });
    cancelButton_->addTarget(weak, "cancelSearch", UIControlEvent::touchUpInside,
                             [weak](UIControl&) {
                                 if (auto screen = weak.lock())
                                     screen->cancelSearch();
                             });
    clearButton_->addTarget(weak, "clearSearch", UIControlEvent::touchUpInside, [weak](UIControl&) {
        if (auto screen = weak.lock())
            screen->clearSearch();
    });
    // Sets the first look directly, without the animation that setEditing() uses.
    applyEditing();
    // The search text is not among the values observed here: a new text changes the list only when
    // the widget answers with new options.
    const auto rerender = [weak](const auto&) {
        if (auto screen = weak.lock())
            screen->render();
    };
    observations_.push_back(dataSource_->options.observe(rerender));
    observations_.push_back(dataSource_->selectedOption.observe(rerender));
    observations_.push_back(dataSource_->isLoading.observe(rerender));
}

void FormAutocompleteView::applyEditing() {
    const auto theme = MobileTheme::current();
    const auto& input = theme->search.input;
    // A stack view gives no room to a hidden arranged view, so hiding the button also widens the
    // search box.
    cancelButton_->setHidden(!isEditing_);
    clearButton_->setHidden(!isEditing_);
    searchBox_->layer().borderColor = isEditing_ ? input.focusedBorderColor : input.borderColor;
    searchBox_->setNeedsDisplay();
}

void FormAutocompleteView::setEditing(bool editing) {
    // The flag changes before the animation, since applyEditing() reads it inside the block.
    isEditing_ = editing;
    UIView::animate(0.25, [this] { applyEditing(); });
}

void FormAutocompleteView::clearSearch() {
    veltra::checkOnMainThread();
    // Setting the text from code does not send editingChanged, so the data source has to be told
    // separately; otherwise the list would stay filtered under an empty field.
    searchField_->setText("");
    dataSource_->searchText.set("");
}

void FormAutocompleteView::cancelSearch() {
    veltra::checkOnMainThread();
    clearSearch();
    // Needed besides resigning: giving up the keyboard ends editing without the return key's
    // event, and the two buttons would stay.
    setEditing(false);
    searchField_->resignFirstResponder();
}

// Rows come in the order in which render() added them, so once a render is done, index i here is
// index i in the options.
std::vector<std::shared_ptr<UIView>> FormAutocompleteView::rows() const {
    veltra::checkOnMainThread();
    std::vector<std::shared_ptr<UIView>> found;
    for (const auto& view : rowsStack_->arrangedSubviews())
        if (dynamic_cast<OptionRow*>(view.get()))
            found.push_back(view);
    return found;
}

// Rebuilds everything below the search line from the data source. There are four outcomes: a large
// spinner while the first options load, a message when there are none, the rows, and the rows
// followed by a small spinner while more are loading. The search line is left alone, so typing is
// not interrupted.
void FormAutocompleteView::render() {
    veltra::checkOnMainThread();
    if (!isViewLoaded())
        return;
    const auto theme = MobileTheme::current();
    const auto& colors = theme->autocomplete;
    // Goes over a copy, because removing a view changes the list of subviews.
    for (const auto& subview : std::vector(content_->subviews()))
        subview->removeFromSuperview();
    for (const auto& row : rowsStack_->arrangedSubviews()) {
        // Taking a view out of the arrangement does not take it out of the stack's subviews, so
        // both calls are needed.
        rowsStack_->removeArrangedSubview(row);
        row->removeFromSuperview();
    }
    const auto& options = dataSource_->options.get();
    const bool loading = dataSource_->isLoading.get();
    if (options.empty()) {
        if (loading) {
            auto spinner = UIActivityIndicatorView::make(UIActivityIndicatorView::Style::large);
            spinner->startAnimating();
            ::addSubview(*content_, spinner, {}, {},
                         {Constraint::equal(NSLayoutAttribute::centerX),
                          Constraint::equal(NSLayoutAttribute::centerY)});
        } else {
            // The search text tells a search without matches from a list that has nothing to
            // offer.
            const bool filtered = !dataSource_->searchText.get().empty();
            if (!emptyView_)
                emptyView_ = EmptyListControllerView::withEmptyStateImage(
                    filtered ? EmptyListControllerView::Kind::noResults
                             : EmptyListControllerView::Kind::noItems);
            emptyView_->messageLabel()->setText(
                VKTLocalizedString(filtered ? "No results found" : "No items"));
            ::addSubview(*content_, emptyView_, {}, {}, Constraint::allEdges());
        }
        // The scroll view stays out of the screen in this case; it is put back with the next
        // options.
        return;
    }
    ::addSubview(*content_, scrollView_, {}, {}, Constraint::allEdges());
    const auto selected = dataSource_->selectedOption.get();
    std::weak_ptr<FormAutocompleteView> weak =
        std::static_pointer_cast<FormAutocompleteView>(shared_from_this());
    for (std::size_t i = 0; i < options.size(); ++i) {
        const auto& option = options[i];
        const bool isSelected = option == selected;
        auto row = std::make_shared<OptionRow>();
        row->option = option;
        row->setAccessibilityIdentifier("vka_autocomplete_option");
        row->layer().cornerRadius = 5;
        row->layer().borderWidth = 1;
        row->layer().borderColor =
            isSelected ? colors.itemSelectedBorderColor : colors.itemBorderColor;
        // The image view is added to every row, with an image only in the selected one. Its fixed
        // width keeps the texts aligned: they start at 16 + 20 + 8 = 44 points in each row.
        auto check = UIImageView::make();
        if (isSelected) {
            auto image = UIImage::named("icon_check_blue", clientBundle());
            check->setImage(image ? image->withRenderingMode(UIImageRenderingMode::alwaysTemplate)
                                  : nullptr);
            check->setTintColor(colors.itemSelectedBorderColor);
        }
        ::addSubview(*row, check, 20, 28,
                     {Constraint::equal(NSLayoutAttribute::leading, 16),
                      Constraint::equal(NSLayoutAttribute::centerY)});
        auto primary = UILabel::make();
        primary->setNumberOfLines(0);
        primary->setText(option.primaryLabel);
        primary->setTextColor(colors.itemPrimaryLabelColor);
        std::vector<Constraint> primaryPlace{
            Constraint::equal(NSLayoutAttribute::leading,
                              anchorOf(*check, NSLayoutAttribute::trailing), 8),
            Constraint::equal(NSLayoutAttribute::trailing, -16),
            Constraint::equal(NSLayoutAttribute::top, 11)};
        // A row gets its height from an unbroken chain of constraints from top to bottom, so the
        // last label has to be the one pinned to the bottom: this one when it stands alone, the
        // secondary one otherwise.
        if (!option.secondaryLabel)
            primaryPlace.push_back(Constraint::equal(NSLayoutAttribute::bottom, -11));
        ::addSubview(*row, primary, {}, {}, primaryPlace);
        if (option.secondaryLabel) {
            auto secondary = UILabel::make();
            secondary->setNumberOfLines(0);
            secondary->setText(*option.secondaryLabel);
            secondary->setTextColor(colors.itemSecondaryLabelColor);
            ::addSubview(*row, secondary, {}, {},
                         {Constraint::equal(NSLayoutAttribute::leading,
                                            anchorOf(*primary, NSLayoutAttribute::leading)),
                          Constraint::equal(NSLayoutAttribute::trailing, -16),
                          Constraint::equal(NSLayoutAttribute::top,
                                            anchorOf(*primary, NSLayoutAttribute::bottom), 8),
                          Constraint::equal(NSLayoutAttribute::bottom, -11)});
        }
        // The handler keeps the row's index, not its option. This holds because each render makes
        // new rows with new handlers; selectRow() still checks the index against the current
        // options.
        row->addGestureRecognizer(
            std::make_shared<UITapGestureRecognizer>([weak, i](UIGestureRecognizer& tap) {
                if (tap.state() != UIGestureRecognizerState::ended)
                    return;
                if (auto screen = weak.lock())
                    screen->selectRow(i);
            }));
        rowsStack_->addArrangedSubview(row);
    }
    // Reached only with options present, so the rows stay visible and the spinner stands after the
    // last of them.
    if (loading) {
        auto spinner = UIActivityIndicatorView::make(UIActivityIndicatorView::Style::medium);
        spinner->startAnimating();
        rowsStack_->addArrangedSubview(spinner);
    }
    // The layout pass ends in viewDidLayoutSubviews(), which looks for rows in view. Without it, a
    // first page too short to scroll would never lead to a request for the next one.
    view()->setNeedsLayout();
}

void FormAutocompleteView::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    rowsMayHaveComeIntoView();
}

void FormAutocompleteView::scrollViewDidScroll(UIScrollView&) {
    veltra::checkOnMainThread();
    rowsMayHaveComeIntoView();
}

// Finds the rows that overlap the visible part, reports them to rowDidAppear() and forgets the
// ones that have left. The stack is pinned to the top of the scrolled content, so row frames and
// the scroll offset can be compared directly.
void FormAutocompleteView::rowsMayHaveComeIntoView() {
    const CGRect visible{scrollView_->contentOffset(), scrollView_->frame().size};
    const auto shown = rows();
    const auto& options = dataSource_->options.get();
    std::vector<FormAutocompleteOption> inView;
    // Bounded by both lists, since the options may already have changed while the rows of the last
    // render are still in place.
    for (std::size_t i = 0; i < shown.size() && i < options.size(); ++i) {
        const CGRect frame = shown[i]->frame();
        // With an offset of 100 and a height of 400, the visible range is 100 to 500. A row at 480
        // counts, a row from 60 to 100 only touches the edge and does not. A height of zero means
        // that the row has not been laid out yet.
        if (frame.origin.y < visible.origin.y + visible.size.height &&
            frame.origin.y + frame.size.height > visible.origin.y && frame.size.height > 0) {
            rowDidAppear(i);
            inView.push_back(options[i]);
        }
    }
    // A row that left the view comes into view anew when it is scrolled back: after a page that
    // failed, the last rows ask again.
    std::erase_if(appeared_, [&](const FormAutocompleteOption& option) {
        return std::find(inView.begin(), inView.end(), option) == inView.end();
    });
}

// Asks for the next page when one of the last rows comes into view. Layout and scrolling call this
// many times for the same row, so appeared_ holds the options already handled and lets each
// through once until it leaves the view.
void FormAutocompleteView::rowDidAppear(std::size_t index) {
    veltra::checkOnMainThread();
    const auto& options = dataSource_->options.get();
    if (index >= options.size())
        return;
    const auto& option = options[index];
    if (std::find(appeared_.begin(), appeared_.end(), option) != appeared_.end())
        return;
    appeared_.push_back(option);
    // Looked up from the end, as the same option may be listed twice.
    std::size_t position = options.size();
    for (std::size_t i = options.size(); i-- > 0;) {
        if (options[i] == option) {
            position = i;
            break;
        }
    }
    // With 20 options, position 17 gives 3 and returns, while 18 and 19 give 2 and 1 and go on, so
    // the last two rows ask for more. Nothing is asked while a page is already loading.
    if (options.size() - position > 2 || dataSource_->isLoading.get())
        return;
    if (dataSource_->loadMoreDataCallback)
        dataSource_->loadMoreDataCallback();
}

// Tapping the selected option again clears the selection. An index beyond the current options is
// ignored.
void FormAutocompleteView::selectRow(std::size_t index) {
    veltra::checkOnMainThread();
    const auto& options = dataSource_->options.get();
    if (index >= options.size())
        return;
    // Copied, since setting the selection runs observers and a reference into the list would
    // depend on the list staying unchanged.
    const auto option = options[index];
    // Set before onClose, while the observer that copies the selection's label into the form field
    // is still connected; onClose removes it.
    dataSource_->selectedOption.set(
        dataSource_->selectedOption.get() == option ? FormAutocompleteOption::empty() : option);
    if (dataSource_->onClose)
        dataSource_->onClose(dataSource_->selectedOption.get());
    DrawerViewController::shared()->popChild();
}

// ---------------------------------------------------------------------------------------------
// The row

std::shared_ptr<FormAutocompleteCell> FormAutocompleteCell::make(
    const std::shared_ptr<orvane::view::SelectableWidget>& widget) {
    veltra::checkOnMainThread();
    return makeWidgetCell<FormAutocompleteCell>(widget);
}

FormAutocompleteCell::FormAutocompleteCell(
    const std::shared_ptr<orvane::view::SelectableWidget>& widget)
    : FormTextFieldCell(widget) {}

std::shared_ptr<orvane::view::SelectableWidget> FormAutocompleteCell::selectable() const {
    veltra::checkOnMainThread();
    return widgetAs<orvane::view::SelectableWidget>();
}

// The base class prepares the text field first, then the tap is directed to the list. The field
// belongs to the cell, so its action holds the cell weakly.
void FormAutocompleteCell::prepareSubviews() {
    veltra::checkOnMainThread();
    if (!needToPrepareSubviews())
        return;
    FormTextFieldCell::prepareSubviews();
    std::weak_ptr<FormAutocompleteCell> weak =
        std::static_pointer_cast<FormAutocompleteCell>(shared_from_this());
    textField()->customTapAction = [weak] {
        if (auto cell = weak.lock())
            cell->showAutocomplete();
    };
}

// The base update runs first, so the text chosen here is the one that remains. While the widget
// loads, its initial label stands in for the option; without a selection the field is emptied.
void FormAutocompleteCell::widgetStateDidChange() {
    veltra::checkOnMainThread();
    FormTextFieldCell::widgetStateDidChange();
    const auto state = selectable()->state();
    if (state->loading)
        textField()->setText(state->initialLabel);
    else if (state->selectedOption)
        textField()->setText(OrvaneFormatter::shared().formattedDisplayText(
            state->selectedOption->primaryDisplay, state->selectedOption->primaryDisplayFormat));
    else
        textField()->setText("");
    updateAccessory(state->loading);
}

// Builds a new accessory at each state change, because the icon's colour depends on whether the
// field is disabled at that moment.
void FormAutocompleteCell::updateAccessory(bool loading) {
    veltra::checkOnMainThread();
    const auto theme = MobileTheme::current();
    std::shared_ptr<UIView> accessory;
    if (loading) {
        auto spinner = UIActivityIndicatorView::make(UIActivityIndicatorView::Style::medium);
        spinner->startAnimating();
        accessory = spinner;
    } else {
        auto icon = UIImageView::make();
        icon->setImage(imageWithVeltraIcon(theme->picker.expandIconName, theme->picker.iconSize,
                                           textField()->isDisabled()
                                               ? theme->formField.input.disabledTextColor
                                               : theme->formField.input.textColor));
        accessory = icon;
    }
    textField()->setRightAccessoryView(accessory, theme->picker.iconRightPadding);
}

// Without a search text the selected option is moved to the top: options A, B, C with B selected
// give B, A, C. It is listed even when the loaded options do not contain it, so A, C also gives B,
// A, C. During a search the widget's order is kept and nothing is added.
std::vector<FormAutocompleteOption> FormAutocompleteCell::autocompleteOptions(
    const SelectableState& state, const std::string& searchText) {
    veltra::checkOnMainThread();
    std::vector<FormAutocompleteOption> rows;
    if (searchText.empty() && state.selectedOption) {
        rows.push_back(autocompleteOption(*state.selectedOption));
        for (const auto& option : state.options)
            if (!(option == *state.selectedOption))
                rows.push_back(autocompleteOption(option));
        return rows;
    }
    for (const auto& option : state.options)
        rows.push_back(autocompleteOption(option));
    return rows;
}

// Connects one opening of the list with the widget in both directions. The closures share two
// pieces of state, pending and debounce, which belong to this opening alone; a later opening
// starts with its own.
std::shared_ptr<FormAutocompleteDataSource> FormAutocompleteCell::makeDataSource() {
    veltra::checkOnMainThread();
    auto dataSource = std::make_shared<FormAutocompleteDataSource>();
    // True from the moment a filter is sent until the first loading state that follows. It
    // separates a new search, which empties the list, from loading a further page, which keeps the
    // rows.
    auto pending = std::make_shared<bool>(false);
    // A pointer to a pointer: the search observer puts in a new work item for each text, and
    // onClose must be able to cancel whichever is the latest.
    auto debounce = std::make_shared<std::shared_ptr<DispatchWorkItem>>();
    std::weak_ptr<FormAutocompleteDataSource> weakSource = dataSource;
    std::weak_ptr<orvane::view::SelectableWidget> weakWidget = selectable();
    std::weak_ptr<FormTextField> weakField = textField();
    auto engine = selectable()->onSelectableChanged(
        [weakSource, pending](const std::shared_ptr<const SelectableState>& state) {
            auto source = weakSource.lock();
            if (!source || !state)
                return;
            source->isLoading.set(state->loading);
            // The results of the previous search are cleared as soon as the new one loads, so
            // render() shows the large spinner. The flag is used up here, and later loading states
            // leave the options in place.
            if (state->loading && *pending) {
                source->options.set({});
                *pending = false;
                return;
            }
            // The current search text decides whether the selected option is put at the top.
            source->options.set(autocompleteOptions(*state, source->searchText.get()));
            source->selectedOption.set(state->selectedOption
                                           ? autocompleteOption(*state->selectedOption)
                                           : FormAutocompleteOption::empty());
        });
    // Kept with this opening of the list, and ended with it.
    dataSource->subscriptions.push_back(
        std::make_shared<orvane::Subscription>(orvane::view::ownedSubscription(std::move(engine))));
    // Shows the choice in the form field at once, before the widget has taken over the value.
    dataSource->tokens.push_back(
        dataSource->selectedOption.observe([weakField](const FormAutocompleteOption& option) {
            if (auto field = weakField.lock())
                field->setText(option.primaryLabel);
        }));
    dataSource->tokens.push_back(
        dataSource->searchText.observe([weakWidget, pending, debounce](const std::string& text) {
            // Each new text cancels the request still waiting. With "a" typed at 0 ms and "ab" at
            // 60 ms, only "ab" is sent, at about 160 ms.
            if (*debounce)
                (*debounce)->cancel();
            *debounce = DispatchQueue::main()->asyncAfter(std::chrono::milliseconds(100),
                                                          [weakWidget, pending, text] {
                                                              auto widget = weakWidget.lock();
                                                              if (!widget)
                                                                  return;
                                                              *pending = true;
                                                              widget->filter(text);
                                                          });
        }));
    dataSource->loadMoreDataCallback = [weakSource, weakWidget, pending] {
        auto source = weakSource.lock();
        auto widget = weakWidget.lock();
        // Without further options nothing is requested, so reaching the end of a complete list has
        // no effect.
        if (!source || !widget || !widget->state()->moreOptionsAvailable)
            return;
        *pending = false;
        widget->loadMore();
        // Set here rather than left to the widget's next state, so that another row coming into
        // view in the same pass finds the list loading and does not ask again.
        source->isLoading.set(true);
    };
    // The order matters: the observers and the subscription end first, so the state changes caused
    // by the calls below no longer reach the closing list. The waiting search is cancelled as
    // well; otherwise it could filter the widget again after the reset.
    dataSource->onClose = [weakSource, weakWidget, debounce](const FormAutocompleteOption& option) {
        if (auto source = weakSource.lock()) {
            source->tokens.clear();
            source->subscriptions.clear();
        }
        if (*debounce)
            (*debounce)->cancel();
        auto widget = weakWidget.lock();
        if (!widget)
            return;
        // The widget outlives the list, so the search is taken back before the value is stored;
        // the options would otherwise stay narrowed to the last text.
        widget->filter("");
        widget->setValue(option.value);
    };
    return dataSource;
}

void FormAutocompleteCell::showAutocomplete() {
    veltra::checkOnMainThread();
    const auto state = selectable()->state();
    // While the widget loads, its options and selection are not settled, so a tap has no effect
    // then, just as for a disabled or read-only field.
    if (state->disabled || state->readOnly || state->loading)
        return;
    auto dataSource = makeDataSource();
    auto list = FormAutocompleteView::make(dataSource);
    list->setTitle(state->label);
    if (auto screen = formViewController())
        screen->cellDidBeginEditing(*this);
    // The field looks focused for as long as the list is open, although the typing happens in the
    // list's own search field.
    textField()->setFocused(true);
    const auto& drawer = DrawerViewController::shared();
    if (const auto& presenter = drawer->childPresenter())
        presenter->present(list, *drawer);
    std::weak_ptr<FormTextField> weakField = textField();
    // The focus look is removed when the list is popped, as selectRow() does at its end. The
    // handler holds the field weakly, because the drawer is shared and may outlast the form.
    drawer->setChildPopHandler([weakField] {
        if (auto field = weakField.lock())
            field->setFocused(false);
    });
}
