/*
 * Builds the case search's result rows, its counting list header and its filters sheet, and turns
 * taps on them into callbacks. Each view is laid out in a build step that reads the current theme.
 * The sheet's rows share one helper, which puts a row's position in the view's tag, so a tap comes
 * back as an index into the vector of boxes behind it. The boxes and the two groups' chosen
 * indexes hold the live choice, from which Submit assembles fresh selections. The sheet and the
 * header must be created through their make functions, because their build steps need an owning
 * shared pointer.
 */
#include "VeltraMobileClient/VeltraMobileClient/Search/CaseSearchViews.h"

#include <algorithm>

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIScrollView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormSwitchCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/StatusViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

namespace {

// Looked up on each call rather than cached, so a view built later takes the theme in force at
// that time. The reference points into the theme object; use it within the calling function and
// don't store it.
const MobileTheme::Search::Filters& caseSearchFiltersTheme() {
    return MobileTheme::current()->search.filters;
}

// Template rendering discards the black the icon is drawn in and keeps its shape, so the button's
// tint supplies the visible colour. The result is null when the icon can't be drawn.
std::shared_ptr<UIImage> caseSearchFilterIcon(const char* icon) {
    auto image = imageWithVeltraIcon(icon, CGSize{24, 20}, UIColor::blackColor());
    return image ? image->withRenderingMode(UIImageRenderingMode::alwaysTemplate) : nullptr;
}

// Uses the same axis, alignment and spacing of 16 as RadioButtonGroupView::make, so check box
// sections and one-of-many sections look alike in the sheet. Change both together.
std::shared_ptr<UIStackView> caseSearchSectionStack() {
    auto stack = UIStackView::make();
    stack->setAxis(UILayoutConstraintAxis::vertical);
    stack->setDistribution(UIStackViewDistribution::equalSpacing);
    stack->setAlignment(UIStackViewAlignment::leading);
    stack->setSpacing(16);
    return stack;
}

// A row of a sheet's section: the box on the left, `content` 8 after it, the tap on the row.
std::shared_ptr<UIView> caseSearchCheckRow(std::size_t position,
                                           const std::shared_ptr<CheckboxView>& box,
                                           const std::shared_ptr<UIView>& content,
                                           std::function<void(std::size_t)> onTap) {
    auto row = UIView::make();
    // The tag is the row's only record of its position; the tap handler below reads it back. It
    // counts boxes from 0 and isn't affected by a section title placed above the rows.
    row->setTag(static_cast<int>(position));
    ::addSubview(
        *row, box, 28, 28,
        {Constraint::equal(NSLayoutAttribute::leading), Constraint::equal(NSLayoutAttribute::top),
         Constraint::equal(NSLayoutAttribute::bottom)});
    ::addSubview(*row, content, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading,
                                    anchorOf(*box, NSLayoutAttribute::trailing), 8),
                  Constraint::equal(NSLayoutAttribute::trailing),
                  Constraint::equal(NSLayoutAttribute::centerY)});
    // The row keeps the recognizer and the recognizer keeps onTap, so onTap must not hold a strong
    // pointer to whatever owns the row, or neither would be freed. Callers here capture weak
    // pointers. The lambda gets the row from the recognizer for the same reason, instead of
    // capturing it.
    row->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
        [onTap = std::move(onTap)](UIGestureRecognizer& tap) {
            // A recognizer can report several states for one gesture; acting on the ended state
            // alone flips a box once per tap.
            if (tap.state() == UIGestureRecognizerState::ended && tap.view())
                onTap(static_cast<std::size_t>(tap.view()->tag()));
        }));
    return row;
}

std::shared_ptr<UILabel> caseSearchItemLabel(const std::string& text) {
    const auto& theme = caseSearchFiltersTheme();
    auto label = UILabel::make();
    label->setText(text);
    label->setFont(theme.sectionItemFont);
    label->setTextColor(theme.sectionItemColor);
    return label;
}

// Walks the boxes from the front, so positions come out ascending and without duplicates: boxes
// on, off, on give {0, 2}. No boxes give an empty vector.
std::vector<std::size_t> caseSearchSelectedPositions(
    const std::vector<std::shared_ptr<CheckboxView>>& boxes) {
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i]->isSelected())
            positions.push_back(i);
    return positions;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// OrvaneSearchResultCell

