#pragma once
// The widget visitor: turns the view metadata of one case response into a WidgetTree, element by
// element (double dispatch over the view-element kinds), resolving annotated strings in the page
// context of each element.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Orvane/Engine/Lifecycle.h"
#include "Orvane/Engine/ViewId.h"
#include "Orvane/Metadata/FieldConfig.h"
#include "Orvane/Metadata/FieldElements.h"
#include "Orvane/Metadata/Views.h"
#include "Orvane/ViewModels/DelegateSpecs.h"
#include "Orvane/Widgets/Model/WidgetStates.h"
#include "Orvane/Widgets/Tree/AnnotatedStringResolver.h"
#include "Orvane/Widgets/Tree/DataSources.h"
#include "Orvane/Widgets/Tree/VisitorData.h"
#include "Orvane/Widgets/Tree/WidgetTree.h"

namespace orvane::widgets {

// What the engine lends every visit: the host screen, the id counter shared by every tree of the
// engine, the log, and the server mode.
struct WidgetEnvironment {
    ViewId hostId = ViewId::root(0, NavigationItemId{0});
    std::shared_ptr<IdValueFactory> ids = std::make_shared<IdValueFactory>();
    WidgetLog log;
    bool skyramp = false;
    // The address of a case's full view (the URL resolver's open-work-by-handle address), or
    // none when no route opens the case.
    std::function<std::optional<std::string>(const std::string& caseId)> caseUrl;
    // The value of an environment property that an "@ENV" data-page parameter names.
    std::function<std::string(std::string_view property)> resolveEnvProperty;
};

// Views nested through references deeper than this are not expanded.
inline constexpr std::size_t kMaxReferenceDepth = 32;

// The common part of every field widget.
struct FieldStateData {
    view::IdRef id;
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
    view::IdRef nextId() const;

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

    // The leaf of a selectable field: `state` with the common members and the options filled,
    // the filter, options and data source of the view model.
    template <class S>
    std::shared_ptr<WidgetTree> selectableLeaf(const SelectableStateData& data,
                                               std::shared_ptr<S> state);
    template <class S>
    WidgetTreeRef withOptionLeaf(const views::Config::WithOption& config, bool paging);
    // The data source of an editable table: its page, parameters and the fields of its columns
    // with the record keys.
    DataSourceDefinition tableSource(std::string pageName,
                                     std::vector<DataSourceParameter> parameters,
                                     const std::vector<const views::FieldElement*>& columnFields,
                                     const std::vector<std::string>& recordKeys);
    // Checkbox and multi-select lists.
    WidgetTreeRef multiselectTable(const views::Config::Multiselect& config);

    // The leaf of a field element whose kind's own members `state` already holds.
    template <class S>
    WidgetTreeRef fieldLeaf(const views::FieldElement& element,
                            std::shared_ptr<S> state = std::make_shared<S>()) {
        return buildFieldLeaf(fieldDelegate(element.fieldConfig()), std::move(state));
    }
    // The view model's field sub-state: the initial value and the click intent.
    static view::FieldSubState fieldSubState(const std::string& initialValue,
                                             const FieldStateData& field);
    // The leaf of a field: `state` with the common members filled from `field`, the field
    // sub-state, the class, the field delegates and the property bindings.
    template <class S>
    std::shared_ptr<WidgetTree> buildFieldLeaf(const FieldStateData& field,
                                               std::shared_ptr<S> state) {
        applyFieldData(*state, field);
        return finishFieldLeaf(field, std::move(state));
    }
    static void applyFieldData(view::FieldState& state, const FieldStateData& field);
    std::shared_ptr<WidgetTree> finishFieldLeaf(const FieldStateData& field,
                                                view::WidgetStatePtr state);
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
