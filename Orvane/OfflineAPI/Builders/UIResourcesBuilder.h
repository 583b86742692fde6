#pragma once
// The UI resources of an offline case response, from the stored view rules and property
// metadata: the root view and every view it references (the case summary always among them),
// the field definitions of their classes, the component kinds their metadata uses, the root
// reference and, when asked for, the action buttons.

#include <set>
#include <string>

#include "Orvane/Model/Response/UIResources.h"
#include "Orvane/OfflineAPI/Builders/CaseResponseContext.h"

namespace orvane::offline {

using ViewsToPopulate = OrderedMap<std::string, Shared<ViewRule>>;

Task<UIResources> populateResources(CaseResponseContext context, bool includeActionButtons);

// The root view's views with the case summary's added.
Task<ViewsToPopulate> fetchViewsToPopulate(CaseResponseContext context);
// The view and every view it references, directly or through others, depth first; a view
// already among them is not walked again, so references in a loop end.
Task<ViewsToPopulate> getViewsToPopulate(Shared<ViewRule> view, Shared<WorkItem> workItem);
// The component kinds of one view-metadata tree ("type" of every node).
std::set<std::string> getViewTypes(const SerializablePage& page);
// Every kind of the views but "view" and "reference".
OrderedSet<std::string> fetchComponents(const ViewsToPopulate& views);

}  // namespace orvane::offline
