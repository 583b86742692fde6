#pragma once
// Record lists: a field's list of records (rows of read-only field values) that the user looks at
// and picks from. The full list is a searchable table with a counters line, rows with a check box
// in the selection modes, and an empty-state view; its model forwards each toggle to the list's
// owner and applies the rule of the mode (single selection clears the other selected record; a
// record unticked while only the selected ones are shown leaves that list). The screen shows the
// list in the drawer with a segment for its sections (promoted filters, all, selected). Main
// thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"

class CheckboxView;
class EmptyListControllerView;
class FieldValueListView;
class FormCell;
class KeyboardHandler;
class NSLayoutConstraint;
class UISearchBar;
class UIActivityIndicatorView;
class UIScrollView;
class UISegmentedControl;

class RecordListSelectionDelegate {
  public:
    virtual ~RecordListSelectionDelegate() = default;
    virtual void recordSelectionDidChange(const struct RecordListRecord& record) = 0;
};

// A record as the full list holds it; compared by identity and by index.
struct RecordListRecord {
    RecordListRecord(std::size_t index, FieldValueListItemModel::Record model)
        : index(index), model(std::move(model)) {}
    const std::size_t index;
    const FieldValueListItemModel::Record model;
    bool isSelected() const { return isSelected_; }
    // Tells the selection delegate after every assignment.
    void setSelected(bool selected);
    std::weak_ptr<RecordListSelectionDelegate> selectionDelegate;

  private:
    bool isSelected_ = false;
};

struct RecordList {
    enum class Mode { readOnly, multiSelect, singleSelect };
    using Record = RecordListRecord;
    using RecordModels = std::vector<FieldValueListItemModel::Record>;

    struct FiltersConfig {
        std::vector<std::shared_ptr<FormCell>> cells;
        std::shared_ptr<PropertyChangedSource<bool>> loadingChangedSource;
        std::shared_ptr<PropertyChangedSource<RecordModels>> allChangedSource;
        std::function<void()> applyFilters;
        std::function<void()> clearFilters;
    };
    struct EditConfig {
        std::function<std::vector<std::size_t>()> getSelectedIndexes;
        std::function<void(std::size_t)> toggleSelection;
        std::optional<FiltersConfig> filters;
    };

    static const char* rawValue(Mode mode);
    // No mode for any other text.
    static std::optional<Mode> mode(std::string_view rawValue);
};

// "%i result(s)" or "%i result(s) (%i selected)", localised.
std::string recordListCountersText(std::size_t results, std::size_t selected, bool resultsOnly);

struct RecordListSetup {
    RecordList::Mode mode = RecordList::Mode::readOnly;
    std::string title;
    RecordList::RecordModels records;
    std::optional<RecordList::EditConfig> editConfig;
};

// The records of the setup's kind for `models`, those at the edit configuration's selected
// indexes ticked.
std::vector<std::shared_ptr<RecordList::Record>> makeRecordListRecords(
    const RecordListSetup& setup, const RecordList::RecordModels& models);
// One field row per field, each following its visibility; the rows made, in order.
std::vector<std::shared_ptr<class FieldView>> addFieldRows(
    FieldValueListView& list, const std::vector<FieldViewField>& fields,
    const std::weak_ptr<LayoutUpdateDelegate>& layoutDelegate);

class RecordListItemCell;
class RecordListItemCellDelegate {
  public:
    virtual ~RecordListItemCellDelegate() = default;
    virtual void recordListItemCellDidToggle(RecordListItemCell& cell) = 0;
};

class RecordListModel : public RecordListItemCellDelegate {
  public:
    using RecordPtr = std::shared_ptr<RecordList::Record>;
    struct All {
        std::vector<RecordPtr> records;
    };
    struct Selected {
        std::vector<RecordPtr> records;
        std::size_t allCount = 0;
    };
    using List = std::variant<All, Selected>;
    struct Update {
        enum class Kind { deleteRow, list, counters };
        Kind kind;
        std::size_t row = 0;
    };

    explicit RecordListModel(const RecordListSetup& setup);

    RecordList::Mode mode() const { return mode_; }
    const std::string& title() const { return title_; }
    const List& list() const { return list_; }
    void setList(List list);
    const std::string& searchText() const { return searchText_; }
    void setSearchText(std::string text);
    const std::vector<RecordPtr>& presentedRecords() const { return presentedRecords_; }
    const std::string& cellReuseIdentifier() const { return cellReuseIdentifier_; }
    std::function<void(const Update&)> modelDidChange;

    void recordListItemCellDidToggle(RecordListItemCell& cell) override;
    // Whether one of the record's searched field texts holds `text`, ignoring case.
    static bool matches(const RecordList::Record& record, const std::string& text);

  private:
    void updatePresentedRecords();
    void report(Update update);
    const std::vector<RecordPtr>& listRecords() const;

    RecordList::Mode mode_;
    std::string title_;
    std::function<void(std::size_t)> toggleSelection_;
    List list_;
    std::string searchText_;
    std::vector<RecordPtr> presentedRecords_;
    std::string cellReuseIdentifier_;
};

