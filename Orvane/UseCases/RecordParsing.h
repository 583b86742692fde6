#pragma once
// Rows of records as widgets: the rows of a record list (each record visited in its own page
// context and built), a new empty row of a multi-record list, the items of a list view, and the
// first rows of a table selection. And a deferred section's content, fetched and built with its
// nested sections, depth first.

#include <memory>

#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "Orvane/UseCases/WidgetBuilding.h"

namespace orvane {

class ParseRecordsImpl final : public ParseRecords {
  public:
    explicit ParseRecordsImpl(Injector& injector)
        : environment_(injector), useCases_(injector.inject<UseCases>()) {}
    Task<std::vector<BuildWidget::Result>> invoke(
        view::IdRef listId, view::RecordListSubState state, std::vector<PageRef> records,
        std::int32_t startIndex, std::string contextPath,
        std::optional<views::AnnotatedString> allowRowDelete,
        std::optional<views::AnnotatedString> allowRowEdit) const override;

  private:
    WidgetEnvironmentSource environment_;
    Injected<UseCases> useCases_;
};

class MultiRecordCreateRecordImpl final : public MultiRecordCreateRecord {
  public:
    explicit MultiRecordCreateRecordImpl(Injector& injector)
        : useCases_(injector.inject<UseCases>()) {}
    Task<BuildWidget::Result> invoke(
        std::shared_ptr<view::WidgetViewModel> viewModel) const override;
    // The page context of a list named `name` over `referenceList`: the name without the
    // reference and the "." before it.
    static std::string contextPathOf(const std::string& name, const std::string& referenceList);

  private:
    Injected<UseCases> useCases_;
};

// Each item has an id of its own; its content (the row) keeps the row's.
class ParseListItemsImpl final : public ParseListItems {
  public:
    explicit ParseListItemsImpl(Injector& injector)
        : injector_(injector.weak_from_this()), useCases_(injector.inject<UseCases>()) {}
    Task<std::vector<Result>> invoke(view::IdRef listId, view::RecordListSubState state,
                                     std::vector<SwipeAction> leftActions,
                                     std::vector<SwipeAction> rightActions,
                                     std::vector<PageRef> records) const override;
    // A swipe action named "follow" in any letter case.
    static bool isFollow(const SwipeAction& action);

  private:
    std::weak_ptr<Injector> injector_;
    Injected<UseCases> useCases_;
};

class ParseInitialSimpleTableSelectRecordsImpl final : public ParseInitialSimpleTableSelectRecords {
  public:
    explicit ParseInitialSimpleTableSelectRecordsImpl(Injector& injector)
        : useCases_(injector.inject<UseCases>()) {}
    Task<Result> invoke(std::shared_ptr<view::WidgetViewModel> viewModel,
                        std::vector<PageRef> records) const override;

  private:
    Injected<UseCases> useCases_;
};

class FetchDeferLoadImpl final : public FetchDeferLoad {
  public:
    static constexpr const char* kTag = "FetchDeferLoadImpl";
    Task<Result> invoke(std::shared_ptr<view::WidgetViewModel> viewModel) const override;
};

}  // namespace orvane
