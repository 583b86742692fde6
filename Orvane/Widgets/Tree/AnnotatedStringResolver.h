#pragma once
// Resolves the annotated strings of view metadata against the case response being visited:
// properties of the current page, list sources, data pages, users, paragraphs, when-rules, client
// expressions and filtered lists. The same string resolves differently in different page
// contexts (list rows, embedded pages).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Orvane/Metadata/AnnotatedString.h"
#include "Orvane/Widgets/Tree/Expression.h"
#include "Orvane/Widgets/Tree/VisitorData.h"

namespace orvane::widgets {

struct KeyValue {
    std::string key;
    std::string value;
    bool operator==(const KeyValue&) const = default;
};

struct WhenCondition {
    std::string name;  // the full name in the current page context
    bool value = false;
    bool operator==(const WhenCondition&) const = default;
};

// A data-page parameter: a fixed value, or the value of the field named `path`, else
// `defaultValue` (which a refreshed page may replace in place).
struct StaticParameter {
    std::string name;
    std::string value;
    bool operator==(const StaticParameter&) const = default;
    static constexpr auto describe() {
        return rec::record<StaticParameter>("", "Static",
                                            rec::field("name", &StaticParameter::name),
                                            rec::field("value", &StaticParameter::value));
    }
};
struct ReferencedParameter {
    std::string name;
    std::string path;  // with the context path in front
    std::string defaultValue;
    bool isDeclarative = false;
    bool operator==(const ReferencedParameter&) const = default;
    static constexpr auto describe() {
        using rec::field;
        return rec::record<ReferencedParameter>(
            "", "Referenced", field("name", &ReferencedParameter::name),
            field("path", &ReferencedParameter::path),
            field("defaultValue", &ReferencedParameter::defaultValue),
            field("isDeclarative", &ReferencedParameter::isDeclarative));
    }
};
using DataSourceParameter = std::variant<StaticParameter, ReferencedParameter>;

struct DataPageDefinition {
    std::string name;
    std::vector<DataSourceParameter> parameters;
    std::string labelKey;
    std::string valueKey;
    // The rows of this data-page instance that the response already holds.
    std::optional<std::vector<PageRef>> initialContent;
    bool operator==(const DataPageDefinition&) const = default;
};

struct EmptyResult {
    bool operator==(const EmptyResult&) const = default;
};

class AnnotatedStringResult {
  public:
    using Variant = std::variant<EmptyResult, std::string, std::vector<std::string>, PageRef,
                                 std::vector<PageRef>, KeyValue, std::vector<KeyValue>,
                                 DataPageDefinition, std::shared_ptr<Expression>, WhenCondition>;

    AnnotatedStringResult() = default;
    template <class T>
    AnnotatedStringResult(T value) : value_(std::move(value)) {}

    const Variant& variant() const { return value_; }
    template <class T>
    const T* get() const {
        return std::get_if<T>(&value_);
    }

    // Null unless the result is text; the pointer lives as long as this result.
    const std::string* stringOrNull() const { return get<std::string>(); }
    // The text, for results that are temporaries.
    std::optional<std::string> text() const {
        const std::string* value = stringOrNull();
        return value ? std::optional<std::string>(*value) : std::nullopt;
    }
    const std::vector<PageRef>* pageListOrNull() const { return get<std::vector<PageRef>>(); }
    const PageRef* pageOrNull() const { return get<PageRef>(); }
    // The text, or IllegalStateException "Result expected to be String (actual: …)".
    const std::string& string() const;
    std::string stringOr(std::string fallback) const;
    // "String(value=x)", "PageList(value=[…])", "Empty".
    std::string toString() const;

  private:
    Variant value_;
};

// The page that `walkPath` reaches for a list path in the response data or case content, as
// rows; every item must be a page ("Failed requirement.").
std::vector<PageRef> listSource(const VisitorData& data, std::string_view path);

// "_" and the lower-case hexadecimal CRC-32 of the data page's resolved parameter values joined
// with "~^|^~"; empty without parameters.
std::string getDataPageSuffix(const SerializablePage& datasource, const VisitorData& data);

// The rows shared.<name>.<name><suffix>.qxResults of the response, if any.
std::optional<std::vector<PageRef>> dataPageRows(const VisitorData& data, std::string_view name,
                                                 std::string_view suffix);

class AnnotatedStringResolver final : public views::AnnotatedStringVisitor<AnnotatedStringResult> {
  public:
    explicit AnnotatedStringResolver(VisitorData& data) : data_(data) {}

    AnnotatedStringResult resolve(const views::AnnotatedString& value) {
        return value.accept<AnnotatedStringResult>(*this);
    }

    AnnotatedStringResult visit(const views::PropertyReference&) override;
    AnnotatedStringResult visit(const views::LocalizedReference&) override;
    AnnotatedStringResult visit(const views::ClientExpression&) override;
    AnnotatedStringResult visit(const views::WhenReference&) override;
    AnnotatedStringResult visit(const views::AssociatedValue&) override;
    AnnotatedStringResult visit(const views::DirectValue&) override;
    AnnotatedStringResult visit(const views::DatasourceValue&) override;
    AnnotatedStringResult visit(const views::UserReferenceValue&) override;
    AnnotatedStringResult visit(const views::ParagraphValue&) override;
    AnnotatedStringResult visit(const views::FilteredList&) override;

    // The current text of the property at `name` (a leading "." allowed), else empty.
    std::string propertyText(std::string_view name);
    // The data-page definition of a field fed by a data page, else nothing.
    std::optional<DataPageDefinition> dataPageDefinition(std::string_view propertyName,
                                                         const std::optional<std::string>& classId);

  private:
    VisitorData& data_;
};

}  // namespace orvane::widgets
