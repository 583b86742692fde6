#pragma once
// The widget tree: the immutable result of visiting one case response's view metadata, one node
// per widget before its view model exists. Every node holds the widget's id, its first state
// record, the view model's internal state, the widget's delegates, and the bindings of its boolean
// properties to client expressions and when-rules. The view-model layer makes the widgets from it
// (WidgetViewModelImpl::fromTree, bottom up).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Orvane/ViewModels/WidgetViewModel.h"
#include "Orvane/Widgets/Tree/Expression.h"
#include "Orvane/Widgets/Tree/PropertyName.h"

namespace orvane::widgets {

struct WidgetTree;
using WidgetTreeRef = std::shared_ptr<const WidgetTree>;

struct WidgetTree {
    view::IdRef id;  // a WidgetId
    view::WidgetStatePtr state;
    view::WidgetInternalState internalState;
    // The view-model delegates that handle the widget's intents, in the order they are tried.
    std::vector<view::DelegateSpec> delegates;
    std::map<PropertyName, std::shared_ptr<Expression>> expressions;
    std::map<PropertyName, std::string> whenConditions;
    bool declarative = false;
    // Present for a node (possibly empty), absent for a leaf.
    std::optional<std::vector<WidgetTreeRef>> children;

    bool isNode() const { return children.has_value(); }
    // The name of a named state, else null.
    const std::string* name() const;
    // The widget class the node becomes ("TextWidget").
    std::string_view widgetKind() const { return view::widgetClassName(state->kind()); }
};

// The state of `tree` as the record `S` (which it must be).
template <class S>
const S& stateOf(const WidgetTree& tree) {
    return static_cast<const S&>(*tree.state);
}

// The tree itself when `predicate` accepts it, else the first direct child it accepts (one
// level only), else null.
const WidgetTree* firstOrNull(const WidgetTree& tree,
                              const std::function<bool(const WidgetTree&)>& predicate);

// The trees' ids, in order.
std::vector<view::IdRef> ids(const std::vector<WidgetTreeRef>& trees);

// The tree in pre-order.
std::vector<const WidgetTree*> flatten(const WidgetTree& tree);

// An indented text dump of a tree: ids, states, internal states, delegates, expressions and
// when-conditions by property, children. Stable across runs for golden files when ids start at 1.
std::string dumpWidgetTree(const WidgetTree& tree);

}  // namespace orvane::widgets
