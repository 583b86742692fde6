// Tables of selectable records (simple table selects, checkbox and multi-select lists) and scalar
// lists, whose children are field widgets generated from their values.

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Orvane/Model/Record.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Widgets/Tree/WidgetVisitor.h"
#include "Platform/Foundation/ASCII.h"

namespace orvane::widgets {

namespace {

using namespace views;

constexpr std::string_view kTableTreeTag = "WidgetTreeFactory";

bool readOnlyMode(const std::optional<std::string>& renderMode) {
    return renderMode && equalsIgnoringASCIICase(*renderMode, "readonly");
}

std::vector<std::pair<std::string, std::string>> parameterEntries(
    const OrderedMap<std::string, std::string>& map) {
    return {map.begin(), map.end()};
}

}  // namespace

WidgetTreeRef WidgetVisitor::buildSimpleTableSelectStateTree(
    const FieldConfig& config, const std::string& contextClass, const std::string& referenceList,
    const std::string& selectionKey, const std::optional<std::string>& renderMode,
    const std::optional<AnnotatedString>& selectedRows, const std::vector<ElementRef>& columns,
    bool multiselect, std::vector<WidgetTreeRef> promotedFilters,
    const TableDataSourceFactory& factory) {
    FieldStateData field = fieldDelegate(config, referenceList);
    std::vector<std::string> recordKeys =
        getRecordKeys(data(), referenceList, selectionKey, field.classId);
    bool readOnly = readOnlyMode(renderMode);

    std::vector<PageRef> selected;
    if (selectedRows) {
        AnnotatedStringResult rows = resolve(*selectedRows);
        if (multiselect) {
            if (const std::vector<PageRef>* pages = rows.pageListOrNull())
                selected = *pages;
        } else if (const PageRef* page = rows.pageOrNull(); page && *page) {
            // A single selection counts only when one of its keys holds a value.
            bool chosen = std::any_of(recordKeys.begin(), recordKeys.end(), [&](const auto& key) {
                const SerializablePageElement* value = (*page)->get(key);
                return value && !scalarText(*value).value_or("").empty();
            });
            if (chosen)
                selected.push_back(*page);
        }
    }

    std::optional<DataSourceDefinition> source;
    std::vector<WidgetTreeRef> rows;
    if (readOnly) {
        rows = childVisitor()->records(selected, referenceList, columns, contextClass, 0,
                                       std::nullopt, std::nullopt, std::nullopt);
    } else {
        std::vector<DataSourceParameter> parameters;
        if (const auto& propagated = data().propagatedProperties().parameters)
            parameters = recordListParameters(parameterEntries(*propagated), data(), resolver_,
                                              field.classId, environment().resolveEnvProperty);
        source = factory(std::move(parameters), recordKeys);
    }

    std::vector<view::IdRef> rowIds = ids(rows);
    field.value = view::stringify(rowIds);
    auto state = std::make_shared<view::SimpleTableSelectState>();
    state->renderMode = readOnly ? view::RecordListState::RenderMode::READ_ONLY
                                 : view::RecordListState::RenderMode::EDITABLE;
    state->selectedRecords = std::move(rowIds);
    state->multiselect = multiselect;
    state->promotedFilters = ids(promotedFilters);
    std::shared_ptr<WidgetTree> tree = buildFieldLeaf(field, std::move(state));
    tree->internalState.recordList =
        view::RecordListSubState{columns, data().responseRef(), referenceList, contextClass};
    tree->internalState.simpleTableSelect =
        view::SimpleTableSelectSubState{std::move(selected), recordKeys, {}, {}};
    tree->internalState.dataSourceDefinition = std::move(source);
    tree->delegates.push_back(view::delegates::simpleTableSelect());
    rows.insert(rows.end(), promotedFilters.begin(), promotedFilters.end());
    tree->children = std::move(rows);
    return tree;
}

DataSourceDefinition WidgetVisitor::tableSource(
    std::string pageName, std::vector<DataSourceParameter> parameters,
    const std::vector<const FieldElement*>& columnFields,
    const std::vector<std::string>& recordKeys) {
    DataSourceDefinition definition;
    if (const DataPageMeta* meta = data().dataPages().get(pageName))
        definition.localMetadata = *meta;
    definition.dataPageName = std::move(pageName);
    definition.parameters = std::move(parameters);
    if (!columnFields.empty() || !recordKeys.empty())
        definition.fieldsToSelect =
            querySelectNames(columnFields, environment().skyramp, recordKeys);
    return definition;
}

WidgetTreeRef WidgetVisitor::visit(const views::SimpleTableSelect& element) {
    const Config::SimpleTableSelect& config = element.config;
    std::string contextClass =
        config.contextClass ? resolve(*config.contextClass).string() : std::string();
    bool single = config.selectionMode == "single";
    const std::optional<AnnotatedString>& list =
        single ? config.contextPage : config.readonlyContextList;
    if (!list)
        throw IllegalArgumentException(kRequiredValueWasNull);
    const Config::SimpleTableSelect::Preset* preset =
        config.presets.empty() ? nullptr : &config.presets.front();
    std::vector<ElementRef> presetColumns =
        preset ? columns(preset->children) : std::vector<ElementRef>{};
    std::vector<const FieldElement*> presetFields = fields(presetColumns);
    std::vector<ElementRef> tableColumns =
        presetFields.empty() ? config.columnsFromDetailsDisplay() : presetColumns;

    PropagatedProperties filterSection;
    filterSection.filterSection = true;
    std::vector<WidgetTreeRef> promoted =
        visitChildren(config.promotedFilters, std::move(filterSection));

    std::string pageName = config.referenceList.value();
    auto factory = [&](std::vector<DataSourceParameter> parameters,
                       const std::vector<std::string>& recordKeys) {
        DataSourceDefinition definition =
            tableSource(pageName, std::move(parameters), presetFields, recordKeys);
        if (preset && preset->config && preset->config->filterExpression)
            definition.staticFilter = toFilter(*preset->config->filterExpression);
        definition.sortBy = querySort(presetFields);
        return definition;
    };
    return buildSimpleTableSelectStateTree(config, contextClass, list->value(),
                                           config.selectionKey.value(), config.renderMode, list,
                                           tableColumns, !single, std::move(promoted), factory);
}

WidgetTreeRef WidgetVisitor::multiselectTable(const Config::Multiselect& config) {
    std::string contextClass = resolve(config.contextClass).string();
    std::vector<ElementRef> tableColumns = config.columnsFromDetailsDisplay();
    std::vector<const FieldElement*> columnFields = fields(tableColumns);
    std::string pageName = config.referenceList.value();
    auto factory = [&](std::vector<DataSourceParameter> parameters,
                       const std::vector<std::string>& recordKeys) {
        // Without a field column nothing is asked for, not even the keys.
        return tableSource(pageName, std::move(parameters), columnFields,
                           columnFields.empty() ? std::vector<std::string>{} : recordKeys);
    };
    return buildSimpleTableSelectStateTree(config, contextClass, config.readonlyContextList.value(),
                                           config.selectionKey, config.renderMode,
                                           config.readonlyContextList, tableColumns,
                                           config.selectionMode != "single", {}, factory);
}

WidgetTreeRef WidgetVisitor::visit(const views::CheckboxList& element) {
    return multiselectTable(element.config);
}

WidgetTreeRef WidgetVisitor::visit(const views::Multiselect& element) {
    return multiselectTable(element.config);
}

WidgetTreeRef WidgetVisitor::visit(const views::ScalarList& element) {
    view::IdRef id = nextId();
    auto config = decodeJson<Config::Base>(element.config);
    FieldStateData field = fieldDelegate(config);
    AnnotatedStringResult values = resolve(config.value);

    std::vector<WidgetTreeRef> children;
    const JsonObject* raw = element.config.isObject() ? &element.config.asObject() : nullptr;
    const JsonElement* componentType = raw ? raw->find("componentType") : nullptr;
    const auto* texts = values.get<std::vector<std::string>>();
    if (texts && componentType) {
        std::shared_ptr<WidgetVisitor> child = childVisitor();
        std::string typeText =
            componentType->isString() ? componentType->asString() : componentType->toString();
        for (const std::string& value : *texts) {
            JsonObject childConfig = *raw;
            childConfig.insertOrAssign("value", JsonElement::fromString(value));
            JsonElement json(JsonObject{{"type", *componentType},
                                        {"config", JsonElement(std::move(childConfig))}});
            ElementRef childElement;
            try {
                childElement = fromJson<ViewElementSerializer>(json);
            } catch (const Throwable&) {
                data().logMessage(
                    LogLevel::Warning, kTableTreeTag,
                    "Unexpected component type passed to ScalarList configuration: " + typeText);
                continue;
            }
            children.push_back(childElement->accept<WidgetTreeRef>(*child));
        }
    }

    auto state = std::make_shared<view::ScalarListState>();
    applyFieldData(*state, field);
    state->children = ids(children);
    auto tree = std::make_shared<WidgetTree>();
    tree->id = id;
    tree->state = std::move(state);
    tree->delegates = {view::delegates::container(), view::delegates::fieldSetProperties()};
    tree->expressions = field.expressions();
    tree->whenConditions = field.whenConditions();
    tree->children = std::move(children);
    return tree;
}

}  // namespace orvane::widgets