OrvaneSearchResultCell::OrvaneSearchResultCell(Style style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)),
      titleLabel_(UILabel::make()),
      descriptionLabel_(UILabel::make()),
      statusView_(TagView::make(false)) {}

// Created on first use, either by build or by an outside caller, and the same stack is returned
// afterwards. No axis is set, so it keeps the stack view's horizontal default, with the
// description and the tag side by side.
const std::shared_ptr<UIStackView>& OrvaneSearchResultCell::subtitleStackView() {
    veltra::checkOnMainThread();
    if (!subtitleStackView_) {
        subtitleStackView_ = UIStackView::make();
        subtitleStackView_->setAlignment(UIStackViewAlignment::center);
        subtitleStackView_->setDistribution(UIStackViewDistribution::equalSpacing);
        subtitleStackView_->setSpacing(4);
    }
    return subtitleStackView_;
}

// Runs its layout once per cell, however often the table reuses the cell; a second pass would add
// every constraint again. The vertical constraints form an unbroken chain from top to bottom (16,
// title, 7, subtitle row, 16), which lets the cell's height follow from its content.
void OrvaneSearchResultCell::build() {
    if (built_)
        return;
    built_ = true;
    auto& content = *contentView();
    ::addSubview(content, titleLabel_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::top, 16),
                  Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16)});
    const auto& stack = subtitleStackView();
    stack->addArrangedSubview(descriptionLabel_);
    stack->addArrangedSubview(statusView_);
    // A long description is cut before the tag gives up any width.
    descriptionLabel_->setContentCompressionResistancePriority(UILayoutPriorityDefaultLow,
                                                               UILayoutConstraintAxis::horizontal);
    // High hugging keeps the tag at the size of its text, so spare width in the row isn't used to
    // stretch it.
    statusView_->setContentHuggingPriority(UILayoutPriorityDefaultHigh,
                                           UILayoutConstraintAxis::horizontal);
    statusView_->setContentHuggingPriority(UILayoutPriorityDefaultHigh,
                                           UILayoutConstraintAxis::vertical);
    ::addSubview(content, stack, {}, {},
                 {Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*titleLabel_, NSLayoutAttribute::bottom), 7),
                  Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16),
                  Constraint::equal(NSLayoutAttribute::bottom, -16)});
    // Caps the tag at three tenths of the subtitle row: in a row 300 wide it gets at most 90, and
    // a longer status can't crowd out the description.
    NSLayoutConstraint::activate({std::make_shared<NSLayoutConstraint>(
        statusView_->widthAnchor(), NSLayoutRelation::lessThanOrEqual, stack->widthAnchor(), 0,
        0.3)});
    applyTheme();
}

// Safe to call for each reuse: the first call builds the layout and later ones replace the three
// texts. All three are set every time, so nothing from the previous result remains.
void OrvaneSearchResultCell::configure(const std::string& title, const std::string& description,
                                       const std::string& status) {
    veltra::checkOnMainThread();
    build();
    titleLabel_->setText(title);
    descriptionLabel_->setText(description);
    statusView_->setText(status.empty() ? std::string(emptyTagPlaceholder) : status);
}

// Runs once from build. After a theme change it has to be called again for cells that already
// exist, since configure doesn't restyle a built cell. Texts and layout stay as they are.
void OrvaneSearchResultCell::applyTheme() {
    veltra::checkOnMainThread();
    const auto& theme = caseSearchFiltersTheme();
    titleLabel_->setFont(theme.resultTitleFont);
    titleLabel_->setTextColor(theme.resultTitleColor);
    descriptionLabel_->setFont(theme.resultDescriptionFont);
    descriptionLabel_->setTextColor(theme.resultDecriptionColor);
    statusView_->setFont(theme.resultStatusFont);
    setBackgroundColor(theme.backgroundColor);
}

// ---------------------------------------------------------------------------------------------
// FilterHeaderView

std::shared_ptr<FilterHeaderView> FilterHeaderView::make(std::string reuseIdentifier) {
    // Building waits until the shared pointer exists, because build calls shared_from_this, which
    // can't work inside the constructor. A header constructed directly has no layout, texts or
    // button action.
    auto header = adopt(std::make_shared<FilterHeaderView>(std::move(reuseIdentifier)));
    header->build();
    return header;
}

