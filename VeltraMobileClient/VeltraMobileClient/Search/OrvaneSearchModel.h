#pragma once
// The engine's case search as the native screen sees it: the widget's loading flag and results,
// mirrored as they change, the user's phrase sent to the widget once typing pauses, and the fixed
// filter choices the filters sheet offers with the engine values they stand for. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Engine/Contract/Export.h"
#include "Orvane/Runtime/Subscription.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/Dispatch.h"

// The choices of the filters sheet, as positions in the lists of `OrvaneSearch::filters()` and in
// the screen's case types.
struct OrvaneSearchSelections {
    std::vector<std::size_t> selectedStatuses;
    std::optional<std::size_t> selectedUpdateOn;
    std::optional<std::size_t> selectedTypeOfWork;
    std::vector<std::size_t> selectedCases;

    bool isEmpty() const {
        return selectedStatuses.empty() && !selectedUpdateOn && !selectedTypeOfWork &&
               selectedCases.empty();
    }
    bool operator==(const OrvaneSearchSelections&) const = default;
};

class OrvaneSearch {
  public:
    using Filters = OrvaneSearchViewStateFilters;
    struct Choices {
        struct Status {
            std::string title;
            Filters::Status filter;
        };
        struct UpdateOn {
            std::string title;
            Filters::UpdatedOn updateOn;
        };
        struct TypeOfWork {
            std::string title;
            Filters::TypeOfWork typeOfWork;
        };
        std::vector<Status> status;
        std::vector<UpdateOn> updateOn;
        std::vector<TypeOfWork> typeOfWork;
    };

    // Built once, with localised titles.
    static const Choices& filters();
    // The engine's filters for the sheet's choices: no period is "anytime", no type of work
    // "all". A position outside its list stops the process.
    static Filters engineFilters(
        const OrvaneSearchSelections& selections,
        const std::vector<OrvaneBootstrapConfigurationCaseType>& caseTypes);
};

class OrvaneSearchModel : public std::enable_shared_from_this<OrvaneSearchModel> {
  public:
    enum class Update { loading, results };
    using Result = OrvaneSearchViewStateResult;

    // Subscribes to the widget at once; the widget's first state is copied silently when no
    // listener is set yet.
    static std::shared_ptr<OrvaneSearchModel> make(std::shared_ptr<OrvaneSearchViewWidget> widget);
    explicit OrvaneSearchModel(std::shared_ptr<OrvaneSearchViewWidget> widget);
    ~OrvaneSearchModel();

    // The pause between the last phrase and its query.
    static constexpr double startDelay = 0.5;

    const std::shared_ptr<OrvaneSearchViewWidget>& searchWidget() const { return searchWidget_; }
    const std::vector<OrvaneBootstrapConfigurationCaseType>& caseTypeList() const {
        return caseTypeList_;
    }
    bool isLoading() const { return isLoading_; }
    const std::vector<Result>& results() const { return results_; }
    void setModelDidChange(std::function<void(Update)> handler) {
        modelDidChange_ = std::move(handler);
    }
    bool hasPendingQuery() const { return pendingQuery_ && !pendingQuery_->isCancelled(); }

    // Replaces the query waiting before it; an empty phrase sends nothing.
    void search(const std::string& phrase, const OrvaneSearchViewStateFilters& filters);
    // Empties the results and ends loading; a query already waiting still goes.
    void clear();

  private:
    void apply(const OrvaneSearchViewState& state);
    void notify(Update update) {
        if (modelDidChange_)
            modelDidChange_(update);
    }

    std::shared_ptr<DispatchWorkItem> pendingQuery_;
    std::vector<OrvaneBootstrapConfigurationCaseType> caseTypeList_;
    bool isLoading_ = false;
    std::vector<Result> results_;
    std::function<void(Update)> modelDidChange_;
    std::shared_ptr<OrvaneSearchViewWidget> searchWidget_;
    orvane::Subscription subscription_;
};
