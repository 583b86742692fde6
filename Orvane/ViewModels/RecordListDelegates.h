#pragma once
// The delegates of record lists, whose rows are small widget trees: the base loads the rows from
// the list's data page when the list is shown or a parameter changes; the multi-record list adds
// and removes rows and renames the fields of the rows that follow a removed one; the table
// selection toggles rows, applies and clears its promoted filters and restores the case's
// selection on its first load.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Orvane/Model/OrderedMap.h"
#include "Orvane/Model/SerializablePage.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "Orvane/ViewModels/DelegateJobs.h"

namespace orvane::view {

// `name` with the row index of the list `listName` replaced by `index`: the "[n]" that follows
// the list's own name, so that "Orders[3].Lines[0].Qty" of the list "Orders[3].Lines" at 1 becomes
// "Orders[3].Lines[1].Qty". When `name` does not begin with the list's name, the last "[n]" after
// a segment named as the list's last segment is the row index ("Lines" for "Orders[3].Lines");
// without a list name, the last "[n]" of `name`. A name without one stays as it is.
std::string withUpdatedRecordIndex(std::string_view name, std::string_view listName,
                                   std::int32_t index);

class RecordListViewModelDelegate
    : public WidgetViewModelDelegate,
      public std::enable_shared_from_this<RecordListViewModelDelegate> {
  public:
    bool canHandle(const Intent& intent) const override;
    Task<void> handle(std::shared_ptr<WidgetViewModel> viewModel, IntentPtr intent,
                      StateUpdate update) override;

  protected:
    using Rows = std::vector<BuildWidget::Result>;

    // Shows loading and starts a new load job in place of the running one: the rows of the data
    // page, with the filter fields' values unless `firstLoad`.
    void loadRecords(const std::shared_ptr<WidgetViewModel>& viewModel, bool firstLoad,
                     const StateUpdate& update);
    // Property name -> value of the filters a load sends.
    virtual OrderedMap<std::string, std::string> filterParams(WidgetViewModel& viewModel) const = 0;
    // The row widgets of `pages`, made the list's rows.
    virtual Task<Rows> parseRecords(std::shared_ptr<WidgetViewModel> viewModel, bool firstLoad,
                                    std::vector<PageRef> pages, StateUpdate update);
    virtual void setRecords(WidgetViewModel& viewModel, bool firstLoad, std::vector<WidgetPtr> rows,
                            const StateUpdate& update) = 0;

  private:
    static Task<void> load(std::shared_ptr<WidgetViewModel> viewModel,
                           std::shared_ptr<RecordListViewModelDelegate> self, bool firstLoad,
                           StateUpdate update);

    LatestJob job_;
};

class MultiRecordListViewModelDelegate final : public RecordListViewModelDelegate {
  public:
    bool canHandle(const Intent& intent) const override;
    Task<void> handle(std::shared_ptr<WidgetViewModel> viewModel, IntentPtr intent,
                      StateUpdate update) override;

  protected:
    OrderedMap<std::string, std::string> filterParams(WidgetViewModel&) const override {
        return {};
    }
    // The rows a load replaces are destroyed.
    void setRecords(WidgetViewModel& viewModel, bool firstLoad, std::vector<WidgetPtr> rows,
                    const StateUpdate& update) override;

  private:
    static Task<void> createRecord(std::shared_ptr<WidgetViewModel> viewModel,
                                   std::shared_ptr<MultiRecordListViewModelDelegate> self,
                                   StateUpdate update);
    void removeRecord(const std::shared_ptr<WidgetViewModel>& viewModel, const IdRef& id,
                      const StateUpdate& update);
};

class SimpleTableSelectViewModelDelegate final : public RecordListViewModelDelegate {
  public:
    bool canHandle(const Intent& intent) const override;
    Task<void> handle(std::shared_ptr<WidgetViewModel> viewModel, IntentPtr intent,
                      StateUpdate update) override;

  protected:
    OrderedMap<std::string, std::string> filterParams(WidgetViewModel& viewModel) const override;
    Task<Rows> parseRecords(std::shared_ptr<WidgetViewModel> viewModel, bool firstLoad,
                            std::vector<PageRef> pages, StateUpdate update) override;
    void setRecords(WidgetViewModel& viewModel, bool firstLoad, std::vector<WidgetPtr> rows,
                    const StateUpdate& update) override;

  private:
    // The promoted filters' field widgets, in order.
    static std::vector<std::shared_ptr<FieldWidget>> filters(const WidgetViewModel& viewModel);
    // There are filter fields and every one is blank.
    static bool missingFilter(const WidgetViewModel& viewModel);
    // The filter widgets, then `rows`; children left out are destroyed.
    static void updateRecords(WidgetViewModel& viewModel, std::vector<WidgetPtr> rows);
    static void clearFilters(WidgetViewModel& viewModel, const StateUpdate& update);
    static void toggle(WidgetViewModel& viewModel, const IdRef& id, const StateUpdate& update);

    // Set once rows have shown the case's own selection. A table behind promoted filters loads
    // first on a filtered search, which would otherwise show the case's records unselected.
    std::atomic<bool> caseSelectionShown_ = false;
};

}  // namespace orvane::view
