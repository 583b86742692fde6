#include "VeltraMobileClient/VeltraMobileClient/Lists/RecordLists.h"

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/UIKit/NSAttributedString.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UISearchBar.h"
#include "Platform/UIKit/UISegmentedControl.h"
#include "Platform/UIKit/UIStackView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickerBoard.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormSwitchCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/RecordListValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerHeader.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/KeyboardHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/SearchBarTheme.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

namespace {

using RecordPtr = std::shared_ptr<RecordList::Record>;

constexpr const char* recordListCellSuffix = "RecordListItemCell";

// The texts of a field that the list's search looks in; none for nested lists.
std::optional<std::string> recordListSearchedText(const FieldViewField& field) {
    return std::visit(
        [](const auto& config) -> std::optional<std::string> {
            using T = std::decay_t<decltype(config)>;
            if constexpr (std::is_same_v<T, TextValueViewConfig>)
                return config.text;
            else if constexpr (std::is_same_v<T, RichTextValueViewConfig> ||
                               std::is_same_v<T, StatusValueViewConfig>)
                return config.text;
            else if constexpr (std::is_same_v<T, UserValueViewConfig>)
                return config.userName;
            else if constexpr (std::is_same_v<T, CheckboxValueViewConfig>)
                return config.getValueLabel ? std::optional(config.getValueLabel()) : std::nullopt;
            else if constexpr (std::is_same_v<T, LinkValueViewConfig>)
                return config.getDisplayText ? std::optional(config.getDisplayText())
                                             : std::nullopt;
            else
                return std::nullopt;
        },
        field.value);
}

}  // namespace

void RecordListRecord::setSelected(bool selected) {
    isSelected_ = selected;
    if (auto delegate = selectionDelegate.lock())
        delegate->recordSelectionDidChange(*this);
}

const char* RecordList::rawValue(Mode mode) {
    switch (mode) {
        case Mode::readOnly:
            return "readOnly";
        case Mode::multiSelect:
            return "multiSelect";
        case Mode::singleSelect:
            return "singleSelect";
    }
    return "readOnly";
}

std::optional<RecordList::Mode> RecordList::mode(std::string_view rawValue) {
    for (auto mode : {Mode::readOnly, Mode::multiSelect, Mode::singleSelect})
        if (rawValue == RecordList::rawValue(mode))
            return mode;
    return std::nullopt;
}

std::string recordListCountersText(std::size_t results, std::size_t selected, bool resultsOnly) {
    if (resultsOnly)
        return VKTLocalizedFormat("%i result(s)", {static_cast<std::int64_t>(results)});
    return VKTLocalizedFormat("%i result(s) (%i selected)", {static_cast<std::int64_t>(results),
                                                             static_cast<std::int64_t>(selected)});
}

std::vector<std::shared_ptr<FieldView>> addFieldRows(
    FieldValueListView& list, const std::vector<FieldViewField>& fields,
    const std::weak_ptr<LayoutUpdateDelegate>& layoutDelegate) {
    std::vector<std::shared_ptr<FieldView>> rows;
    for (const auto& field : fields) {
        auto row = FieldView::make(layoutDelegate);
        row->setField(field);
        row->updateValueView();
        list.addArrangedSubview(row);
        list.observeVisibility(row);
        rows.push_back(row);
    }
    return rows;
}

// The model.

RecordListModel::RecordListModel(const RecordListSetup& setup)
    : mode_(setup.mode),
      title_(setup.title),
      toggleSelection_(setup.editConfig ? setup.editConfig->toggleSelection : nullptr),
      list_(All{}),
      cellReuseIdentifier_(std::string(RecordList::rawValue(setup.mode)) + recordListCellSuffix) {}

const std::vector<RecordPtr>& RecordListModel::listRecords() const {
    return std::visit(
        [](const auto& list) -> const std::vector<RecordPtr>& { return list.records; }, list_);
}

void RecordListModel::setList(List list) {
    list_ = std::move(list);
    updatePresentedRecords();
}

void RecordListModel::setSearchText(std::string text) {
    if (text == searchText_)
        return;
    searchText_ = std::move(text);
    updatePresentedRecords();
}

