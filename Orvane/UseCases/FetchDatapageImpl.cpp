#include "Orvane/UseCases/FetchDatapageImpl.h"

#include "Orvane/CaseClient/CaseApiErrors.h"
#include "Orvane/CaseClient/Repository.h"
#include "Orvane/Host/Logger.h"
#include "Orvane/Widgets/Model/WidgetQueries.h"
#include "Platform/Foundation/Overloaded.h"

namespace orvane {
namespace {

constexpr const char* kFetchDatapageTag = "FetchDatapage";

Task<FetchDatapage::Rows> executeRequest(std::shared_ptr<Storage> storage,
                                         FetchDatapage::InvocationParams params) {
    auto request = storage->data(params.dataPageName, params.parameters, std::move(params.query),
                                 std::move(params.paging));
    auto answer = co_await std::move(request);
    co_return checkSuccess(answer).value.data();
}

std::string parameterValue(const widgets::DataSourceParameter& parameter, const WidgetPtr& widget) {
    return std::visit(
        Overloaded{[](const widgets::StaticParameter& p) { return p.value; },
                   [&](const widgets::ReferencedParameter& p) {
                       std::shared_ptr<view::FieldWidget> field = view::firstFieldStateOrNull(
                           widget,
                           [&](const view::FieldState& state) { return state.name == p.path; });
                       if (!field)
                           return p.defaultValue;
                       view::WidgetStatePtr state = field->Widget::state();
                       return view::stateAs<view::FieldState>(state.get())->value;
                   }},
        parameter);
}

}  // namespace

PageRef dataPageParameters(const widgets::DataSourceDefinition& definition, const WidgetPtr& widget,
                           const std::vector<ZTDataViewsMetadataResponse::Parameter>& metadata) {
    try {
        SerializablePageBuilder page;
        for (const widgets::DataSourceParameter& parameter : definition.parameters) {
            const std::string& name =
                std::visit([](const auto& p) -> const std::string& { return p.name; }, parameter);
            std::string value = parameterValue(parameter, widget);
            if (value.empty()) {
                auto declared = std::find_if(metadata.begin(), metadata.end(),
                                             [&](const auto& m) { return m.name == name; });
                if (declared == metadata.end())
                    throw NoSuchElementException(
                        "Collection contains no element matching the predicate.");
                if (declared->required)
                    throw IllegalArgumentException("Required parameter missing");
            }
            page.scalar(name, std::move(value));
        }
        return page.build();
    } catch (const Throwable& failure) {
        Logger::companion().warn(kFetchDatapageTag, failure.message().value_or("null"),
                                 toFailure(std::current_exception()).exception);
        return nullptr;
    }
}

Task<FetchDatapage::Rows> FetchDatapageImpl::execute(InvocationParams params) const {
    return executeRequest(storage_.get(), std::move(params));
}

Task<FetchDatapage::Rows> FetchDatapageImpl::invoke(std::string dataPageName, PageRef parameters,
                                                    std::optional<DataViewsRequest::Query> query,
                                                    std::optional<DataViewsRequest::Paging> paging,
                                                    std::shared_ptr<const Cache> cache) const {
    InvocationParams params{std::move(dataPageName), std::move(parameters), std::move(query),
                            std::move(paging)};
    if (!cache)
        return execute(std::move(params));
    std::shared_ptr<Storage> storage = storage_.get();
    UniqueFunction<Task<Rows>()> loader = [storage, params] {
        return executeRequest(storage, params);
    };
    return cache->getOrLoad(std::move(params), std::move(loader));
}

Task<FetchDatapage::Rows> FetchDatapageImpl::invoke(
    WidgetPtr widget, widgets::DataSourceDefinition definition,
    std::vector<ZTDataViewsMetadataResponse::Parameter> metadataParameters,
    std::optional<DataViewsRequest::Query> query, std::optional<DataViewsRequest::Paging> paging,
    std::shared_ptr<const Cache> cache) const {
    PageRef page = dataPageParameters(definition, widget, metadataParameters);
    if (!page)
        return readyTask(Rows{});
    // An empty page is no parameter page: its key equals that of an invocation without one.
    if (page->isEmpty())
        page = nullptr;
    return invoke(definition.dataPageName, std::move(page), std::move(query), std::move(paging),
                  std::move(cache));
}

}  // namespace orvane
