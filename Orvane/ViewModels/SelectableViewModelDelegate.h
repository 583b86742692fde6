#pragma once
// The delegate of the selectable fields (drop-downs, auto-completes, radio buttons, user
// references): their options come from a data page, page by page and filtered on the server when
// it can, or from the options the view metadata listed, filtered here. It keeps the selected
// option in step with the value and repairs it from the data source, and filters typed text after
// a pause. At most one load runs; a newer one cancels it.
//
// A value the user chose stays while its options reload after a parameter change: it goes only
// when the data source answers without it, and stays when the reload fails.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Model/SerializablePage.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "Orvane/ViewModels/DelegateJobs.h"

namespace orvane::view {

class SelectableViewModelDelegate final
    : public WidgetViewModelDelegate,
      public std::enable_shared_from_this<SelectableViewModelDelegate> {
  public:
    static constexpr const char* kTag = "SelectableViewModelDelegate";

    bool canHandle(const Intent& intent) const override;
    Task<void> handle(std::shared_ptr<WidgetViewModel> viewModel, IntentPtr intent,
                      StateUpdate update) override;

  private:
    using Self = std::shared_ptr<SelectableViewModelDelegate>;
    using Model = std::shared_ptr<WidgetViewModel>;

    // The work of one load job, started by start().
    struct OptionsLoad {
        bool debounce = false;
        std::optional<std::vector<PageRef>> initialContent;
        std::string filter;
        // The page is 1 when the widget pages, read when the job runs.
        bool firstPage = false;
        std::optional<std::int32_t> page;
        bool append = false;
    };

    static Task<void> show(Model viewModel, Self self, bool dueToVisibilityChange,
                           StateUpdate update);
    static Task<void> paramChange(Model viewModel, Self self, StateUpdate update);
    static Task<void> refreshFromPage(Model viewModel, Self self, StateUpdate update);
    static Task<void> valueDidChange(Model viewModel, Self self, StateUpdate update);
    static Task<void> filter(Model viewModel, Self self, std::string text, StateUpdate update);
    static Task<void> loadMore(Model viewModel, Self self, StateUpdate update);
    // Options, then the selected option, from the data source; from the local options without one.
    static Task<void> reload(Model viewModel, Self self,
                             std::optional<std::vector<PageRef>> initialContent, std::string filter,
                             std::string value, bool notifyHost, StateUpdate update);

    // The data view's metadata; a failure ends the loading shown before it reaches the screen.
    static Task<FetchMetadata::Result> metadataOf(Model viewModel,
                                                  widgets::DataSourceDefinition definition,
                                                  StateUpdate update);
    // Starts a load job in place of the running one; its failure is shown on the field.
    void start(const Model& viewModel, Task<void> body, const StateUpdate& update);
    static Task<void> guarded(Model viewModel, Task<void> body, StateUpdate update);
    static Task<void> loadOptions(Model viewModel, FetchMetadata::Result metadata, OptionsLoad load,
                                  StateUpdate update);
    static Task<void> selectRemotely(Model viewModel, FetchMetadata::Result metadata,
                                     std::optional<std::string> value, bool notifyHost,
                                     StateUpdate update);
    static void selectLocally(WidgetViewModel& viewModel, const std::string& value,
                              const StateUpdate& update);
    static void filterLocally(WidgetViewModel& viewModel, const std::string& text,
                              const StateUpdate& update);
    static void setOptions(WidgetViewModel& viewModel, const std::string& value,
                           std::vector<SelectableOption> offered, std::vector<SelectableOption> all,
                           const std::string& filter, std::optional<std::int32_t> page,
                           bool moreAvailable, const StateUpdate& update);

    LatestJob job_;
    bool useInitialContent_ = true;
};

}  // namespace orvane::view