bool RecordListModel::matches(const RecordList::Record& record, const std::string& text) {
    const std::string needle = asciiLowercase(text);
    for (const auto& field : record.model.fields) {
        const auto searched = recordListSearchedText(field);
        if (searched && asciiLowercase(*searched).find(needle) != std::string::npos)
            return true;
    }
    return false;
}

void RecordListModel::updatePresentedRecords() {
    presentedRecords_.clear();
    for (const auto& record : listRecords())
        if (searchText_.empty() || matches(*record, searchText_))
            presentedRecords_.push_back(record);
    report({Update::Kind::list});
}

void RecordListModel::report(Update update) {
    if (modelDidChange) {
        auto handler = modelDidChange;
        handler(update);
    }
}

void RecordListModel::recordListItemCellDidToggle(RecordListItemCell& cell) {
    const auto record = cell.record();
    if (!record)
        return;
    if (toggleSelection_)
        toggleSelection_(record->index);
    if (mode_ == RecordList::Mode::singleSelect) {
        for (const auto& other : listRecords()) {
            if (other != record && other->isSelected()) {
                other->setSelected(false);
                break;
            }
        }
    }
    // Counted once the mode's rule has cleared the other choice.
    report({Update::Kind::counters});
    if (mode_ == RecordList::Mode::singleSelect)
        return;
    auto* selected = std::get_if<Selected>(&list_);
    if (!selected)
        return;
    for (std::size_t row = 0; row < presentedRecords_.size(); ++row) {
        if (presentedRecords_[row]->index != record->index)
            continue;
        presentedRecords_.erase(presentedRecords_.begin() + static_cast<std::ptrdiff_t>(row));
        report({Update::Kind::deleteRow, row});
        std::erase_if(selected->records,
                      [&](const RecordPtr& kept) { return kept->index == record->index; });
        return;
    }
}

// The row.

std::shared_ptr<RecordListItemCell> RecordListItemCell::make(std::string reuseIdentifier) {
    auto cell = std::make_shared<RecordListItemCell>(std::move(reuseIdentifier));
    if (cell->checkbox_) {
        std::weak_ptr<RecordListItemCell> weak = cell;
        cell->checkbox_->addGestureRecognizer(
            std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer& tap) {
                if (tap.state() != UIGestureRecognizerState::ended)
                    return;
                if (auto held = weak.lock())
                    held->toggleSelection();
            }));
    }
    return cell;
}

RecordListItemCell::RecordListItemCell(std::string reuseIdentifier)
    : UITableViewCell(Style::defaultStyle, reuseIdentifier) {
    if (reuseIdentifier == "multiSelectRecordListItemCell")
        checkbox_ = CheckboxView::make(false);
    else if (reuseIdentifier == "singleSelectRecordListItemCell")
        checkbox_ = CheckboxView::make(true);
    setBackgroundColor(UIColor::clearColor());
}

void RecordListItemCell::setRecord(std::shared_ptr<RecordList::Record> record) {
    if (record_ && record_->selectionDelegate.lock().get() == this)
        record_->selectionDelegate.reset();
    record_ = std::move(record);
    if (!record_)
        return;
    showRecord();
    record_->selectionDelegate = std::static_pointer_cast<RecordListItemCell>(shared_from_this());
}

void RecordListItemCell::showRecord() {
    const auto& content = contentView();
    if (auto fields = fieldsView_.lock()) {
        fields->update(record_->model.label, record_->model.fields);
    } else {
        const std::weak_ptr<LayoutUpdateDelegate> self =
            std::static_pointer_cast<RecordListItemCell>(shared_from_this());
        auto made = FieldValueListView::make(self);
        made->setHeading(record_->model.label);
        made->setFieldViews(addFieldRows(*made, record_->model.fields, self));
        std::optional<Constraint> top;
        if (checkbox_) {
            ::addSubview(*content, checkbox_, 28, 28,
                         {Constraint::equal(NSLayoutAttribute::top, 16),
                          Constraint::equal(NSLayoutAttribute::leading, 16)});
            top = Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*checkbox_, NSLayoutAttribute::bottom), 8);
        } else {
            top = Constraint::equal(NSLayoutAttribute::top, 8);
        }
        ::addSubview(*content, made, {}, {},
                     {*top, Constraint::equal(NSLayoutAttribute::leading, 16),
                      Constraint::equal(NSLayoutAttribute::trailing, -16),
                      Constraint::equal(NSLayoutAttribute::bottom, -16)});
        fieldsView_ = made;
    }
    if (checkbox_)
        showState(record_->isSelected());
    content->layoutIfNeeded();
}

