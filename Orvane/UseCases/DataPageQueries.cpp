/*
 * Turns a data source, its metadata and a typed phrase or field values into a data-view query, and
 * runs it for a page of rows or a single item. createQuery picks one createFilterPage overload by
 * the kind of filter; where conditions are needed, filterPage pairs the logic string with the
 * condition page. A missing filter part means no query at all, so the select list and sort order
 * are dropped with it. The two invoke methods pass their arguments by value to the coroutines
 * fetchFiltered and fetchSingleItem, which build the query first and then await FetchDatapage.
 */
#include "Orvane/UseCases/DataPageQueries.h"

#include <algorithm>

#include "Orvane/Metadata/FieldElements.h"
#include "Orvane/Utils/TextUtils.h"
#include "Orvane/Widgets/Model/WidgetQueries.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/Overloaded.h"

namespace orvane {
namespace {

// The condition's value as the field's data type has it.
void writeTypedValue(SerializablePageBuilder& rhs, view::DataType type, const std::string& text) {
    switch (type) {
        case view::DataType::TRUE_FALSE:
            rhs.scalar("value", toBooleanStrict(text));
            return;
        case view::DataType::DECIMAL: {
            std::string_view number = text;
            // One leading plus is dropped before parsing, so "+1.5" is sent as the number 1.5; the
            // error message still quotes the text as it was given.
            if (number.starts_with('+'))
                number.remove_prefix(1);
            std::optional<double> value = parseDouble(number);
            if (!value)
                throw NumberFormatException("For input string: \"" + text + "\"");
            rhs.scalar("value", *value);
            return;
        }
        case view::DataType::INTEGER: {
            std::optional<std::int32_t> value = parseDecimalInt32(text);
            if (!value)
                throw NumberFormatException();
            rhs.scalar("value", *value);
            return;
        }
        // The remaining types keep the text unchanged, so no conversion can fail for them.
        default:
            rhs.scalar("value", text);
    }
}

// The parameters are taken by value because the coroutine may still run after the caller's
// arguments are gone; references would dangle across the co_await.
Task<FetchFilteredDatapage::Result> fetchFiltered(
    std::shared_ptr<UseCases> useCases, bool skyramp, WidgetPtr widget,
    widgets::DataSourceDefinition definition, FetchMetadata::Result metadata,
    std::optional<FetchFilteredDatapage::Filter> filter, std::optional<std::int32_t> page,
    std::shared_ptr<const FetchDatapage::Cache> cache) {
    // The columns are read once, from the views' current states.
    std::vector<const views::FieldElement*> columns;
    // The raw pointers in columns are taken from this vector, so it has to live until createQuery
    // has read them.
    std::vector<views::ElementRef> keepAlive;
    // Without the flag or a widget, columns stays empty and a phrase is matched against the fields
    // that the metadata types as text.
    if (skyramp && widget) {
        for (const WidgetPtr& candidate : view::flatten(widget)) {
            const auto& internal = std::as_const(*candidate->viewModel()).internalState();
            if (internal.dataSourceDefinition && *internal.dataSourceDefinition == definition) {
                if (internal.recordList) {
                    keepAlive = internal.recordList->columns;
                    columns = widgets::fields(keepAlive);
                }
                // The first widget with an equal definition decides, even when it has no record
                // list; later ones are not tried and columns then stays empty.
                break;
            }
        }
    }
    std::optional<DataViewQuery> query = createQuery(definition, metadata, filter, columns);
    std::optional<DataViewsRequest::Paging> paging;
    // All three conditions must hold for a paged request. Otherwise paging stays empty, and the
    // result reports no page and moreAvailable false, even if the caller asked for a page.
    if (page && definition.enablePaging && metadata.queryable)
        paging = DataViewsRequest::Paging{*page, FetchFilteredDatapage::kPageSize};
    std::shared_ptr<FetchDatapage> fetch = useCases->widget().fetchDatapage();
    Task<FetchDatapage::Rows> fetching = fetch->invoke(widget, definition, metadata.parameters,
                                                       std::move(query), paging, std::move(cache));
    FetchFilteredDatapage::Result result;
    result.value = co_await std::move(fetching);
    if (paging) {
        // With exactly 50 rows in total, the first page is full and moreAvailable is true, so a
        // caller must expect that the next page can be empty. With 49 rows it is false.
        result.page = page;
        // A full page says that another may follow; the server's counters are not asked.
        result.moreAvailable =
            result.value.size() >= static_cast<std::size_t>(FetchFilteredDatapage::kPageSize);
    }
    co_return result;
}

Task<FetchDatapage::Rows> fetchSingleItem(std::shared_ptr<UseCases> useCases, WidgetPtr widget,
                                          widgets::DataSourceDefinition definition,
                                          FetchMetadata::Result metadata, std::string field,
                                          std::string value,
                                          std::shared_ptr<const FetchDatapage::Cache> cache) {
    // A value that is empty or only whitespace, or a data view that is neither searchable nor
    // queryable, gives no rows without sending a request.
    if (value.find_first_not_of(" \t\n\r\f\v") == std::string::npos ||
        (!metadata.searchable && !metadata.queryable))
        co_return FetchDatapage::Rows{};
    OrderedMap<std::string, std::string> condition;
    condition.insertOrAssign(field, value);
    // The two true arguments ask for OR logic and case-sensitive matching. For field "ID" and
    // value "A-7", with ID a text field, the logic is "F0" and condition F0 has lhs field "ID",
    // rhs value "A-7", comparator "EQ" and no ignoreCase. The select list is empty when the view
    // is only searchable.
    DataViewQuery query(definition.distinctResultsOnly, selectPage(definition, metadata), {},
                        filterPage(metadata, condition, Comparator::EQUALS, true, true));
    std::shared_ptr<FetchDatapage> fetch = useCases->widget().fetchDatapage();
    Task<FetchDatapage::Rows> fetching = fetch->invoke(
        widget, definition, metadata.parameters, std::move(query), std::nullopt, std::move(cache));
    co_return co_await std::move(fetching);
}

}  // namespace

std::string_view rawValue(Comparator comparator) {
    return comparator == Comparator::CONTAINS ? "CONTAINS" : "EQ";
}

view::DataType dataTypeFor(const std::vector<ZTDataViewsMetadataResponse::Field>& fields,
                           const std::string& name) {
    auto field = std::find_if(
        fields.begin(), fields.end(),
        [&](const ZTDataViewsMetadataResponse::Field& f) { return f.fieldID == name; });
    // Falling back to text means that a value for an unlisted field is sent as it stands instead
    // of failing a conversion.
    return field == fields.end() ? view::DataType::TEXT : view::dataTypeFromRaw(field->dataType);
}

bool textProperty(view::DataType type) {
    return type == view::DataType::TEXT;
}

bool fieldTextProperty(const FetchMetadata::Result& metadata, const std::string& name) {
    // An unlisted field counts as text here, so with metadata that has no fields every name passes
    // this test.
    return textProperty(dataTypeFor(metadata.fields, name));
}

std::vector<DataViewQuery::Select> selectPage(const widgets::DataSourceDefinition& definition,
                                              const FetchMetadata::Result& metadata) {
    std::vector<DataViewQuery::Select> select;
    if (!metadata.queryable)
        return select;
    if (definition.fieldsToSelect.empty()) {
        for (const ZTDataViewsMetadataResponse::Field& field : metadata.fields)
            select.push_back({field.fieldID});
    } else {
        // These names are not checked against the metadata; they go out in the definition's order.
        for (const std::string& name : definition.fieldsToSelect)
            select.push_back({name});
    }
    return select;
}

std::vector<std::string> intersectIfNotEmpty(const FetchMetadata::Result& metadata,
                                             const OrderedSet<std::string>& names) {
    std::vector<std::string> kept;
    for (const std::string& name : names) {
        // An empty field list is read as "nothing known", not "nothing allowed". Names {A, B}
        // against fields {B, C} keep {B}; against no fields they keep both, in their own order.
        if (metadata.fields.empty() ||
            std::any_of(metadata.fields.begin(), metadata.fields.end(),
                        [&](const auto& field) { return field.fieldID == name; }))
            kept.push_back(name);
    }
    return kept;
}

std::string buildLogic(std::size_t count) {
    std::string logic;
    // A count of 3 gives "F0 OR F1 OR F2", and 0 gives an empty string. The numbering has to match
    // the entry names of buildConditions, which also start at F0 and rise by one.
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            logic += " OR ";
        logic += "F" + std::to_string(i);
    }
    return logic;
}

