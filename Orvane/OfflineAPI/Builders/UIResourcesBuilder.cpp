/*
 * Walks the graph of view rules that starts at the root view and turns the views found into the UI
 * resources of the response. The map of views, keyed by rule name, drives every later step: it
 * gives the classes whose property metadata is loaded, the view metadata that is sent and the
 * component kinds. The walk therefore has to finish before anything else is built. The public
 * functions start coroutines that own their arguments, and a shared walk object lets the recursive
 * calls fill one map.
 */
#include "Orvane/OfflineAPI/Builders/UIResourcesBuilder.h"

#include "Orvane/OfflineAPI/Builders/ActionButtonsBuilder.h"
#include "Orvane/OfflineAPI/Utils/PageValues.h"
#include "Platform/Foundation/NoDestructor.h"

namespace orvane::offline {
namespace {

constexpr std::string_view kCaseSummary = "qyCaseSummary";

const std::set<std::string, std::less<>>& componentsToExclude() {
    // Never destroyed: engine threads may still use it while the process exits.
    static const NoDestructor<std::set<std::string, std::less<>>> kinds(
        std::set<std::string, std::less<>>{"view", "reference"});
    return *kinds;
}

// Held by shared_ptr, so that the frames of a recursive walk, and a second walk started for the
// case summary, add to the same map.
struct ViewWalk {
    ViewsToPopulate views;
};

Task<void> walkViews(Shared<ViewRule> view, Shared<WorkItem> workItem,
                     std::shared_ptr<ViewWalk> walk) {
    // The view is entered before its references are followed. With A referencing B and B
    // referencing A, the walk of B finds A already present and stops; entering it afterwards would
    // recurse without end.
    walk->views.insertOrAssign(view->qyRuleName(), view);
    for (const std::string& name : view->referencedViewsList()) {
        Shared<ViewRule> referenced = co_await view->getReferencedView(name, workItem);
        // A reference that resolves to null is skipped. The test uses the name of the resolved
        // rule, because that is the key walkViews stores it under.
        if (!referenced || walk->views.contains(referenced->qyRuleName()))
            continue;
        co_await walkViews(std::move(referenced), workItem, walk);
    }
}

Task<ViewsToPopulate> viewsOf(Shared<ViewRule> view, Shared<WorkItem> workItem,
                              std::shared_ptr<ViewWalk> walk) {
    co_await walkViews(std::move(view), std::move(workItem), walk);
    co_return std::move(walk->views);
}

Task<ViewsToPopulate> viewsWithSummary(CaseResponseContext context) {
    auto walk = std::make_shared<ViewWalk>();
    co_await walkViews(context.referencedView, context.referencedWorkItem, walk);
    // The summary is loaded only when the root walk did not reach it. Its own walk reuses the map,
    // so views it shares with the root view are not walked twice.
    if (!walk->views.contains(kCaseSummary)) {
        Shared<ViewRule> summary =
            co_await context.referencedWorkItem->getView(std::string(kCaseSummary));
        if (!walk->views.contains(summary->qyRuleName()))
            co_await walkViews(std::move(summary), context.referencedWorkItem, walk);
    }
    co_return std::move(walk->views);
}

Field fieldDefinitionOf(const SerializablePage& definition) {
    Field field;
    field.classID = definition.getString("classID");
    field.type = definition.getString("type");
    field.maxLength = getIntOrNull(definition, "maxLength");
    field.datasource = getPageOrNull(definition, "datasource");
    field.isDeclarativeTarget = getBooleanOrNull(definition, "isDeclarativeTarget");
    field.pageClass = getStringOrNull(definition, "pageClass");
    field.dataRetrievalType = getStringOrNull(definition, "dataRetrievalType");
    field.displayAs = getStringOrNull(definition, "displayAs");
    field.label = getStringOrNull(definition, "label");
    return field;
}

// Children are visited even when the node itself has no "type". Repeated kinds collapse in the
// set: a "view" node with two "TextInput" children adds two kinds, not three.
void addViewTypes(const SerializablePage& page, std::set<std::string>& kinds) {
    if (auto type = getStringOrNull(page, "type"))
        kinds.insert(*type);
    if (page.containsKey("children")) {
        for (const auto& child : getPageList(page, "children"))
            addViewTypes(*child, kinds);
    }
}

Task<UIResources> populateUIResources(CaseResponseContext context, bool includeActionButtons) {
    // Refers into this coroutine's own copy of the context, so it stays valid across the
    // suspensions below.
    const Shared<WorkItem>& workItem = context.referencedWorkItem;
    ViewsToPopulate views = co_await viewsWithSummary(context);

    // Several views can share a class; each class is requested once, in the order in which the
    // views first name it.
    std::vector<std::string> classes;
    for (const auto& [name, view] : views) {
        const std::string& viewClass = view->viewClassForClientStore();
        if (std::find(classes.begin(), classes.end(), viewClass) == classes.end())
            classes.push_back(viewClass);
    }
    std::vector<PageRef> metadata = co_await workItem->getPropertiesMetadata(std::move(classes));

    ResourcesBuilder resources;
    resources.fields([&](FieldsBuilder& fields) {
        for (const auto& page : metadata) {
            // A property may have several definitions, from one metadata page or from several. All
            // are added under its name, and ResponseContentBuilder later chooses one by class and
            // type.
            for (const auto& [property, unused] : *page) {
                for (const auto& definition : getPageList(*page, property))
                    fields.field(property, fieldDefinitionOf(*definition));
            }
        }
    });
    resources.views([&](ViewsBuilder& builder) {
        for (const auto& [name, view] : views) {
            // "classID" is set on a new page made from the view's entries, and it is the class of
            // the case whatever class the view belongs to.
            auto copy = MutableSerializablePage::make(view->qxViewMetadata()->entries());
            copy->set("classID", workItem->className());
            builder.view(name, JsonElement(JsonArray{copy->toJson()}));
        }
    });

    ActionButtons buttons;
    if (includeActionButtons)
        buttons = co_await ActionButtonsBuilder(context).build();
    // This name is also a key of `views`, because the walk begins by entering the root view under
    // its rule name.
    ViewReference root{
        ViewReferenceConfig{context.referencedView->qyRuleName(), "caseInfo.content", "view"},
        "reference"};
    co_return UIResources::withEmptyContext(resources.build(), fetchComponents(views),
                                            std::move(root), std::move(buttons));
}

}  // namespace

Task<UIResources> populateResources(CaseResponseContext context, bool includeActionButtons) {
    return populateUIResources(std::move(context), includeActionButtons);
}

Task<ViewsToPopulate> fetchViewsToPopulate(CaseResponseContext context) {
    return viewsWithSummary(std::move(context));
}

// Starts from an empty map and, unlike fetchViewsToPopulate, does not add the case summary.
Task<ViewsToPopulate> getViewsToPopulate(Shared<ViewRule> view, Shared<WorkItem> workItem) {
    return viewsOf(std::move(view), std::move(workItem), std::make_shared<ViewWalk>());
}

std::set<std::string> getViewTypes(const SerializablePage& page) {
    std::set<std::string> kinds;
    addViewTypes(page, kinds);
    return kinds;
}

OrderedSet<std::string> fetchComponents(const ViewsToPopulate& views) {
    // Kinds of all views are merged before filtering, so each is added once and in sorted order.
    std::set<std::string> kinds;
    for (const auto& [name, view] : views)
        addViewTypes(*view->qxViewMetadata(), kinds);
    ComponentsBuilder components;
    for (const auto& kind : kinds) {
        if (!componentsToExclude().contains(kind))
            components.component(kind);
    }
    return components.build();
}

}  // namespace orvane::offline