void RecordListItemCell::showState(bool selected) {
    checkbox_->setSelected(selected);
    checkbox_->updateAppearance();
}

void RecordListItemCell::recordSelectionDidChange(const RecordList::Record& record) {
    if (checkbox_)
        showState(record.isSelected());
}

void RecordListItemCell::toggleSelection() {
    if (!record_)
        return;
    if (reuseIdentifier() == "singleSelectRecordListItemCell" && record_->isSelected())
        return;
    record_->setSelected(!record_->isSelected());
    if (auto delegate = delegate_.lock())
        delegate->recordListItemCellDidToggle(*this);
}

void RecordListItemCell::performLayoutUpdate(const std::function<void()>& changes) {
    changes();
    if (auto table = std::dynamic_pointer_cast<UITableView>(superview()))
        table->setNeedsLayout();
}

// The list view.

std::shared_ptr<RecordListView> RecordListView::make() {
    return make(std::make_shared<RecordListModel>(RecordListSetup{}), KeyboardHandler::make());
}

std::shared_ptr<RecordListView> RecordListView::make(
    std::shared_ptr<RecordListModel> model, const std::shared_ptr<KeyboardHandler>& keyboard) {
    auto view = std::make_shared<RecordListView>();
    view->model_ = std::move(model);
    // The platform's bar, which the search screens' skin leaves alone: only the search theme
    // styles it.
    view->searchBar_ = UISearchBar::make();
    view->countersLabel_ = std::make_shared<UILabel>();
    view->tableView_ = UITableView::make();
    auto& table = *view->tableView_;
    table.registerCell(
        [](const std::string& identifier) -> std::shared_ptr<UITableViewCell> {
            return RecordListItemCell::make(identifier);
        },
        view->model_->cellReuseIdentifier());
    table.setDelegate(std::static_pointer_cast<UITableViewDelegate>(view));
    table.setDataSource(std::static_pointer_cast<UITableViewDataSource>(view));
    table.setTableFooterView(UIView::make());
    table.setSeparatorInset({});
    table.setBackgroundColor(UIColor::clearColor());
    const auto theme = MobileTheme::current();

    // The bar's own height, as the platform's search bar has it.
    ::addSubview(*view, view->searchBar_, {}, 56,
                 {Constraint::equal(NSLayoutAttribute::top),
                  Constraint::equal(NSLayoutAttribute::leading, 8),
                  Constraint::equal(NSLayoutAttribute::trailing, -8)});
    view->countersLabel_->setTextColor(theme->recordList.fieldLabelColor);
    view->countersLabel_->setFont(theme->recordList.fieldLabelFont);
    ::addSubview(*view, view->countersLabel_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*view->searchBar_, NSLayoutAttribute::bottom), 16),
                  Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16)});
    auto separator = UIView::make();
    separator->setBackgroundColor(theme->lists.separatorColor);
    table.setSeparatorColor(theme->lists.separatorColor);
    ::addSubview(*view, separator, {}, 1 / UIScreen::mainScreenScale(),
                 {Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*view->countersLabel_, NSLayoutAttribute::bottom), 8),
                  Constraint::equal(NSLayoutAttribute::leading),
                  Constraint::equal(NSLayoutAttribute::trailing)});
    ::addSubview(
        *view, view->tableView_, {}, {},
        {Constraint::equal(NSLayoutAttribute::top, anchorOf(*separator, NSLayoutAttribute::bottom)),
         Constraint::equal(NSLayoutAttribute::leading),
         Constraint::equal(NSLayoutAttribute::trailing),
         Constraint::equal(NSLayoutAttribute::bottom)});

    applySearchTheme(*view->searchBar_);
    std::string title = asciiLowercase(view->model_->title());
    view->searchBar_->searchTextField()->setAttributedPlaceholder(NSAttributedString(
        VKTLocalizedFormat("Search %@", {title}),
        {{NSForegroundColorAttributeName, theme->search.input.placeholderColor}}));
    std::weak_ptr<RecordListView> weak = view;
    auto field = view->searchBar_->searchTextField();
    field->addTarget(weak, "textDidChange", UIControlEvent::editingChanged,
                     [weak](UIControl& control) {
                         if (auto held = weak.lock())
                             held->searchTextChanged(static_cast<UITextField&>(control).text());
                     });
    field->addTarget(weak, "searchButtonClicked", UIControlEvent::editingDidEndOnExit,
                     [weak](UIControl&) {
                         if (auto held = weak.lock())
                             held->searchButtonClicked();
                     });
    view->model_->modelDidChange = [weak](const RecordListModel::Update& update) {
        if (auto held = weak.lock())
            held->handle(update);
    };
    keyboard->heightChangeListeners().push_back([weak](CGFloat height) {
        if (auto held = weak.lock())
            held->keyboardHeightChanged(height);
    });
    view->updateCounters();
    return view;
}

