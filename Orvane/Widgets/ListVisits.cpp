// The visits of the list views whose rows a data view delivers later: the leaf carries the data
// source it will be read from.

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Orvane/Widgets/DataSources.h"
#include "Orvane/Widgets/WidgetVisitor.h"
#include "Platform/Foundation/ASCII.h"

namespace orvane::widgets {

namespace {

using namespace views;

// The comparison ignores ASCII case, so "GALLERY" gives "Gallery"; a name that matches neither
// word, the empty one included, falls back to "Table".
std::string listTemplate(const std::string& name) {
    if (equalsIgnoringASCIICase(name, "gallery"))
        return "Gallery";
    if (equalsIgnoringASCIICase(name, "timeline"))
        return "TimeLine";
    return "Table";
}

// The two overloads turn either map type into the pair list recordListParameters takes. A std::map
// yields its pairs sorted by key, so these parameters come out in name order.
std::vector<std::pair<std::string, std::string>> entries(
    const std::map<std::string, std::string>& map) {
    return {map.begin(), map.end()};
}

// The pairs keep the iteration order of the OrderedMap; nothing is sorted here.
std::vector<std::pair<std::string, std::string>> entries(
    const OrderedMap<std::string, std::string>& map) {
    return {map.begin(), map.end()};
}

}  // namespace

// Drops the report fields that the metadata does not know under the data page's class. The order
// of rdFields is kept, and so are repeated names.
std::vector<std::string> WidgetVisitor::sanitizedRDFields(const DataPageMeta& meta) {
    std::vector<std::string> names;
    for (const std::string& name : meta.rdFields) {
        if (data().field(name, meta.classID))
            names.push_back(name);
    }
    return names;
}

// Builds the leaf for both list visits; `listPage` decides which names are selected and whether
// propagated visibility applies. No rows are read here, so the leaf starts as loading with an
// empty item list.
WidgetTreeRef WidgetVisitor::listLeaf(const ListViewConfig& config,
                                      const std::optional<std::string>& classId, bool listPage) {
    bool skyramp = environment().skyramp;
    // May be null when nothing is known of the data page; the later uses of `meta` test for that.
    const DataPageMeta* meta = data().dataPages().get(config.referenceList);
    // Metadata without a preset lists nothing rather than failing the screen.
    const ListViewConfig::Preset* preset =
        config.presets.empty() ? nullptr : &config.presets.front();
    // Without a preset there are no columns, hence no fields, no sort entries and no static
    // filter, but the leaf is still built.
    std::vector<ElementRef> columnElements =
        preset ? columns(preset->children) : std::vector<ElementRef>{};
    std::vector<const FieldElement*> fieldElements = fields(columnElements);

    DataSourceDefinition source;
    source.dataPageName = config.referenceList;
    std::vector<std::string> selectNames = querySelectNames(fieldElements, skyramp);
    if (listPage) {
        // Outside skyramp mode the key names are passed as extras, so they are requested even when
        // no column shows them; a name already among the fields is not repeated.
        source.fieldsToSelect = querySelectNames(
            fieldElements, skyramp,
            skyramp ? std::vector<std::string>{} : std::vector<std::string>{"qzInsKey"});
        source.fieldsForDynamicFiltering =
            querySelectNames(fieldElements, skyramp,
                             skyramp ? std::vector<std::string>{}
                                     : std::vector<std::string>{"qyID", "qxRefObjectInsName"});
    } else {
        // An embedded list selects the known report fields in place of the column fields. If the
        // metadata is missing or none of its names is known, the column fields are selected
        // instead; the searched fields are the column fields either way.
        std::vector<std::string> reportFields =
            meta ? sanitizedRDFields(*meta) : std::vector<std::string>{};
        source.fieldsToSelect = reportFields.empty() ? selectNames : reportFields;
        source.fieldsForDynamicFiltering = selectNames;
    }
    // Filter text that is not JSON makes toFilter fail, and nothing here catches that.
    if (preset && preset->config && preset->config->filterExpression)
        source.staticFilter = toFilter(*preset->config->filterExpression);
    // The optional is filled even when no field sorts: it then holds an empty list, not nullopt.
    source.sortBy = querySort(fieldElements);
    // Must follow the choice of fieldsToSelect. In skyramp mode {"Name", "ID"} gives false and
    // {"Name"} gives true; outside that mode the result is true whatever is selected.
    source.distinctResultsOnly =
        !skyramp || std::find(source.fieldsToSelect.begin(), source.fieldsToSelect.end(), "ID") ==
                        source.fieldsToSelect.end();
    // Propagated parameters replace the configured ones as a whole; the two sets are not merged,
    // even when the propagated map is empty.
    const PropagatedProperties& propagated = data().propagatedProperties();
    if (propagated.parameters)
        source.parameters =
            recordListParameters(entries(*propagated.parameters), data(), resolver_, classId);
    else if (config.parameters)
        source.parameters =
            recordListParameters(entries(*config.parameters), data(), resolver_, classId);

    // A list page ignores a propagated visibility and stays visible.
    std::optional<Property> visible = listPage ? std::nullopt : propagated.visible;
    auto tree = std::make_shared<WidgetTree>();
    tree->id = nextId();
    tree->state.kind = "ListViewState";
    tree->state.label = resolve(config.label).stringOr("");
    // Adding records takes both the flag and a case type reference; the flag alone gives false.
    tree->state.set("title", resolve(config.title).stringOr(""))
        .set("template", listTemplate(config.templateName))
        .set("allowAddingNewRecords", config.allowAddingNewRecords && config.caseTypeReference)
        .set("visible", visible ? visible->value : true)
        .set("loading", true)
        .set("moreItemsAvailable", false)
        .set("items", "[]");
    tree->internalState.set("filterable", "Filterable(filter=, page=1)");
    tree->internalState.set("recordList",
                            fmt::format("RecordList(columns={}, referenceList={}, contextClass={})",
                                        columnElements.size(), config.referenceList,
                                        propagated.contextClass.value_or("")));
    // The suffix only marks that metadata exists; its content is not written out.
    tree->internalState.set("dataSourceDefinition",
                            source.toString() + (meta ? " localMetadata" : ""));
    tree->delegates = {fmt::format("ListViewModelDelegate({}, [], [])",
                                   config.caseTypeReference.value_or("null"))};
    // Only an embedded list can be shown or hidden from outside, so it alone gets this delegate
    // and the expression or condition that recomputes VISIBLE.
    if (!listPage) {
        tree->delegates.push_back("ListViewWidgetSetPropertiesViewModelDelegate");
        if (visible && visible->expression)
            tree->expressions[PropertyName::VISIBLE] = visible->expression;
        if (visible && visible->whenCondition)
            tree->whenConditions[PropertyName::VISIBLE] = *visible->whenCondition;
    }
    tree->widgetKind = "ListViewWidget";
    return tree;
}

WidgetTreeRef WidgetVisitor::visit(const views::ListView& element) {
    return listLeaf(element.config, element.classID, false);
}

WidgetTreeRef WidgetVisitor::visit(const views::ListPage& element) {
    return listLeaf(element.config, element.classID, true);
}

}  // namespace orvane::widgets