FilterHeaderView::FilterHeaderView(std::string reuseIdentifier)
    : UITableViewHeaderFooterView(std::move(reuseIdentifier)),
      countLabel_(UILabel::make()),
      filterButton_(UIButton::make()) {}

void FilterHeaderView::build() {
    veltra::checkOnMainThread();
    const auto& theme = caseSearchFiltersTheme();
    countLabel_->setFont(theme.countLabelFont);
    countLabel_->setTextColor(theme.countLabelColor);
    ::addSubview(*this, countLabel_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::top, 9)});

    // Both button states start with the plain filter icon. updateFilterIcon later replaces the
    // normal state's image and leaves the highlighted one alone.
    auto image = caseSearchFilterIcon(filterVeltraIcon);
    shownIcon_ = filterVeltraIcon;
    filterButton_->setImage(image, UIControlState::normal);
    filterButton_->setImage(image, UIControlState::highlighted);
    // The tint colours the template image, while the title has its own colour per state, so a new
    // colour has to be set in both places.
    filterButton_->setTintColor(theme.showFiltersColor);
    filterButton_->setTitle(VKTLocalizedString("Filter"), UIControlState::normal);
    filterButton_->titleLabel()->setFont(theme.showFiltersFont);
    filterButton_->setTitleColor(theme.showFiltersColor, UIControlState::normal);
    filterButton_->setTitleColor(theme.showFiltersHighlightedColor, UIControlState::highlighted);
    // The insets run top, left, bottom, right, so this adds 5 on the left only.
    filterButton_->setContentEdgeInsets({0, 5, 0, 0});
    // The header owns the button and the button owns the closure. A strong pointer here would
    // close that loop and keep the header alive for good.
    std::weak_ptr<FilterHeaderView> weak =
        std::static_pointer_cast<FilterHeaderView>(shared_from_this());
    filterButton_->addTarget(weak, filterButtonTappedSelector, UIControlEvent::touchUpInside,
                             [weak](UIControl&) {
                                 if (auto self = weak.lock())
                                     self->filterButtonTapped();
                             });

    // Table header views take their background from a background view, so the theme colour is set
    // on one instead of on the header itself.
    auto background = UIView::make(bounds());
    background->setBackgroundColor(theme.backgroundColor);
    setBackgroundView(background);

    ::addSubview(*this, filterButton_, 70, 20,
                 {Constraint::equal(NSLayoutAttribute::centerY),
                  Constraint::equal(NSLayoutAttribute::trailing, -16)});
    // Gives the label its text for the initial count of 0, before an owner has set one.
    updateCount();
}

// setCount only stores the number, so the label changes when this is called after it: setCount(12)
// followed by updateCount shows "12 result(s)" where the format isn't translated.
void FilterHeaderView::updateCount() {
    veltra::checkOnMainThread();
    countLabel_->setText(VKTLocalizedFormat("%i result(s)", {count_}));
}

// As with the count, setActiveFilters only stores the flag and this call draws it. shownIcon_ is
// set along with the image, so the two must keep changing together.
void FilterHeaderView::updateFilterIcon() {
    veltra::checkOnMainThread();
    const char* icon = activeFilters_ ? selectedFilterVeltraIcon : filterVeltraIcon;
    shownIcon_ = icon;
    filterButton_->setImage(caseSearchFilterIcon(icon), UIControlState::normal);
}

// The delegate is held weakly, so a tap after it has gone does nothing. The local shared pointer
// keeps it alive until the call returns.
void FilterHeaderView::filterButtonTapped() {
    veltra::checkOnMainThread();
    if (auto delegate = this->delegate())
        delegate->filterHeaderViewDidTapFilter(*this);
}

// ---------------------------------------------------------------------------------------------
// SectionHeader and RadioButtonGroupView

std::shared_ptr<SectionHeader> SectionHeader::make(const std::string& text) {
    // Font and colour are taken from the theme at creation; a title already made doesn't follow a
    // later theme change.
    auto header = std::make_shared<SectionHeader>();
    const auto& theme = caseSearchFiltersTheme();
    header->setFont(theme.sectionHeaderFont);
    header->setTextColor(theme.sectionHeaderColor);
    header->setText(text);
    return header;
}