void RecordListView::handle(const RecordListModel::Update& update) {
    using Kind = RecordListModel::Update::Kind;
    if (update.kind == Kind::list)
        tableView_->reloadData();
    else if (update.kind == Kind::deleteRow)
        tableView_->deleteRows({{0, update.row}}, UITableView::RowAnimation::automatic);
    updateEmptyView();
    updateCounters();
}

void RecordListView::updateCounters() {
    const auto& presented = model_->presentedRecords();
    if (model_->mode() == RecordList::Mode::readOnly) {
        countersLabel_->setText(recordListCountersText(presented.size(), 0, true));
        return;
    }
    std::size_t selected = 0;
    for (const auto& record : presented)
        selected += record->isSelected() ? 1 : 0;
    std::size_t results = presented.size();
    if (const auto* list = std::get_if<RecordListModel::Selected>(&model_->list());
        list && model_->searchText().empty())
        results = list->allCount;
    countersLabel_->setText(recordListCountersText(results, selected, false));
}

void RecordListView::updateEmptyView() {
    if (tableView_->superview().get() != this)
        return;
    if (emptyListView_) {
        emptyListView_->removeFromSuperview();
        emptyListView_.reset();
        emptyListBottom_.reset();
    }
    if (!model_->presentedRecords().empty())
        return;
    emptyListView_ = EmptyListControllerView::withEmptyStateImage(
        searchBar_->searchTextField()->text().empty() ? EmptyListControllerView::Kind::noItems
                                                      : EmptyListControllerView::Kind::noResults);
    emptyListBottom_ = emptyListView_->bottomAnchor().constraintEqualTo(
        tableView_->bottomAnchor(), -tableView_->contentInset().bottom);
    ::addSubview(
        *this, emptyListView_, {}, {},
        {Constraint::equal(NSLayoutAttribute::top, anchorOf(*tableView_, NSLayoutAttribute::top)),
         Constraint::equal(NSLayoutAttribute::leading),
         Constraint::equal(NSLayoutAttribute::trailing)},
        {emptyListBottom_});
    layoutIfNeeded();
}

void RecordListView::keyboardHeightChanged(CGFloat height) {
    const CGFloat inset = height > 0 ? height - safeAreaInsets().bottom : height;
    if (emptyListBottom_)
        emptyListBottom_->setConstant(-inset);
    auto insets = tableView_->contentInset();
    insets.bottom = inset;
    tableView_->setContentInset(insets);
    tableView_->setScrollIndicatorInsets(insets);
    layoutIfNeeded();
}

void RecordListView::searchTextChanged(const std::string& text) {
    if (text != model_->searchText())
        model_->setSearchText(text);
}

void RecordListView::searchButtonClicked() {
    endEditing(true);
}

