#include "Orvane/Engine/Contract/Widget.h"

namespace orvane {
namespace {

void walk(const WidgetPtr& widget, bool includeRecordLists,
          const std::function<bool(const Widget&)>& filter, std::vector<WidgetPtr>& out) {
    if (!widget || (filter && !filter(*widget)))
        return;
    out.push_back(widget);
    const bool enter =
        widget->isContainer() || (includeRecordLists && widget->kind() == WidgetKind::RecordList);
    if (!enter)
        return;
    for (const WidgetPtr& child : widget->children())
        walk(child, includeRecordLists, filter, out);
}

}  // namespace

std::vector<WidgetPtr> flatten(const WidgetPtr& widget, bool includeRecordLists,
                               const std::function<bool(const Widget&)>& filter) {
    std::vector<WidgetPtr> out;
    walk(widget, includeRecordLists, filter, out);
    return out;
}

}  // namespace orvane