class RecordListItemCell : public UITableViewCell,
                           public LayoutUpdateDelegate,
                           public RecordListSelectionDelegate {
  public:
    static std::shared_ptr<RecordListItemCell> make(std::string reuseIdentifier);
    explicit RecordListItemCell(std::string reuseIdentifier);
    std::string kind() const override { return "RecordListItemCell"; }

    const std::shared_ptr<CheckboxView>& checkbox() const { return checkbox_; }
    std::shared_ptr<FieldValueListView> fieldsView() const { return fieldsView_.lock(); }
    const std::shared_ptr<RecordList::Record>& record() const { return record_; }
    void setRecord(std::shared_ptr<RecordList::Record> record);
    void setDelegate(std::weak_ptr<RecordListItemCellDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // The check box's tap.
    void toggleSelection();

    void performLayoutUpdate(const std::function<void()>& changes) override;
    void recordSelectionDidChange(const RecordList::Record& record) override;

  private:
    void showRecord();
    void showState(bool selected);

    std::weak_ptr<FieldValueListView> fieldsView_;
    std::shared_ptr<CheckboxView> checkbox_;
    std::shared_ptr<RecordList::Record> record_;
    std::weak_ptr<RecordListItemCellDelegate> delegate_;
};

class RecordListView : public UIView, public UITableViewDataSource, public UITableViewDelegate {
  public:
    static std::shared_ptr<RecordListView> make(std::shared_ptr<RecordListModel> model,
                                                const std::shared_ptr<KeyboardHandler>& keyboard);
    // A read-only list without records, for styling.
    static std::shared_ptr<RecordListView> make();
    std::string kind() const override { return "RecordListView"; }

    const std::shared_ptr<RecordListModel>& model() const { return model_; }
    const std::shared_ptr<UISearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<UILabel>& countersLabel() const { return countersLabel_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<EmptyListControllerView>& emptyListView() const { return emptyListView_; }

    // The search bar's events.
    void searchTextChanged(const std::string& text);
    void searchButtonClicked();
    void cancelButtonClicked();
    void keyboardHeightChanged(CGFloat height);

    std::size_t numberOfRows(UITableView& tableView) override;
    std::shared_ptr<UITableViewCell> cellForRow(UITableView& tableView, std::size_t row) override;
    // Rows as high as their records.
    CGFloat heightForRow(UITableView&, std::size_t) override {
        return UITableViewAutomaticDimension;
    }

  private:
    void handle(const RecordListModel::Update& update);
    void updateEmptyView();
    void updateCounters();

    std::shared_ptr<RecordListModel> model_;
    std::shared_ptr<UISearchBar> searchBar_;
    std::shared_ptr<UILabel> countersLabel_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<EmptyListControllerView> emptyListView_;
    std::shared_ptr<NSLayoutConstraint> emptyListBottom_;
};

// The promoted filter fields of a record list over Clear and Search, kept above the keyboard and
// the picker board.
class RecordListFiltersView : public UIView {
  public:
    static std::shared_ptr<RecordListFiltersView> make(
        RecordList::FiltersConfig config, const std::shared_ptr<KeyboardHandler>& keyboard);
    std::string kind() const override { return "RecordListFiltersView"; }
    ~RecordListFiltersView() override;

    const RecordList::FiltersConfig& config() const { return config_; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<UIButton>& clearButton() const { return clearButton_; }
    const std::shared_ptr<UIButton>& searchButton() const { return searchButton_; }
    // An obstruction of `height` over the pane's bottom.
    void obstructionChanged(CGFloat height);

  private:
    RecordList::FiltersConfig config_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UIButton> clearButton_;
    std::shared_ptr<UIButton> searchButton_;
    std::vector<std::shared_ptr<void>> observations_;
};

class RecordListController : public UIViewController, public DrawerChildControllerDelegate {
  public:
    static std::shared_ptr<RecordListController> make(RecordListSetup setup);
    explicit RecordListController(RecordListSetup setup);

    void viewDidLoad() override;
    void sectionSegmentChanged();

    RecordList::Mode mode() const { return mode_; }
    const std::vector<std::shared_ptr<RecordList::Record>>& records() const { return records_; }
    const std::shared_ptr<UISegmentedControl>& sectionSegment() const { return sectionSegment_; }
    const std::shared_ptr<RecordListFiltersView>& filtersView() const { return filtersView_; }
    const std::shared_ptr<RecordListView>& recordsView() const { return recordsView_; }
    const std::shared_ptr<UIActivityIndicatorView>& spinner() const { return spinner_; }

    void drawerWillPopChild(DrawerViewController& drawer) override;
    void drawerStateWillChange(DrawerViewController& drawer, State from, State to) override;
    void drawerDidTapHeader(DrawerViewController& drawer) override;

  private:
    enum class Section { filters, allRecords, selectedRecords };
    void subscribe();
    void loadingChanged(bool loading);
    void recordsChanged(const RecordList::RecordModels& records);
    void setFiltersHidden(bool hidden);
    void endEditing();

    RecordListSetup setup_;
    RecordList::Mode mode_;
    std::vector<std::shared_ptr<RecordList::Record>> records_;
    bool afterLoading_ = false;
    std::shared_ptr<UISegmentedControl> sectionSegment_;
    std::shared_ptr<RecordListFiltersView> filtersView_;
    std::shared_ptr<RecordListView> recordsView_;
    std::shared_ptr<KeyboardHandler> keyboardHandler_;
    std::shared_ptr<UIActivityIndicatorView> spinner_;
};