PageRef buildConditions(const FetchMetadata::Result& metadata,
                        const OrderedMap<std::string, std::string>& conditions,
                        Comparator comparator, bool orLogic, bool caseSensitive) {
    SerializablePageBuilder page;
    std::size_t index = 0;
    for (const auto& [name, value] : conditions) {
        const std::string field = requireNotNullOrBlank(name);
        // With OR logic the entry name is what the logic string refers to. Without it there is no
        // logic string, and the field name itself is the entry.
        const std::string entry = orLogic ? "F" + std::to_string(index) : field;
        ++index;
        const view::DataType type = dataTypeFor(metadata.fields, field);
        page.page(entry, [&](SerializablePageBuilder& condition) {
            // The flag is the text "true", not a boolean, and is set for text fields alone;
            // numbers and booleans go without it.
            if (!caseSensitive && textProperty(type))
                condition.scalar("ignoreCase", "true");
            condition.page("lhs",
                           [&](SerializablePageBuilder& lhs) { lhs.scalar("field", field); });
            condition.page(
                "rhs", [&](SerializablePageBuilder& rhs) { writeTypedValue(rhs, type, value); });
            condition.scalar("comparator", std::string(rawValue(comparator)));
        });
    }
    return page.build();
}

DataViewQuery::Filter filterPage(const FetchMetadata::Result& metadata,
                                 const OrderedMap<std::string, std::string>& conditions,
                                 Comparator comparator, bool orLogic, bool caseSensitive) {
    // A phrase that selects no field ends here: the query then carries the default filter, without
    // the phrase.
    if (conditions.empty())
        return DataViewQuery::Filter();
    return DataViewQuery::Filter(
        orLogic ? buildLogic(conditions.size()) : std::string(),
        buildConditions(metadata, conditions, comparator, orLogic, caseSensitive));
}

