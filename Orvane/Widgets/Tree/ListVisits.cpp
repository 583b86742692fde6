// The visits of the list views whose rows a data view delivers later: the leaf carries the data
// source it will be read from.

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Orvane/Widgets/Tree/DataSources.h"
#include "Orvane/Widgets/Tree/ViewElementGenerator.h"
#include "Orvane/Widgets/Tree/WidgetVisitor.h"
#include "Platform/Foundation/ASCII.h"

namespace orvane::widgets {

namespace {

using namespace views;

// Names are compared without regard to ASCII case, so "Gallery" works too. Every other name, the
// empty one included, falls back to the table.
view::ListViewState::Template listTemplate(const std::string& name) {
    if (equalsIgnoringASCIICase(name, "gallery"))
        return view::ListTemplateGallery{};
    if (equalsIgnoringASCIICase(name, "timeline"))
        return view::ListTemplateTimeLine{};
    return view::ListTemplateTable{};
}

// The leaf of a list whose items a data view delivers later.
std::shared_ptr<WidgetTree> listViewTree(view::IdRef id, std::string label, std::string title,
                                         view::ListViewState::Template templateKind,
                                         bool allowAdding, bool visible,
                                         const std::vector<ElementRef>& columns,
                                         const std::string& referenceList,
                                         const std::string& contextClass,
                                         Ref<ZTCaseResponse> response) {
    auto state = std::make_shared<view::ListViewState>();
    state->visible = visible;
    state->label = std::move(label);
    state->title = std::move(title);
    // No rows exist at this point, so the list starts out as loading.
    state->loading = true;
    state->templateKind = std::move(templateKind);
    state->allowAddingNewRecords = allowAdding;
    auto tree = std::make_shared<WidgetTree>();
    tree->id = std::move(id);
    tree->state = std::move(state);
    tree->internalState.filterable = view::FilterableSubState{"", 1};
    // The leaf has no children yet. The columns, the response and the names of the list and its
    // context class are kept here, outside the visible state.
    tree->internalState.recordList =
        view::RecordListSubState{columns, std::move(response), referenceList, contextClass};
    return tree;
}

// Copies the pairs in the map's own order into the form recordListParameters takes; the
// MultiRecordList visit builds the same form from a page.
std::vector<std::pair<std::string, std::string>> entries(
    const OrderedMap<std::string, std::string>& map) {
    return {map.begin(), map.end()};
}

}  // namespace

// Keeps the report fields that have a definition in the data page's class, in their given order.
// Duplicates pass through here and disappear in the caller's set.
std::vector<std::string> WidgetVisitor::sanitizedRDFields(const DataPageMeta& meta) {
    std::vector<std::string> names;
    for (const std::string& name : meta.rdFields) {
        if (data().field(name, meta.classID))
            names.push_back(name);
    }
    return names;
}

// Shared by the ListView and ListPage visits. `listPage` decides which names are selected and
// filtered on, whether "qyPrimaryFields" is expanded, and whether propagated visibility applies.
WidgetTreeRef WidgetVisitor::listLeaf(const ListViewConfig& config,
                                      const std::optional<std::string>& classId, bool listPage) {
    bool skyramp = environment().skyramp;
    // Null when the data page has no metadata. The list is still built then, without local
    // metadata, report fields or primary fields, so each use below has to test the pointer.
    const DataPageMeta* meta = data().dataPages().get(config.referenceList);
    // Metadata without a preset lists nothing rather than failing the screen.
    const ListViewConfig::Preset* preset =
        config.presets.empty() ? nullptr : &config.presets.front();
    std::vector<ElementRef> columnElements =
        preset ? columns(preset->children) : std::vector<ElementRef>{};
    // These are raw pointers to elements held through `columnElements`, which must therefore stay
    // alive until their last use, in the search for shown primary fields below.
    std::vector<const FieldElement*> fieldElements = fields(columnElements);

    DataSourceDefinition source;
    source.dataPageName = config.referenceList;
    if (meta)
        source.localMetadata = *meta;
    OrderedSet<std::string> selectNames = querySelectNames(fieldElements, skyramp);
    if (listPage) {
        // Outside skyramp a list page also selects the "qzInsKey" of each row and can filter on
        // two more names, whether or not a column shows them. Under skyramp only the names derived
        // from the columns are used.
        source.fieldsToSelect = querySelectNames(
            fieldElements, skyramp,
            skyramp ? std::vector<std::string>{} : std::vector<std::string>{"qzInsKey"});
        source.fieldsForDynamicFiltering =
            querySelectNames(fieldElements, skyramp,
                             skyramp ? std::vector<std::string>{}
                                     : std::vector<std::string>{"qyID", "qxRefObjectInsName"});
    } else {
        // An embedded list prefers the data page's report fields to its columns. If the metadata
        // names A and B and only A has a definition, just A is selected, even when a column shows
        // C. If none is left, the column names are selected. Filtering uses the column names in
        // both cases.
        OrderedSet<std::string> reportFields;
        for (const std::string& name : meta ? sanitizedRDFields(*meta) : std::vector<std::string>{})
            reportFields.insert(name);
        source.fieldsToSelect = reportFields.empty() ? selectNames : reportFields;
        source.fieldsForDynamicFiltering = selectNames;
    }
    if (preset && preset->config && preset->config->filterExpression)
        source.staticFilter = toFilter(*preset->config->filterExpression);
    source.sortBy = querySort(fieldElements);
    // False only under skyramp with "ID" among the selected fields, so this must stay after the
    // block that fills `fieldsToSelect`.
    source.distinctResultsOnly = !skyramp || !source.fieldsToSelect.contains("ID");
    const PropagatedProperties& propagated = data().propagatedProperties();
    // Propagated parameters replace the configured ones as a whole; the two sets are not merged.
    // The configured ones count only when nothing was propagated.
    if (propagated.parameters)
        source.parameters = recordListParameters(entries(*propagated.parameters), data(), resolver_,
                                                 classId, environment().resolveEnvProperty);
    else if (config.parameters)
        source.parameters = recordListParameters(entries(*config.parameters), data(), resolver_,
                                                 classId, environment().resolveEnvProperty);

    // A "qyPrimaryFields" reference stands for the data page's primary fields that no column
    // shows yet, each with metadata made from its field definition.
    std::vector<ElementRef> listColumns;
    for (const ElementRef& column : columnElements) {
        const auto* reference = dynamic_cast<const Reference*>(column.get());
        // Ordinary columns pass through unchanged and in order. On a list page this includes the
        // "qyPrimaryFields" reference itself, which is expanded only in an embedded list.
        if (listPage || !reference || reference->config.name.value() != "qyPrimaryFields") {
            listColumns.push_back(column);
            continue;
        }
        ViewElementGenerator generator(data());
        for (const std::string& name : meta ? meta->primaryFields : std::vector<std::string>{}) {
            // Compares with the property names of the existing columns. With primary fields A and
            // B and a column for A, only B is generated, at the position of the reference.
            bool shown = std::any_of(fieldElements.begin(), fieldElements.end(),
                                     [&](const FieldElement* field) {
                                         return field->fieldConfig().value.name() == name;
                                     });
            if (shown)
                continue;
            // A name for which the generator returns nothing is left out, and the list goes on
            // without that column.
            if (std::optional<ElementRef> generated = generator.generate(name))
                listColumns.push_back(std::move(*generated));
        }
    }

    // A list page ignores the propagated visibility, so it starts out visible and binds no
    // expression or condition further down.
    std::optional<Property> visible = listPage ? std::nullopt : propagated.visible;
    // Adding records needs both the configured permission and a case type to create; without the
    // case type it is off whatever the config says.
    auto tree = listViewTree(nextId(), resolve(config.label).stringOr(""),
                             resolve(config.title).stringOr(""), listTemplate(config.templateName),
                             config.allowAddingNewRecords && config.caseTypeReference,
                             visible ? visible->value : true, listColumns, config.referenceList,
                             propagated.contextClass.value_or(""), data().responseRef());
    tree->internalState.dataSourceDefinition = std::move(source);
    // The text and the separate argument both carry the case type, which the text spells "null"
    // when absent. The two empty brackets stand where the MobileListPage visit writes its left and
    // right swipe actions.
    tree->delegates = {view::delegates::listView(
        fmt::format("{}, [], []", config.caseTypeReference.value_or("null")),
        config.caseTypeReference)};
    // The state holds only the present visibility. The expression or condition behind it is stored
    // under VISIBLE as well, so that the link to its origin is not lost.
    if (!listPage) {
        tree->delegates.push_back(view::delegates::listViewSetProperties());
        if (visible && visible->expression)
            tree->expressions[PropertyName::VISIBLE] = visible->expression;
        if (visible && visible->whenCondition)
            tree->whenConditions[PropertyName::VISIBLE] = *visible->whenCondition;
    }
    return tree;
}

WidgetTreeRef WidgetVisitor::visit(const views::ListView& element) {
    return listLeaf(element.config, element.classID, false);
}

WidgetTreeRef WidgetVisitor::visit(const views::ListPage& element) {
    return listLeaf(element.config, element.classID, true);
}

}  // namespace orvane::widgets

