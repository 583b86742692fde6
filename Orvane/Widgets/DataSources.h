#pragma once
// What a list widget fed from a data page asks the server for: the data page, its parameters and
// where their values come from, the fields to select and to search, the sort order, and the fixed
// filter a list preset carries as a JSON filter expression.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Orvane/Metadata/ViewElement.h"
#include "Orvane/Model/SerializablePage.h"
#include "Orvane/Widgets/AnnotatedStringResolver.h"

namespace orvane::widgets {

class WidgetVisitor;

// A data view's filter: a logical expression over condition names ("T1 AND (T2 OR T3)") and the
// conditions by name.
struct DataViewFilter {
    std::string logic;
    PageRef filterConditions = SerializablePage::make();

    bool operator==(const DataViewFilter&) const = default;
};

struct DataViewSortBy {
    std::string field;
    std::string type;
    bool operator==(const DataViewSortBy&) const = default;
};

struct DataSourceDefinition {
    std::string dataPageName;
    std::vector<DataSourceParameter> parameters;
    std::vector<std::string> fieldsToSelect;  // a set in first-seen order
    std::vector<std::string> fieldsForDynamicFiltering;
    std::optional<DataViewFilter> staticFilter;
    std::optional<std::vector<DataViewSortBy>> sortBy;
    bool distinctResultsOnly = true;
    // The response's metadata of the data page, when it has any.
    std::optional<DataPageMeta> localMetadata;

    bool operator==(const DataSourceDefinition&) const = default;
    // One line for dumps.
    std::string toString() const;
};

// Converts a JSON filter expression: leaves {"condition": {...}} become T1, T2, … in depth-first
// order; inner nodes {"AND": [...]} join their elements with the key, nested ones in brackets.
// A root that is not an object gives the empty filter; text that is not JSON fails.
DataViewFilter toFilter(std::string_view input);

// The value names of the fields, then `extra`, first occurrence kept; plus the identity fields
// of a linked record when any field is a link ("ID" in the cloud mode, else "qyID", "qzInsKey").
std::vector<std::string> querySelectNames(const std::vector<const views::FieldElement*>& fields,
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

// The record-list sub-state of a list widget for dumps: the columns (a field by its value name,
// another element by its kind), the reference list and the context class.
std::string recordListText(const std::vector<views::ElementRef>& columns,
                           std::string_view referenceList, std::string_view contextClass);

// The properties that identify one record of a table selection: the "@P" parameters of the
// reference list's field data source, each without "@P <referenceList>." (or "@P ."); without
// such a field or data source, the selection key without its leading ".".
std::vector<std::string> getRecordKeys(const VisitorData& data, std::string_view referenceList,
                                       std::string_view selectionKey,
                                       const std::optional<std::string>& classId);

}  // namespace orvane::widgets
