#pragma once
// The registry of the engine's use cases, one per operation, in four groups by their callers:
// building and keeping the widget tree of a screen (widgetHost), serving single widgets (widget),
// shared by screens and widgets (common), and the form (form). Each member is created on its
// first read, under its own lock, and shared by the whole application from then on. Three
// members choose the cloud or the platform variant from the Injector's server mode.

#include <functional>
#include <memory>

#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/Application/Injection/LazyMember.h"

// Each group's use cases: interface, member, and how the factory is called (WITH_INJECTOR,
// WITHOUT_INJECTOR, or BY_MODE: a cloud and a platform variant).
#define ORVANE_WIDGET_HOST_USE_CASES(X)                                    \
    X(BuildAssignmentFormHeader, buildAssignmentFormHeader, WITH_INJECTOR) \
    X(BuildCaseFormHeader, buildCaseFormHeader, WITH_INJECTOR)             \
    X(BuildCaseHeader, buildCaseHeader, WITH_INJECTOR)                     \
    X(BuildEmptyHeader, buildEmptyHeader, WITH_INJECTOR)                   \
    X(BuildRootWidget, buildRootWidget, WITH_INJECTOR)                     \
    X(ProcessExpression, processExpression, WITH_INJECTOR)                 \
    X(ReconcileWidgets, reconcileWidgets, WITH_INJECTOR)
#define ORVANE_WIDGET_USE_CASES(X)                                                               \
    X(DownloadAttachment, downloadAttachment, WITH_INJECTOR)                                     \
    X(FetchCaseView, fetchCaseView, WITH_INJECTOR)                                               \
    X(FetchDatapage, fetchDatapage, WITH_INJECTOR)                                               \
    X(FetchDeferLoad, fetchDeferLoad, WITHOUT_INJECTOR)                                          \
    X(FetchFilteredDatapage, fetchFilteredDatapage, WITH_INJECTOR)                               \
    X(FetchFollowedIds, fetchFollowedIds, WITH_INJECTOR)                                         \
    X(FetchMetadata, fetchMetadata, WITH_INJECTOR)                                               \
    X(FetchOperatorDetails, fetchOperatorDetails, BY_MODE)                                       \
    X(FetchSingleItemDatapage, fetchSingleItemDatapage, WITH_INJECTOR)                           \
    X(MultiRecordCreateRecord, multiRecordCreateRecord, WITH_INJECTOR)                           \
    X(ParseInitialSimpleTableSelectRecords, parseInitialSimpleTableSelectRecords, WITH_INJECTOR) \
    X(ParseListItems, parseListItems, WITH_INJECTOR)                                             \
    X(ParseRecords, parseRecords, WITH_INJECTOR)                                                 \
    X(ParseSelectableOption, parseSelectableOption, WITH_INJECTOR)                               \
    X(RefreshFromPage, refreshFromPage, WITH_INJECTOR)                                           \
    X(SearchResult, searchResult, WITH_INJECTOR)                                                 \
    X(UploadAttachment, uploadAttachment, WITH_INJECTOR)
#define ORVANE_COMMON_USE_CASES(X)                           \
    X(BuildSearch, buildSearch, WITH_INJECTOR)               \
    X(BuildWidget, buildWidget, WITH_INJECTOR)               \
    X(FetchCase, fetchCase, BY_MODE)                         \
    X(FetchPage, fetchPage, WITH_INJECTOR)                   \
    X(ParseWidget, parseWidget, WITH_INJECTOR)               \
    X(ResolveEnvProperty, resolveEnvProperty, WITH_INJECTOR) \
    X(ToggleFollow, toggleFollow, BY_MODE)                   \
    X(ValidateWidgets, validateWidgets, WITHOUT_INJECTOR)
#define ORVANE_FORM_USE_CASES(X) X(Refresh, refresh, WITH_INJECTOR)

#define ORVANE_USE_CASES(X)         \
    ORVANE_WIDGET_HOST_USE_CASES(X) \
    ORVANE_WIDGET_USE_CASES(X)      \
    ORVANE_COMMON_USE_CASES(X)      \
    ORVANE_FORM_USE_CASES(X)

namespace orvane {

#define ORVANE_DECLARE_USE_CASE(Type, member, how) class Type;
ORVANE_USE_CASES(ORVANE_DECLARE_USE_CASE)
#undef ORVANE_DECLARE_USE_CASE

// The factories of the use cases, filled by the use-case library. A missing one fails when its
// member is first read.
struct UseCaseFactories {
#define ORVANE_FACTORY_WITH_INJECTOR(Type, member) \
    std::function<std::shared_ptr<Type>(Injector&)> member;
#define ORVANE_FACTORY_WITHOUT_INJECTOR(Type, member) std::function<std::shared_ptr<Type>()> member;
#define ORVANE_FACTORY_BY_MODE(Type, member)                         \
    std::function<std::shared_ptr<Type>(Injector&)> member##Skyramp; \
    std::function<std::shared_ptr<Type>(Injector&)> member##Aurivo;
#define ORVANE_USE_CASE_FACTORY(Type, member, how) ORVANE_FACTORY_##how(Type, member)
    ORVANE_USE_CASES(ORVANE_USE_CASE_FACTORY)
#undef ORVANE_USE_CASE_FACTORY
#undef ORVANE_FACTORY_BY_MODE
#undef ORVANE_FACTORY_WITHOUT_INJECTOR
#undef ORVANE_FACTORY_WITH_INJECTOR
};

#define ORVANE_USE_CASE_GETTER(Type, member, how) virtual std::shared_ptr<Type> member() const = 0;

class UseCases {
  public:
    class WidgetHost {
      public:
        virtual ~WidgetHost() = default;
        ORVANE_WIDGET_HOST_USE_CASES(ORVANE_USE_CASE_GETTER)
    };
    class Widget {
      public:
        virtual ~Widget() = default;
        ORVANE_WIDGET_USE_CASES(ORVANE_USE_CASE_GETTER)
    };
    class Common {
      public:
        virtual ~Common() = default;
        ORVANE_COMMON_USE_CASES(ORVANE_USE_CASE_GETTER)
    };
    class Form {
      public:
        virtual ~Form() = default;
        ORVANE_FORM_USE_CASES(ORVANE_USE_CASE_GETTER)
    };

    virtual ~UseCases() = default;
    virtual const WidgetHost& widgetHost() const = 0;
    virtual const Widget& widget() const = 0;
    virtual const Common& common() const = 0;
    virtual const Form& form() const = 0;
};

#undef ORVANE_USE_CASE_GETTER

// The registry's one implementation: four group objects made with it, and no use case before its
// first read.
class UseCasesImpl final : public UseCases {
  public:
    UseCasesImpl(Injector& injector, std::shared_ptr<const UseCaseFactories> factories);

    const WidgetHost& widgetHost() const override { return *widgetHost_; }
    const Widget& widget() const override { return *widget_; }
    const Common& common() const override { return *common_; }
    const Form& form() const override { return *form_; }

  private:
    std::unique_ptr<WidgetHost> widgetHost_;
    std::unique_ptr<Widget> widget_;
    std::unique_ptr<Common> common_;
    std::unique_ptr<Form> form_;
};

}  // namespace orvane