void RecordListView::cancelButtonClicked() {
    searchBar_->searchTextField()->setText("");
    if (!model_->searchText().empty())
        model_->setSearchText("");
    endEditing(true);
}

std::size_t RecordListView::numberOfRows(UITableView&) {
    return model_->presentedRecords().size();
}

std::shared_ptr<UITableViewCell> RecordListView::cellForRow(UITableView& tableView,
                                                            std::size_t row) {
    auto cell = std::dynamic_pointer_cast<RecordListItemCell>(
        tableView.dequeueReusableCell(model_->cellReuseIdentifier()));
    veltra::precondition(cell != nullptr, "Can not dequeue reusable cell in RecordListItemCell");
    cell->setRecord(model_->presentedRecords()[row]);
    if (model_->mode() != RecordList::Mode::readOnly)
        cell->setDelegate(model_);
    return cell;
}

// The filters pane.

std::shared_ptr<RecordListFiltersView> RecordListFiltersView::make(
    RecordList::FiltersConfig config, const std::shared_ptr<KeyboardHandler>& keyboard) {
    auto view = std::make_shared<RecordListFiltersView>();
    view->config_ = std::move(config);
    view->scrollView_ = std::make_shared<UIScrollView>();
    view->setBackgroundColor(MobileTheme::current()->caseReview.cardBackgroundColor);
    auto content = UIView::make();
    auto stack = std::make_shared<UIStackView>();
    stack->setAxis(UILayoutConstraintAxis::vertical);
    for (const auto& cell : view->config_.cells)
        stack->addArrangedSubview(cell);
    auto buttons = UIView::make();
    auto clear = std::make_shared<DrawerActionButton::Secondary>();
    clear->setTitle(VKTLocalizedString("Clear"));
    auto search = std::make_shared<DrawerActionButton::Primary>();
    search->setTitle(VKTLocalizedString("Search"));
    view->clearButton_ = clear;
    view->searchButton_ = search;
    std::weak_ptr<RecordListFiltersView> weak = view;
    clear->addTarget(weak, "clearFilters", UIControlEvent::touchUpInside, [weak](UIControl&) {
        if (auto held = weak.lock(); held && held->config_.clearFilters)
            held->config_.clearFilters();
    });
    search->addTarget(weak, "applyFilters", UIControlEvent::touchUpInside, [weak](UIControl&) {
        if (auto held = weak.lock(); held && held->config_.applyFilters)
            held->config_.applyFilters();
    });
    ::addSubview(
        *buttons, clear, {}, 44,
        {Constraint::equal(NSLayoutAttribute::top), Constraint::equal(NSLayoutAttribute::bottom),
         Constraint::equal(NSLayoutAttribute::leading, 16)});
    ::addSubview(
        *buttons, search, {}, 44,
        {Constraint::equal(NSLayoutAttribute::top), Constraint::equal(NSLayoutAttribute::bottom),
         Constraint::equal(NSLayoutAttribute::trailing, -16)});
    ::addSubview(
        *content, stack, {}, {},
        {Constraint::equal(NSLayoutAttribute::top), Constraint::equal(NSLayoutAttribute::leading),
         Constraint::equal(NSLayoutAttribute::trailing)});
    ::addSubview(
        *content, buttons, {}, {},
        {Constraint::equal(NSLayoutAttribute::top, anchorOf(*stack, NSLayoutAttribute::bottom), 8),
         Constraint::equal(NSLayoutAttribute::leading),
         Constraint::equal(NSLayoutAttribute::trailing),
         Constraint::equal(NSLayoutAttribute::bottom, -16)});
    ::addSubview(*view->scrollView_, content, {}, {}, Constraint::allEdges(),
                 {content->widthAnchor().constraintEqualTo(view->scrollView_->widthAnchor())});
    ::addSubview(*view, view->scrollView_, {}, {}, Constraint::allEdges());
    keyboard->heightChangeListeners().push_back([weak](CGFloat height) {
        if (auto held = weak.lock())
            held->obstructionChanged(height);
    });
    const auto center = NotificationCenter::defaultCenter();
    view->observations_.push_back(std::make_shared<ObservationToken>(center->addObserver(
        FormPickerBoard::willShowNotification, nullptr, [weak](const Notification& notification) {
            auto held = weak.lock();
            const auto found = notification.userInfo.find(FormViewController::pickerBoardHeightKey);
            if (!held || found == notification.userInfo.end())
                return;
            // A board height that is not a number changes nothing.
            if (const auto* height = std::any_cast<double>(&found->second))
                held->obstructionChanged(*height);
        })));
    view->observations_.push_back(std::make_shared<ObservationToken>(center->addObserver(
        FormPickerBoard::willHideNotification, nullptr, [weak](const Notification&) {
            if (auto held = weak.lock()) {
                held->scrollView_->setContentInset({});
                held->scrollView_->setScrollIndicatorInsets({});
            }
        })));
    return view;
}

