#pragma once
// The widget visitor: turns the view metadata of one case response into a WidgetTree, element by
// element (double dispatch over the view-element kinds), resolving annotated strings in the page
// context of each element.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Orvane/Metadata/FieldConfig.h"
#include "Orvane/Metadata/FieldElements.h"
#include "Orvane/Metadata/Views.h"
#include "Orvane/Widgets/AnnotatedStringResolver.h"
#include "Orvane/Widgets/DataSources.h"
#include "Orvane/Widgets/VisitorData.h"
#include "Orvane/Widgets/WidgetTree.h"

namespace orvane::widgets {

// What the engine lends every visit: the host screen, the id counter shared by every tree of the
// engine, the log, and the server mode.
struct WidgetEnvironment {
    std::string hostId;
    std::shared_ptr<IdValueFactory> ids = std::make_shared<IdValueFactory>();
    WidgetLog log;
    bool skyramp = false;
    // The address of a case's full view (the URL resolver's open-work-by-handle address).
    std::function<std::string(const std::string& caseId)> caseUrl;
    // The value of an environment property that an "@ENV" data-page parameter names.
    std::function<std::string(std::string_view property)> resolveEnvProperty;
};

// Views nested through references deeper than this are not expanded.
inline constexpr std::size_t kMaxReferenceDepth = 32;

// The common part of every field widget.
struct FieldStateData {
    WidgetId id;
    std::optional<std::string> classId;
    std::string name;
    std::string label;
    Property showLabel;
    std::optional<std::string> additionalInformation;
    std::string value;
    std::string placeholder;
    std::string helperText;
    Property visible;
    Property disabled;
    Property readOnly;
    Property required;
    std::optional<std::string> clickIntentCaseId;  // an OpenCase intent when the field is a link
    bool declarative = false;

    std::map<PropertyName, std::shared_ptr<Expression>> expressions() const;
    std::map<PropertyName, std::string> whenConditions() const;
};

class WidgetVisitor final : public views::ViewElementVisitor<WidgetTreeRef> {
  public:
    // A visitor over the response; the root view reference is visited with visitRoot().
    static std::shared_ptr<WidgetVisitor> build(WidgetEnvironment environment,
                                                std::shared_ptr<const ZTCaseResponse> response);

    VisitorData& data() { return shared_->data; }
    const WidgetEnvironment& environment() const { return shared_->environment; }
    // A new visitor sharing this one's data, page context and ids.
    std::shared_ptr<WidgetVisitor> childVisitor() const;
    WidgetId nextId() const;

    // Decodes the response's root view reference and visits it.
    WidgetTreeRef visitRoot();

    AnnotatedStringResult resolve(const views::AnnotatedString& value);
    std::string resolveText(const views::AnnotatedString& value) {
        return resolve(value).stringOr("");
    }
    // A boolean annotated string: its text ("true" in any case), expression or when-rule.
    Property acceptBoolean(const views::AnnotatedString& value);
    FieldStateData fieldDelegate(const views::FieldConfig& config,
                                 std::optional<std::string> name = std::nullopt);
    std::optional<std::string> getAdditionalInfo(const std::optional<std::string>& path);
    WidgetTreeRef unsupportedWidget(std::string type, std::optional<std::string> name,
                                    std::optional<JsonElement> json,
                                    const views::AnnotatedString& visibility);

    // One subtree per row, each visited in the row's page context ("<list>[<index>]") with the
    // row's heading and permissions handed down.
    std::vector<WidgetTreeRef> records(const std::vector<PageRef>& rows,
                                       const std::string& referenceList,
                                       const std::vector<views::ElementRef>& columns,
                                       const std::string& contextClass, std::size_t startIndex,
                                       const std::optional<views::AnnotatedString>& heading,
                                       const std::optional<views::AnnotatedString>& allowRowDelete,
                                       const std::optional<views::AnnotatedString>& allowRowEdit);