// Makes one row per title and marks the row at selectedIndex. An index beyond the titles matches
// no row, so index 5 with three titles leaves the group without a choice instead of storing a
// position that has no box. The returned group holds rows only; the caller may insert a title
// above them.
std::shared_ptr<RadioButtonGroupView> RadioButtonGroupView::make(
    const std::vector<std::string>& titles, std::optional<std::size_t> selectedIndex) {
    auto group = std::make_shared<RadioButtonGroupView>();
    group->setAxis(UILayoutConstraintAxis::vertical);
    group->setDistribution(UIStackViewDistribution::equalSpacing);
    group->setAlignment(UIStackViewAlignment::leading);
    group->setSpacing(16);
    std::weak_ptr<RadioButtonGroupView> weak = group;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        auto box = CheckboxView::make(true);
        // An empty optional compares unequal to every position, so no separate check is needed
        // when nothing is chosen.
        if (selectedIndex == i) {
            box->setSelected(true);
            group->selectedIndex_ = i;
        }
        group->buttons_.push_back(box);
        group->addArrangedSubview(
            caseSearchCheckRow(i, box, caseSearchItemLabel(titles[i]), [weak](std::size_t at) {
                if (auto self = weak.lock())
                    self->toggleSelection(at);
            }));
    }
    return group;
}

// Switches every box off before switching one on, which keeps at most one marked. With row 0
// chosen, a tap on row 2 leaves only 2 marked; a tap on the chosen row leaves it chosen. The range
// check comes first so that a bad index doesn't wipe the existing choice.
void RadioButtonGroupView::toggleSelection(std::size_t index) {
    veltra::checkOnMainThread();
    if (index >= buttons_.size())
        return;
    for (const auto& box : buttons_)
        box->setSelected(false);
    buttons_[index]->setSelected(true);
    selectedIndex_ = index;
}

// selectedIndex_ is emptied straight away, so a Submit right after Clear already reports no choice
// even though the mark may still be drawn.
void RadioButtonGroupView::clearSelection() {
    veltra::checkOnMainThread();
    selectedIndex_ = std::nullopt;
    std::weak_ptr<RadioButtonGroupView> weak =
        std::static_pointer_cast<RadioButtonGroupView>(shared_from_this());
    DispatchQueue::main()->async([weak] {
        auto self = weak.lock();
        // A row may be chosen between the clear and this block. toggleSelection has then put the
        // marks right itself, and switching them off here would leave a choice with no mark.
        if (!self || self->selectedIndex_)
            return;
        for (const auto& box : self->buttons_)
            box->setSelected(false);
    });
}

// ---------------------------------------------------------------------------------------------
// OrvaneSearchFiltersController

std::shared_ptr<OrvaneSearchFiltersController> OrvaneSearchFiltersController::make(
    Selections selections, std::vector<OrvaneBootstrapConfigurationCaseType> caseTypes,
    SubmitHandler submitHandler) {
    // Both steps after construction use shared_from_this, so they can't move into the constructor.
    // Until build has run, the two one-of-many groups are null and there are no check boxes.
    auto sheet = std::make_shared<OrvaneSearchFiltersController>(
        std::move(selections), std::move(caseTypes), std::move(submitHandler));
    sheet->setUpDrawer();
    sheet->build();
    return sheet;
}

// The three views start as empty objects rather than null. build replaces statusView_, and
// caseListView_ when there are case types; otherwise the empty stack stays and still takes its
// place in the layout.
OrvaneSearchFiltersController::OrvaneSearchFiltersController(
    Selections selections, std::vector<OrvaneBootstrapConfigurationCaseType> caseTypes,
    SubmitHandler submitHandler)
    : scrollView_(UIScrollView::make()),
      caseListView_(UIStackView::make()),
      statusView_(UIStackView::make()),
      selections_(std::move(selections)),
      caseTypes_(std::move(caseTypes)),
      submitHandler_(std::move(submitHandler)) {
    veltra::checkOnMainThread();
    setTitle(VKTLocalizedString("Filters"));
}

