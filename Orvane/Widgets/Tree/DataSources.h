#pragma once
// What a list widget fed from a data page asks the server for: the data page, its parameters and
// where their values come from, the fields to select and to search, the sort order, and the fixed
// filter a list preset carries as a JSON filter expression.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Orvane/CaseAPI/CaseAPIRequestBodies.h"
#include "Orvane/Metadata/ViewElement.h"
#include "Orvane/Model/OrderedMap.h"
#include "Orvane/Model/SerializablePage.h"
#include "Orvane/Widgets/Tree/AnnotatedStringResolver.h"

namespace orvane::widgets {

class WidgetVisitor;

using DataViewFilter = DataViewsRequest::Query::Filter;
using DataViewSortBy = DataViewsRequest::Query::SortBy;

// The data page that feeds a widget: which page, with which parameters, which fields to select and
// filter on, with which fixed filter and sort order. A value record over its eight construction
// fields; `enablePaging` is not one of them: a list turns it off to load all its records at once.
struct DataSourceDefinition {
    std::string dataPageName;
    std::vector<DataSourceParameter> parameters;
    OrderedSet<std::string> fieldsToSelect;
    OrderedSet<std::string> fieldsForDynamicFiltering;
    std::optional<DataViewFilter> staticFilter;
    std::optional<std::vector<DataViewSortBy>> sortBy;
    bool distinctResultsOnly = true;
    // The data page's metadata when the response already holds it.
    std::optional<DataPageMeta> localMetadata;

    bool enablePaging = true;

    friend bool operator==(const DataSourceDefinition& a, const DataSourceDefinition& b);
    static constexpr auto describe() {
        using rec::field;
        return rec::record<DataSourceDefinition>(
            "", "DataSourceDefinition", field("dataPageName", &DataSourceDefinition::dataPageName),
            field("parameters", &DataSourceDefinition::parameters),
            field("fieldsToSelect", &DataSourceDefinition::fieldsToSelect),
            field("fieldsForDynamicFiltering", &DataSourceDefinition::fieldsForDynamicFiltering),
            field("staticFilter", &DataSourceDefinition::staticFilter),
            field("sortBy", &DataSourceDefinition::sortBy),
            field("distinctResultsOnly", &DataSourceDefinition::distinctResultsOnly),
            field("localMetadata", &DataSourceDefinition::localMetadata));
    }
};

inline bool operator==(const DataSourceDefinition& a, const DataSourceDefinition& b) {
    return rec::fieldsEqual(a, b);
}

// The fields of a data-page record that give an option's key and display texts.
struct DataSourceKeys {
    std::string identifierValueKey;
    std::string primaryDisplayValueKey;
    OrderedSet<std::string> secondaryDisplayValueKeys;

    bool operator==(const DataSourceKeys&) const = default;
    static constexpr auto describe() {
        using rec::field;
        return rec::record<DataSourceKeys>(
            "", "DataSourceKeys", field("identifierValueKey", &DataSourceKeys::identifierValueKey),
            field("primaryDisplayValueKey", &DataSourceKeys::primaryDisplayValueKey),
            field("secondaryDisplayValueKeys", &DataSourceKeys::secondaryDisplayValueKeys));
    }
};

// Converts a JSON filter expression: leaves {"condition": {...}} become T1, T2, … in depth-first
// order; inner nodes {"AND": [...]} join their elements with the key, nested ones in brackets.
// A root that is not an object gives the empty filter; text that is not JSON fails.
DataViewFilter toFilter(std::string_view input);

// The value names of the fields, then `extra`, first occurrence kept; plus the identity fields
// of a linked record when any field is a link ("ID" in the cloud mode, else "qyID", "qzInsKey").
OrderedSet<std::string> querySelectNames(const std::vector<const views::FieldElement*>& fields,
                                         bool skyramp, const std::vector<std::string>& extra = {});
// Fields with both a sort priority and a direction, by priority (stable).
std::vector<DataViewSortBy> querySort(const std::vector<const views::FieldElement*>& fields);
// The children of the first region named "Columns".
std::vector<views::ElementRef> columns(const std::vector<views::ElementRef>& elements);
std::vector<const views::FieldElement*> fields(const std::vector<views::ElementRef>& elements);

// How parameters read their defaults and report a bad annotation: a record list takes a page
// value's first attachment name as default and names the raw value in the error; a selectable
// field takes text only and names the whole entry ("name=value").
enum class ParameterStyle { RecordList, SelectableField };

// Parameters from (name, raw value) pairs: "@P" references become Referenced with their current
// value as default, plain values Static; "@ENV" values are resolved by `resolveEnv`; any other
// annotation fails ("Unsupported annotation in datapage parameter: …").
std::vector<DataSourceParameter> recordListParameters(
    const std::vector<std::pair<std::string, std::string>>& raw, VisitorData& data,
    AnnotatedStringResolver& resolver, const std::optional<std::string>& classId,
    const std::function<std::string(std::string_view)>& resolveEnv = {},
    ParameterStyle style = ParameterStyle::RecordList);

// The properties that identify one record of a table selection: the "@P" parameters of the
// reference list's field data source, each without "@P <referenceList>." (or "@P ."); without
// such a field or data source, the selection key without its leading ".".
std::vector<std::string> getRecordKeys(const VisitorData& data, std::string_view referenceList,
                                       std::string_view selectionKey,
                                       const std::optional<std::string>& classId);

}  // namespace orvane::widgets