    // Makes the data source of an editable table selection from its parameters and record keys.
    using TableDataSourceFactory = std::function<DataSourceDefinition(
        std::vector<DataSourceParameter> parameters, const std::vector<std::string>& recordKeys)>;
    // A table of selectable records: the selected rows in the case content (read-only), or a data
    // source that delivers them later (editable); the promoted filters follow the rows.
    WidgetTreeRef buildSimpleTableSelectStateTree(
        const views::FieldConfig& config, const std::string& contextClass,
        const std::string& referenceList, const std::string& selectionKey,
        const std::optional<std::string>& renderMode,
        const std::optional<views::AnnotatedString>& selectedRows,
        const std::vector<views::ElementRef>& columns, bool multiselect,
        std::vector<WidgetTreeRef> promotedFilters, const TableDataSourceFactory& factory);
    // The data-page parameters the enclosing elements hand down, for a selectable field.
    std::vector<DataSourceParameter> dataSourceParameters();

#define ORVANE_WIDGET_VISIT(Kind) WidgetTreeRef visit(const views::Kind& element) override;
    ORVANE_VIEW_ELEMENT_KINDS(ORVANE_WIDGET_VISIT)
#undef ORVANE_WIDGET_VISIT

  private:
    struct Shared {
        WidgetEnvironment environment;
        VisitorData data;
        std::set<std::string> expanding;  // the views being expanded through references
    };

    struct SelectableStateData;

    explicit WidgetVisitor(std::shared_ptr<Shared> shared);

    // The leaf of a selectable field: the common state, the options, then the kind's own fields.
    std::shared_ptr<WidgetTree> selectableLeaf(
        const SelectableStateData& data, std::string stateKind, std::string widgetKind,
        std::vector<std::pair<std::string, std::string>> kindFields = {});
    WidgetTreeRef withOptionLeaf(const views::Config::WithOption& config, bool paging,
                                 std::string stateKind, std::string widgetKind);
    // The data source of an editable table: its page, parameters and the fields of its columns
    // with the record keys.
    DataSourceDefinition tableSource(std::string pageName,
                                     std::vector<DataSourceParameter> parameters,
                                     const std::vector<const views::FieldElement*>& columnFields,
                                     const std::vector<std::string>& recordKeys);
    // Checkbox and multi-select lists.
    WidgetTreeRef multiselectTable(const views::Config::Multiselect& config);

    WidgetTreeRef fieldLeaf(const views::FieldElement& element, std::string stateKind,
                            std::string widgetKind,
                            std::vector<std::pair<std::string, std::string>> kindFields = {});
    // The view model's field sub-state ("Field(initialValue=…, clickIntent=…)").
    static std::string fieldSubState(const std::string& initialValue, const FieldStateData& field);
    // The leaf of a field: the common state, then the kind's own fields.
    std::shared_ptr<WidgetTree> buildFieldLeaf(
        const FieldStateData& field, std::string stateKind, std::string widgetKind,
        std::vector<std::pair<std::string, std::string>> kindFields = {});
    std::optional<std::string> caseUrl();
    // What views, regions, groups and case views hand to their children: the class, and the
    // context class, disabled and read-only flags in force.
    PropagatedProperties containerProperties(std::optional<std::string> classId);
    std::int32_t maxLength(const views::FieldElement& element);
    WidgetTreeRef listLeaf(const views::ListViewConfig& config,
                           const std::optional<std::string>& classId, bool listPage);
    // The report-definition fields of a data page that the response defines for its class.
    std::vector<std::string> sanitizedRDFields(const DataPageMeta& meta);
    std::vector<WidgetTreeRef> visitChildren(const std::vector<views::ElementRef>& children,
                                             PropagatedProperties properties);
    std::optional<views::ElementRef> findReferencedView(const views::Reference& reference,
                                                        const std::optional<std::string>& name);

    std::shared_ptr<Shared> shared_;
    AnnotatedStringResolver resolver_;
};

}  // namespace orvane::widgets