RecordListFiltersView::~RecordListFiltersView() = default;

void RecordListFiltersView::obstructionChanged(CGFloat height) {
    const CGFloat adjusted = height > 0 ? height - safeAreaInsets().bottom : height;
    std::weak_ptr<RecordListFiltersView> weak =
        std::static_pointer_cast<RecordListFiltersView>(shared_from_this());
    UIView::animate(0.35, [weak, height, adjusted] {
        auto held = weak.lock();
        if (!held)
            return;
        auto insets = held->scrollView_->contentInset();
        insets.bottom = height;
        held->scrollView_->setContentInset(insets);
        auto indicators = insets;
        indicators.bottom = adjusted;
        held->scrollView_->setScrollIndicatorInsets(indicators);
    });
}

// The screen.

std::shared_ptr<RecordListController> RecordListController::make(RecordListSetup setup) {
    auto controller = std::make_shared<RecordListController>(std::move(setup));
    controller->subscribe();
    return controller;
}

RecordListController::RecordListController(RecordListSetup setup)
    : setup_(std::move(setup)), mode_(setup_.mode), keyboardHandler_(KeyboardHandler::make()) {
    recordsView_ =
        RecordListView::make(std::make_shared<RecordListModel>(setup_), keyboardHandler_);
    const bool withFilters = setup_.editConfig && setup_.editConfig->filters;
    std::vector<std::string> titles;
    if (withFilters)
        titles.push_back(VKTLocalizedString("Filters"));
    titles.push_back(VKTLocalizedString("All"));
    titles.push_back(VKTLocalizedString("Selected"));
    sectionSegment_ = UISegmentedControl::make(std::move(titles));
    setTitle(setup_.title);
    if (withFilters)
        filtersView_ = RecordListFiltersView::make(*setup_.editConfig->filters, keyboardHandler_);
}

std::vector<std::shared_ptr<RecordList::Record>> makeRecordListRecords(
    const RecordListSetup& setup, const RecordList::RecordModels& models) {
    std::vector<RecordPtr> records;
    for (std::size_t i = 0; i < models.size(); ++i)
        records.push_back(std::make_shared<RecordList::Record>(i, models[i]));
    if (setup.editConfig && setup.editConfig->getSelectedIndexes)
        for (std::size_t index : setup.editConfig->getSelectedIndexes())
            if (index < records.size())
                records[index]->setSelected(!records[index]->isSelected());
    return records;
}

void RecordListController::subscribe() {
    if (!filtersView_) {
        records_ = makeRecordListRecords(setup_, setup_.records);
        return;
    }
    std::weak_ptr<RecordListController> weak =
        std::static_pointer_cast<RecordListController>(shared_from_this());
    const auto& filters = *setup_.editConfig->filters;
    if (filters.loadingChangedSource)
        filters.loadingChangedSource->subscribeForPropertyChange([weak](const bool& loading) {
            if (auto held = weak.lock())
                held->loadingChanged(loading);
        });
    if (filters.allChangedSource)
        filters.allChangedSource->subscribeForPropertyChange(
            [weak](const RecordList::RecordModels& records) {
                if (auto held = weak.lock())
                    held->recordsChanged(records);
            });
}