std::vector<std::string> searchableFields(const std::vector<const views::FieldElement*>& columns) {
    std::vector<std::string> names;
    for (const views::FieldElement* column : columns) {
        // A column counts when it is one of these kinds or derived from one; others are left out.
        // If none qualifies, the empty result makes createFilterPage choose by data type instead.
        if (dynamic_cast<const views::AutoComplete*>(column) ||
            dynamic_cast<const views::Dropdown*>(column) ||
            dynamic_cast<const views::Email*>(column) || dynamic_cast<const views::Text*>(column) ||
            dynamic_cast<const views::TextInput*>(column) ||
            dynamic_cast<const views::UserReference*>(column))
            names.emplace_back(column->fieldConfig().value.name());
    }
    return names;
}

std::optional<DataViewQuery::Filter> createFilterPage(
    const widgets::DataSourceDefinition& definition, const FetchMetadata::Result& metadata,
    const std::optional<std::string>& phrase,
    const std::vector<const views::FieldElement*>& columns) {
    // A queryable view is not enough: the definition must also select fields or have a static
    // filter, or the metadata must allow remote filtering. Otherwise the caller gets no filter and
    // sends no query.
    if (!metadata.queryable || (definition.fieldsToSelect.empty() &&
                                !metadata.remoteFilteringPossible && !definition.staticFilter))
        return std::nullopt;
    // Without a phrase there is still a filter, the static one or the default, so createQuery goes
    // on to send the select list and sort order.
    if (!phrase || phrase->empty())
        return definition.staticFilter.value_or(DataViewQuery::Filter());
    const std::vector<std::string> searchable = searchableFields(columns);
    OrderedMap<std::string, std::string> conditions;
    for (const std::string& name :
         intersectIfNotEmpty(metadata, definition.fieldsForDynamicFiltering)) {
        // Known columns take precedence over data types. With dynamic fields {Name, Age},
        // searchable {Name} and phrase "li", the result is logic "F0" and one CONTAINS condition
        // on Name.
        const bool selected = searchable.empty() ? fieldTextProperty(metadata, name)
                                                 : std::find(searchable.begin(), searchable.end(),
                                                             name) != searchable.end();
        if (selected)
            conditions.insertOrAssign(name, *phrase);
    }
    // The phrase replaces the static filter.
    return filterPage(metadata, conditions, Comparator::CONTAINS, true, false);
}