// Changes the shared drawer as soon as a sheet is made, not when it is shown. Making another sheet
// redirects Submit and Clear to the newer one.
void OrvaneSearchFiltersController::setUpDrawer() {
    const auto& drawer = DrawerViewController::shared();
    const auto& primary = drawer->header()->primaryActionButton();
    primary->setTitle(VKTLocalizedString("Submit"), UIControlState::normal);
    primary->setHidden(false);
    drawer->setSecondaryActionConfiguration(
        DrawerHeader::SecondaryActionConfiguration{VKTLocalizedString("Clear"), nullptr});
    // shared_from_this yields a pointer to a base class unrelated to the delegate interface, so
    // the cast goes down to the controller first and then up to the interface.
    drawer->setDelegate(std::static_pointer_cast<DrawerViewControllerDelegate>(
        std::static_pointer_cast<OrvaneSearchFiltersController>(shared_from_this())));
    // The header enables its buttons once the drawer has taken the sheet.
    DispatchQueue::main()->async([] {
        // Fetches the drawer again and captures nothing, so the block works even if the sheet has
        // been released by then. The secondary button is optional and is checked before use.
        const auto& header = DrawerViewController::shared()->header();
        header->primaryActionButton()->setEnabled(true);
        if (const auto& secondary = header->secondaryActionButton())
            secondary->setEnabled(true);
    });
}

// Runs once per sheet, since it appends to the box vectors. Row positions are indexes into
// OrvaneSearch::filters() and caseTypes_, and the selections use the same numbers, so whoever
// reads them must use the same lists in the same order.
void OrvaneSearchFiltersController::build() {
    const auto& choices = OrvaneSearch::filters();
    const auto& theme = caseSearchFiltersTheme();
    std::weak_ptr<OrvaneSearchFiltersController> weak =
        std::static_pointer_cast<OrvaneSearchFiltersController>(shared_from_this());

    statusView_ = caseSearchSectionStack();
    statusView_->addArrangedSubview(SectionHeader::make(VKTLocalizedString("Status")));
    for (std::size_t i = 0; i < choices.status.size(); ++i) {
        auto box = CheckboxView::make(false);
        // The passed selections only set the starting marks. A position without a row is dropped:
        // {0, 7} with three statuses marks box 0, and Submit then returns {0}.
        const auto& chosen = selections_.selectedStatuses;
        box->setSelected(std::find(chosen.begin(), chosen.end(), i) != chosen.end());
        statusCheckboxes_.push_back(box);
        auto tag = TagView::make(false);
        tag->setText(choices.status[i].title);
        tag->setFont(theme.sectionStatusItemFont);
        statusView_->addArrangedSubview(caseSearchCheckRow(i, box, tag, [weak](std::size_t at) {
            if (auto self = weak.lock())
                self->toggleStatus(at);
        }));
    }

    std::vector<std::string> titles;
    for (const auto& choice : choices.typeOfWork)
        titles.push_back(choice.title);
    // The group is made first and the title inserted at 0 afterwards, so the title sits above the
    // rows while their tags still count from 0.
    typeOfWorkView_ = RadioButtonGroupView::make(titles, selections_.selectedTypeOfWork);
    typeOfWorkView_->insertArrangedSubview(SectionHeader::make(VKTLocalizedString("Type of work")),
                                           0);
    titles.clear();
    for (const auto& choice : choices.updateOn)
        titles.push_back(choice.title);
    updateOnView_ = RadioButtonGroupView::make(titles, selections_.selectedUpdateOn);
    updateOnView_->insertArrangedSubview(SectionHeader::make(VKTLocalizedString("Last updated")),
                                         0);

    // Without case types the section has neither title nor boxes, and currentSelections returns no
    // cases even if the starting selections named some.
    if (!caseTypes_.empty()) {
        caseListView_ = caseSearchSectionStack();
        caseListView_->addArrangedSubview(SectionHeader::make(VKTLocalizedString("Case type")));
        for (std::size_t i = 0; i < caseTypes_.size(); ++i) {
            auto box = CheckboxView::make(false);
            const auto& chosen = selections_.selectedCases;
            box->setSelected(std::find(chosen.begin(), chosen.end(), i) != chosen.end());
            casesCheckboxes_.push_back(box);
            caseListView_->addArrangedSubview(caseSearchCheckRow(
                i, box, caseSearchItemLabel(caseTypes_[i].workTypeName), [weak](std::size_t at) {
                    if (auto self = weak.lock())
                        self->toggleCase(at);
                }));
        }
    }
}