void RecordListController::viewDidLoad() {
    auto root = view();
    root->setBackgroundColor(MobileTheme::current()->drawer.backgroundColor);
    const auto& guide = root->safeAreaLayoutGuide();
    std::shared_ptr<NSLayoutConstraint> top;
    if (mode_ != RecordList::Mode::readOnly) {
        std::weak_ptr<RecordListController> weak =
            std::static_pointer_cast<RecordListController>(shared_from_this());
        sectionSegment_->addTarget(weak, "sectionSegmentChanged", UIControlEvent::valueChanged,
                                   [weak](UIControl&) {
                                       if (auto held = weak.lock())
                                           held->sectionSegmentChanged();
                                   });
        sectionSegment_->setSelectedSegmentIndex(0);
        sectionSegment_->sendActions(UIControlEvent::valueChanged);
        ::addSubview(*root, sectionSegment_, {}, 28,
                     {Constraint::equal(NSLayoutAttribute::leading, 16),
                      Constraint::equal(NSLayoutAttribute::trailing, -16)},
                     {sectionSegment_->topAnchor().constraintEqualTo(guide.topAnchor(), 8)});
        top = recordsView_->topAnchor().constraintEqualTo(sectionSegment_->bottomAnchor(), 16);
    } else {
        recordsView_->model()->setList(RecordListModel::All{records_});
        top = recordsView_->topAnchor().constraintEqualTo(guide.topAnchor(), 8);
    }
    const std::vector<Constraint> sides = {Constraint::equal(NSLayoutAttribute::leading),
                                           Constraint::equal(NSLayoutAttribute::trailing),
                                           Constraint::equal(NSLayoutAttribute::bottom)};
    ::addSubview(*root, recordsView_, {}, {}, sides, {top});
    if (filtersView_)
        ::addSubview(*root, filtersView_, {}, {}, sides,
                     {filtersView_->topAnchor().constraintEqualTo(recordsView_->topAnchor())});
}

void RecordListController::sectionSegmentChanged() {
    const auto index = sectionSegment_->selectedSegmentIndex();
    if (!index)
        return;
    const auto section = static_cast<Section>(*index + (filtersView_ ? 0 : 1));
    switch (section) {
        case Section::filters:
            setFiltersHidden(false);
            break;
        case Section::allRecords:
            setFiltersHidden(true);
            recordsView_->model()->setList(RecordListModel::All{records_});
            break;
        case Section::selectedRecords: {
            setFiltersHidden(true);
            RecordListModel::Selected selected{{}, records_.size()};
            for (const auto& record : records_)
                if (record->isSelected())
                    selected.records.push_back(record);
            recordsView_->model()->setList(std::move(selected));
            break;
        }
    }
}

void RecordListController::endEditing() {
    if (auto board = FormPickerBoard::current())
        board->hide();
    if (isViewLoaded())
        view()->endEditing(false);
}

void RecordListController::setFiltersHidden(bool hidden) {
    if (filtersView_ && filtersView_->isHidden() == hidden)
        return;
    endEditing();
    if (filtersView_)
        filtersView_->setHidden(hidden);
}

void RecordListController::loadingChanged(bool loading) {
    if (spinner_)
        spinner_->removeFromSuperview();
    if (!loading) {
        spinner_.reset();
        return;
    }
    records_.clear();
    spinner_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorView::Style::large);
    spinner_->startAnimating();
    ::addSubview(*view(), spinner_, {}, {}, Constraint::allEdges());
    afterLoading_ = true;
}

void RecordListController::recordsChanged(const RecordList::RecordModels& records) {
    records_ = makeRecordListRecords(setup_, records);
    if (afterLoading_)
        afterLoading_ = false;
    sectionSegment_->setSelectedSegmentIndex(1);
    sectionSegment_->sendActions(UIControlEvent::valueChanged);
}

void RecordListController::drawerWillPopChild(DrawerViewController&) {
    endEditing();
}
void RecordListController::drawerStateWillChange(DrawerViewController&, State, State) {
    endEditing();
}
void RecordListController::drawerDidTapHeader(DrawerViewController&) {
    endEditing();
}