std::optional<DataViewQuery::Filter> createFilterPage(
    const FetchMetadata::Result& metadata, const OrderedMap<std::string, std::string>& params) {
    // Field values depend on searchable, whereas a phrase depends on queryable.
    if (!metadata.searchable || params.empty())
        return std::nullopt;
    // Each entry is keyed by its field name and the logic stays empty. {City: "Rome"} on a text
    // field gives entry "City" with comparator "EQ" and ignoreCase "true".
    return filterPage(metadata, params, Comparator::EQUALS, false, false);
}

std::optional<DataViewQuery> createQuery(const widgets::DataSourceDefinition& definition,
                                         const FetchMetadata::Result& metadata,
                                         const std::optional<FetchFilteredDatapage::Filter>& filter,
                                         const std::vector<const views::FieldElement*>& columns) {
    // No filter is treated as an empty phrase, which leads to the static or default filter.
    const FetchFilteredDatapage::Filter chosen = filter.value_or(FetchFilteredDatapage::Phrase{});
    std::optional<DataViewQuery::Filter> filterPart = std::visit(
        Overloaded{[&](const FetchFilteredDatapage::Phrase& phrase) {
                       return createFilterPage(definition, metadata, phrase.phrase, columns);
                   },
                   [&](const FetchFilteredDatapage::Params& params) {
                       return createFilterPage(metadata, params.params);
                   }},
        chosen);
    // An absent filter and a default one differ: the first drops the whole query, the second still
    // sends select and sort.
    if (!filterPart)
        return std::nullopt;
    return DataViewQuery(definition.distinctResultsOnly, selectPage(definition, metadata),
                         definition.sortBy.value_or(std::vector<DataViewQuery::SortBy>{}),
                         std::move(*filterPart));
}

std::string FetchFilteredDatapage::Result::toString() const {
    return "Result(value=" + textOf(value) + ", page=" + textOf(page) +
           ", moreAvailable=" + (moreAvailable ? "true" : "false") + ")";
}

Task<FetchFilteredDatapage::Result> FetchFilteredDatapageImpl::invoke(
    WidgetPtr widget, widgets::DataSourceDefinition definition, FetchMetadata::Result metadata,
    std::optional<Filter> filter, std::optional<std::int32_t> page,
    std::shared_ptr<const FetchDatapage::Cache> cache) const {
    // The coroutine receives the use cases and the flag themselves, so it does not refer back to
    // this object while it runs.
    return fetchFiltered(useCases_.get(), skyramp_, std::move(widget), std::move(definition),
                         std::move(metadata), std::move(filter), page, std::move(cache));
}

Task<FetchDatapage::Rows> FetchSingleItemDatapageImpl::invoke(
    WidgetPtr widget, widgets::DataSourceDefinition definition, FetchMetadata::Result metadata,
    std::string field, std::string value, std::shared_ptr<const FetchDatapage::Cache> cache) const {
    return fetchSingleItem(useCases_.get(), std::move(widget), std::move(definition),
                           std::move(metadata), std::move(field), std::move(value),
                           std::move(cache));
}

}  // namespace orvane