// Stacks the four sections in the scroll view, so build must have run before the view loads. The
// first section's top and the last one's bottom are tied to the scroll view, which gives the
// content its height. The case section is therefore added even when empty; without it nothing
// would fix the bottom.
void OrvaneSearchFiltersController::viewDidLoad() {
    UIViewController::viewDidLoad();
    ::addSubview(*view(), scrollView_, {}, {}, Constraint::allEdges());
    auto& scroll = *scrollView_;
    ::addSubview(scroll, statusView_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::top),
                  Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16)});
    // Places a section 16 under the one before it, matching the spacing between rows inside a
    // section.
    const auto below = [](const std::shared_ptr<UIView>& above) {
        return Constraint::equal(NSLayoutAttribute::top,
                                 anchorOf(*above, NSLayoutAttribute::bottom), 16);
    };
    ::addSubview(scroll, typeOfWorkView_, {}, {},
                 {below(statusView_), Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16)});
    ::addSubview(scroll, updateOnView_, {}, {},
                 {below(typeOfWorkView_), Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16)});
    ::addSubview(scroll, caseListView_, {}, {},
                 {below(updateOnView_), Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16),
                  Constraint::equal(NSLayoutAttribute::bottom, -16)});
}

// Reads the controls, not selections_, which still holds what the sheet was opened with. Needs
// build to have run, as it dereferences both groups.
OrvaneSearchFiltersController::Selections OrvaneSearchFiltersController::currentSelections() const {
    veltra::checkOnMainThread();
    Selections made;
    made.selectedStatuses = caseSearchSelectedPositions(statusCheckboxes_);
    made.selectedUpdateOn = updateOnView_->selectedIndex();
    made.selectedTypeOfWork = typeOfWorkView_->selectedIndex();
    made.selectedCases = caseSearchSelectedPositions(casesCheckboxes_);
    return made;
}

// Statuses are independent of one another, so a tap flips its own box and leaves the rest. The box
// itself stores the choice; a position out of range is ignored.
void OrvaneSearchFiltersController::toggleStatus(std::size_t position) {
    veltra::checkOnMainThread();
    if (position < statusCheckboxes_.size())
        statusCheckboxes_[position]->setSelected(!statusCheckboxes_[position]->isSelected());
}

void OrvaneSearchFiltersController::toggleCase(std::size_t position) {
    veltra::checkOnMainThread();
    if (position < casesCheckboxes_.size())
        casesCheckboxes_[position]->setSelected(!casesCheckboxes_[position]->isSelected());
}

// Afterwards currentSelections is empty in all four parts at once, though the one-of-many marks
// disappear a turn later than the check boxes. The submit handler isn't called, so the owner
// learns of it only through a later Submit.
void OrvaneSearchFiltersController::clear() {
    veltra::checkOnMainThread();
    typeOfWorkView_->clearSelection();
    updateOnView_->clearSelection();
    for (const auto* boxes : {&statusCheckboxes_, &casesCheckboxes_})
        for (const auto& box : *boxes)
            box->setSelected(false);
}

// The handler gets the choices before the drawer starts to close. They are a temporary that ends
// with the call, so a handler that needs them later must copy them. With no handler the drawer
// just closes.
void OrvaneSearchFiltersController::drawerDidTapPrimaryAction(DrawerViewController& drawer) {
    veltra::checkOnMainThread();
    if (submitHandler_)
        submitHandler_(currentSelections());
    drawer.close();
}

// Leaves the drawer open, so the user can choose again or submit the empty sheet.
void OrvaneSearchFiltersController::drawerDidTapSecondaryAction(DrawerViewController&,
                                                                DrawerActionButton&) {
    veltra::checkOnMainThread();
    clear();
}

// Agrees at once to the dismissal. The submit handler isn't called here, so choices changed since
// the sheet opened are not handed back.
void OrvaneSearchFiltersController::drawerShouldDismiss(DrawerViewController&,
                                                        UniqueFunction<void(bool)> decision) {
    veltra::checkOnMainThread();
    decision(true);
}