namespace orvane::widgets {

// Builds one tree per row, in row order. A row takes one of three shapes: the visited region if
// that is the only column, the tree of the single visible column, or a new region around all
// visible columns.
std::vector<WidgetTreeRef> WidgetVisitor::records(
    const std::vector<PageRef>& rows, const std::string& referenceList,
    const std::vector<views::ElementRef>& columnElements, const std::string& contextClass,
    std::size_t startIndex, const std::optional<views::AnnotatedString>& heading,
    const std::optional<views::AnnotatedString>& allowRowDelete,
    const std::optional<views::AnnotatedString>& allowRowEdit) {
    std::vector<views::ElementRef> visible;
    // Drops field columns that set `hide`. Columns that are not fields have no such setting here
    // and stay.
    for (const views::ElementRef& column : columnElements) {
        const auto* field = dynamic_cast<const views::FieldElement*>(column.get());
        if (!field || !field->fieldConfig().hide)
            visible.push_back(column);
    }
    std::vector<WidgetTreeRef> trees;
    std::size_t index = startIndex;
    for (const PageRef& row : rows) {
        // The index continues from `startIndex`: for the list "Items", a start of 0 gives
        // "Items[0]", "Items[1]", and a start of 20 gives "Items[20]" first.
        std::string path = fmt::format("{}[{}]", referenceList, index++);
        trees.push_back(data().withContext(row, path, false, [&]() -> WidgetTreeRef {
            std::optional<std::string> label;
            // Resolved inside the callback, so that the heading is read in the context of this row
            // and can differ from row to row. A heading text with a leading "." is treated as a
            // property reference, other headings are resolved as they are.
            if (heading) {
                label = heading->value().starts_with(".")
                            ? resolve(views::PropertyReference(heading->value())).text()
                            : resolve(*heading).text();
            }
            // Starts from an empty set, not from a copy of the current properties as the
            // CaseOperator visit does. What the rows need from the list must therefore be set here
            // explicitly.
            PropagatedProperties properties;
            properties.contextClass = contextClass;
            properties.label = label;
            // A missing heading and one that resolves to empty text both hide the label.
            properties.showLabel = Property::fixed(label && !label->empty());
            if (allowRowDelete)
                properties.allowRowDelete = acceptBoolean(*allowRowDelete);
            if (allowRowEdit)
                properties.allowRowEdit = acceptBoolean(*allowRowEdit);
            return data().withPropagatedProperties(std::move(properties), [&]() -> WidgetTreeRef {
                // Tests the unfiltered columns: the shortcut applies only if the list was
                // configured with exactly one column and that is a region.
                if (columnElements.size() == 1) {
                    if (const auto* region =
                            dynamic_cast<const views::Region*>(columnElements.front().get())) {
                        std::vector<views::ElementRef> children;
                        for (const views::ElementRef& child : region->children) {
                            const auto* field =
                                dynamic_cast<const views::FieldElement*>(child.get());
                            if (!field || !field->fieldConfig().hide)
                                children.push_back(child);
                        }
                        // The configured region is const and shared by all rows, so hidden fields
                        // are left out in a copy. Only direct children are filtered; a region
                        // nested inside is passed on as it is.
                        views::Region copy(std::move(children), region->name);
                        return copy.accept<WidgetTreeRef>(*this);
                    }
                }
                // Also reached when several columns are configured and all but one are hidden. The
                // column's own tree then serves as the row, without a region around it.
                if (visible.size() == 1)
                    return visible.front()->accept<WidgetTreeRef>(*this);
                // Two or more visible columns end up here, and so does a row with none, which
                // becomes a region without children.
                auto tree = std::make_shared<WidgetTree>();
                tree->id = nextId();
                // The row's id comes from this visitor, while its cells are visited by a child
                // visitor.
                std::shared_ptr<WidgetVisitor> child = childVisitor();
                std::vector<WidgetTreeRef> cells;
                for (const views::ElementRef& column : visible)
                    cells.push_back(column->accept<WidgetTreeRef>(*child));
                auto state = std::make_shared<view::RegionState>();
                state->label = "";
                // The ids must be taken before the cells are moved into the tree below, which
                // leaves the vector without them.
                state->children = ids(cells);
                tree->state = std::move(state);
                tree->children = std::move(cells);
                return tree;
            });
        }));
    }
    return trees;
}

// Works in two modes. A read-only list with a data page gets a data source and no rows; any other
// list builds its rows at once from the referenced page list. The leaf, its permissions and its
// sub-states are then set up by the same code.
WidgetTreeRef WidgetVisitor::visit(const views::MultiRecordList& element) {
    const views::MultiRecordListViewConfig& config = element.config;
    FieldStateData field = fieldDelegate(config, config.name);
    bool readOnly = equalsIgnoringASCIICase(config.renderMode, "readonly");
    // Only the exact text "fieldGroup" takes the element's own children as columns; otherwise
    // those of the config are used.
    const std::vector<views::ElementRef>& columnElements =
        config.multiRecordDisplayAs == "fieldGroup" ? element.children : config.children;
    std::optional<DataSourceDefinition> source;
    // A data page name made only of blanks counts as none, so such a list reads its rows from the
    // page even when it is read-only.
    if (readOnly && config.dataPageName &&
        config.dataPageName->find_first_not_of(" \t\r\n") != std::string::npos) {
        source.emplace();
        source->dataPageName = *config.dataPageName;
        source->fieldsToSelect = querySelectNames(fields(columnElements), environment().skyramp);
        source->distinctResultsOnly = false;
        if (const DataPageMeta* meta = data().dataPages().get(*config.dataPageName))
            source->localMetadata = *meta;
        // The parameters come from the data source in the field's definition, not from the view's
        // config. If the definition, its data source or the parameters are missing, the source is
        // left without parameters.
        const Field* definition = data().field(config.name, field.classId);
        const SerializablePageElement* parameters = definition && definition->datasource
                                                        ? definition->datasource->get("parameters")
                                                        : nullptr;
        if (const PageRef* page = parameters ? parameters->page() : nullptr; page && *page) {
            std::vector<std::pair<std::string, std::string>> raw;
            // A value that is not primitive is passed on as empty text, so its name is still
            // present among the parameters.
            for (const auto& [name, value] : **page)
                raw.emplace_back(name, value.isPrimitive() ? value.toStr() : std::string());
            source->parameters = recordListParameters(raw, data(), resolver_, field.classId,
                                                      environment().resolveEnvProperty);
        }
    }
    std::string referenceList = config.referenceList.value();
    std::string contextClass = resolve(config.contextClass).string();
    std::vector<WidgetTreeRef> rows;
    // With a data source `rows` stays empty, and so do the row ids derived from it below. A
    // reference that does not resolve to a page list has the same effect.
    if (!source) {
        AnnotatedStringResult list = resolve(config.referenceList);
        if (const std::vector<PageRef>* pages = list.pageListOrNull())
            rows = records(*pages, referenceList, columnElements, contextClass, 0, config.heading,
                           config.allowRowDelete, config.allowRowEdit);
    }
    // Stays unset for a list with a data source or without the setting. The state then keeps its
    // own default and nothing is bound for it, unlike the three permissions below, which are
    // evaluated in both modes.
    std::optional<Property> allowTableEdit;
    if (!source && config.allowTableEdit)
        allowTableEdit = acceptBoolean(*config.allowTableEdit);
    Property allowAdd = acceptBoolean(config.allowActions.allowAdd);
    Property allowEdit = acceptBoolean(config.allowActions.allowEdit);
    Property allowDelete = acceptBoolean(config.allowActions.allowDelete);

    // Taken while `rows` still owns the trees, since they are moved into the leaf at the end. The
    // same ids serve as the field's value, the selected records and the sub-state, so the three
    // agree.
    std::vector<view::IdRef> rowIds = ids(rows);
    field.value = view::stringify(rowIds);
    // A propagated text takes precedence over the one fieldDelegate supplied.
    if (const auto& propagated = data().propagatedProperties().additionalInformation)
        field.additionalInformation = *propagated;
    auto state = std::make_shared<view::MultiRecordListState>();
    state->renderMode = readOnly ? view::RecordListState::RenderMode::READ_ONLY
                                 : view::RecordListState::RenderMode::EDITABLE;
    state->selectedRecords = rowIds;
    if (allowTableEdit)
        state->allowTableEdit = allowTableEdit->value;
    state->allowAdd = allowAdd.value;
    state->allowEdit = allowEdit.value;
    state->allowDelete = allowDelete.value;
    std::shared_ptr<WidgetTree> tree = buildFieldLeaf(field, std::move(state));
    // The state holds just the current value of a permission; its expression and condition are
    // recorded in the tree under the property's name. An unset property or one with a fixed value
    // adds no entry.
    auto bindPermission = [&](PropertyName name, const std::optional<Property>& property) {
        if (property && property->expression)
            tree->expressions[name] = property->expression;
        if (property && property->whenCondition)
            tree->whenConditions[name] = *property->whenCondition;
    };
    bindPermission(PropertyName::ALLOW_TABLE_EDIT, allowTableEdit);
    bindPermission(PropertyName::ALLOW_ADD, allowAdd);
    bindPermission(PropertyName::ALLOW_EDIT, allowEdit);
    bindPermission(PropertyName::ALLOW_DELETE, allowDelete);
    tree->internalState.multiRecordList = view::MultiRecordListSubState{
        view::stringify(rowIds), config.allowRowDelete, config.allowRowEdit};
    tree->internalState.recordList =
        view::RecordListSubState{columnElements, data().responseRef(), referenceList, contextClass};
    tree->internalState.dataSourceDefinition = std::move(source);
    // Replaces any delegates left by buildFieldLeaf, so the complete list for this view has to be
    // named here.
    tree->delegates = {view::delegates::multiRecordListSetProperties(), view::delegates::field(),
                       view::delegates::multiRecordList()};
    tree->children = std::move(rows);
    return tree;
}

}  // namespace orvane::widgets

