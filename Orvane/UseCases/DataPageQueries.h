#pragma once
// Data-view queries: the select list, the sort order and the filter of a data source's request,
// for a typed phrase, for field values and for one item; the filter's logic ("F0 OR F1") and its
// conditions, each with its value typed by the field's data type. And the two use cases that
// query with them: filtered pages of 50 rows, and a single-item lookup.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/Engine/Contract/ViewStateTypes.h"
#include "Orvane/UseCases/EngineUseCases.h"

namespace orvane {

namespace views {
class FieldElement;
}

using DataViewQuery = DataViewsRequest::Query;

enum class Comparator { CONTAINS, EQUALS };
// "CONTAINS", "EQ"
std::string_view rawValue(Comparator comparator);

// The data type of the first field with `name` as its id; text when none carries it.
view::DataType dataTypeFor(const std::vector<ZTDataViewsMetadataResponse::Field>& fields,
                           const std::string& name);
bool textProperty(view::DataType type);
bool fieldTextProperty(const FetchMetadata::Result& metadata, const std::string& name);
// Empty unless queryable: the definition's fields to select, else every metadata field.
std::vector<DataViewQuery::Select> selectPage(const widgets::DataSourceDefinition& definition,
                                              const FetchMetadata::Result& metadata);
// The names the metadata lists as fields; all of them when it lists none (local metadata).
std::vector<std::string> intersectIfNotEmpty(const FetchMetadata::Result& metadata,
                                             const OrderedSet<std::string>& names);
// "F0 OR F1 OR …"
std::string buildLogic(std::size_t count);
// One condition per entry: under "F<i>" with `orLogic`, else under the field name. Values are
// typed by the field's data type; a text that does not convert fails (NumberFormatException,
// IllegalArgumentException for a boolean), a blank field name with "Failed requirement.".
PageRef buildConditions(const FetchMetadata::Result& metadata,
                        const OrderedMap<std::string, std::string>& conditions,
                        Comparator comparator, bool orLogic, bool caseSensitive);
DataViewQuery::Filter filterPage(const FetchMetadata::Result& metadata,
                                 const OrderedMap<std::string, std::string>& conditions,
                                 Comparator comparator, bool orLogic = true,
                                 bool caseSensitive = false);
// The text-like columns a phrase is searched in, by property name.
std::vector<std::string> searchableFields(const std::vector<const views::FieldElement*>& columns);
// None when the data view cannot take the filter: the request then carries the default query.
std::optional<DataViewQuery::Filter> createFilterPage(
    const widgets::DataSourceDefinition& definition, const FetchMetadata::Result& metadata,
    const std::optional<std::string>& phrase,
    const std::vector<const views::FieldElement*>& columns);
std::optional<DataViewQuery::Filter> createFilterPage(
    const FetchMetadata::Result& metadata, const OrderedMap<std::string, std::string>& params);
std::optional<DataViewQuery> createQuery(const widgets::DataSourceDefinition& definition,
                                         const FetchMetadata::Result& metadata,
                                         const std::optional<FetchFilteredDatapage::Filter>& filter,
                                         const std::vector<const views::FieldElement*>& columns);

class FetchFilteredDatapageImpl final : public FetchFilteredDatapage {
  public:
    explicit FetchFilteredDatapageImpl(Injector& injector)
        : useCases_(injector.inject<UseCases>()), skyramp_(injector.skyramp()) {}
    Task<Result> invoke(WidgetPtr widget, widgets::DataSourceDefinition definition,
                        FetchMetadata::Result metadata, std::optional<Filter> filter,
                        std::optional<std::int32_t> page,
                        std::shared_ptr<const FetchDatapage::Cache> cache) const override;

  private:
    Injected<UseCases> useCases_;
    // The cloud mode searches the columns of the widget's record list.
    bool skyramp_;
};

class FetchSingleItemDatapageImpl final : public FetchSingleItemDatapage {
  public:
    explicit FetchSingleItemDatapageImpl(Injector& injector)
        : useCases_(injector.inject<UseCases>()) {}
    Task<FetchDatapage::Rows> invoke(
        WidgetPtr widget, widgets::DataSourceDefinition definition, FetchMetadata::Result metadata,
        std::string field, std::string value,
        std::shared_ptr<const FetchDatapage::Cache> cache) const override;

  private:
    Injected<UseCases> useCases_;
};

}  // namespace orvane