namespace orvane::widgets {

namespace {

// The comparison is exact, so "primary" in lower case is SECONDARY, as is a field with no name at
// all.
view::ListTemplateLegacy::Type columnType(const views::FieldElement& field) {
    using Type = view::ListTemplateLegacy::Type;
    const std::optional<std::string>& name = field.fieldName();
    if (name == "Primary")
        return Type::PRIMARY;
    if (name == "Image")
        return Type::IMAGE;
    if (name == "Status")
        return Type::STATUS;
    return Type::SECONDARY;
}

// Copies the actions in their order. The members are filled by position: action, format, icon,
// label, the same sequence that swipeActionsText writes.
std::vector<SwipeAction> swipeActions(
    const std::vector<views::MobileListPage::Config::Action>& actions) {
    std::vector<SwipeAction> out;
    for (const auto& action : actions)
        out.push_back(
            {action.config.action, action.config.format, action.config.icon, action.config.label});
    return out;
}

// Writes the same actions as text, with "null" for an absent part. One action "open" with only the
// label "Open" gives "[SwipeAction(open, null, null, Open)]"; no actions give "[]", as in the text
// listLeaf writes.
std::string swipeActionsText(const std::vector<views::MobileListPage::Config::Action>& actions) {
    std::vector<std::string> texts;
    for (const auto& action : actions)
        texts.push_back(fmt::format("SwipeAction({}, {}, {}, {})", action.config.action,
                                    action.config.format.value_or("null"),
                                    action.config.icon.value_or("null"),
                                    action.config.label.value_or("null")));
    return fmt::format("[{}]", fmt::join(texts, ", "));
}

}  // namespace

// Like listLeaf, builds a loading leaf with its data source, but takes the columns from the first
// child region and adds column types and swipe actions. Further children are not looked at.
WidgetTreeRef WidgetVisitor::visit(const views::MobileListPage& element) {
    const views::MobileListPage::Config& config = element.config;
    bool skyramp = environment().skyramp;
    // Metadata whose first child is no region lists nothing rather than failing the screen.
    const auto* region = element.children.empty()
                             ? nullptr
                             : dynamic_cast<const views::Region*>(element.children.front().get());
    std::vector<views::ElementRef> columnElements =
        region ? region->children : std::vector<views::ElementRef>{};
    std::vector<const views::FieldElement*> fieldElements = fields(columnElements);

    DataSourceDefinition source;
    source.dataPageName = config.referenceList;
    std::vector<std::string> extra;
    // Under skyramp no extra names are selected. Otherwise each row also brings its "qzInsKey",
    // and "qxRefObjectKey" too if a click on the row opens an assignment.
    if (!skyramp) {
        extra.push_back("qzInsKey");
        if (config.rowClickAction == "openAssignment")
            extra.push_back("qxRefObjectKey");
    }
    source.fieldsToSelect = querySelectNames(fieldElements, skyramp, extra);
    source.fieldsForDynamicFiltering =
        querySelectNames(fieldElements, skyramp,
                         skyramp ? std::vector<std::string>{}
                                 : std::vector<std::string>{"qyID", "qxRefObjectInsName"});
    std::vector<DataViewSortBy> sort = querySort(fieldElements);
    // Without a sort order from the columns, the rows with the latest update come first. A single
    // sorted column is enough to drop this default.
    if (sort.empty())
        sort.push_back({"qxUpdateDateTime", "DESC"});
    source.sortBy = std::move(sort);
    // Only propagated parameters count here; there is no fallback to configured ones as in
    // listLeaf.
    if (const auto& parameters = data().propagatedProperties().parameters)
        source.parameters = recordListParameters(entries(*parameters), data(), resolver_,
                                                 element.classID, environment().resolveEnvProperty);

    // The types are keyed by position in `fieldElements`, not in `columnElements`. Code that reads
    // them has to number the fields in the same way.
    view::ListTemplateLegacy legacy;
    for (std::size_t i = 0; i < fieldElements.size(); ++i)
        legacy.columnIndexType.append(static_cast<std::int32_t>(i), columnType(*fieldElements[i]));
    // The configured title serves as both label and title and is used as it stands, without being
    // resolved. The list is always visible at first, and adding needs both a case type and a
    // configured `fabAction`.
    auto tree = listViewTree(
        nextId(), config.title, config.title, std::move(legacy),
        config.caseTypeReference && config.fabAction, true, columnElements, config.referenceList,
        data().propagatedProperties().contextClass.value_or(""), data().responseRef());
    tree->internalState.dataSourceDefinition = std::move(source);
    // The swipe actions are passed twice, as text and as structures, both made from the same
    // config lists. Left comes before right in both forms, and a change to one form has to be made
    // in the other.
    tree->delegates = {view::delegates::listView(
        fmt::format("{}, {}, {}", config.caseTypeReference.value_or("null"),
                    swipeActionsText(config.leftSwipeActions),
                    swipeActionsText(config.rightSwipeActions)),
        config.caseTypeReference, swipeActions(config.leftSwipeActions),
        swipeActions(config.rightSwipeActions))};
    return tree;
}

}  // namespace orvane::widgets
