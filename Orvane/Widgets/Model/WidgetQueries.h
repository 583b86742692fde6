#pragma once
// Queries over a widget's subtree. They read the tree through the view models (a widget's
// children are its view model's children, in order) and change nothing; they keep no index.
//
// The full walk visits a widget, then the full walks of its children in order, entering every
// widget that has children. `flatten` enters only containers and, when asked, record lists.
// Searches are lazy: they stop asking at the first match.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Orvane/Widgets/Model/Widget.h"

namespace orvane::widgets {
class Expression;
}

namespace orvane::view {

using WidgetPredicate = std::function<bool(const Widget&)>;

// Calls `action` on `widget`, then, when `visitChildrenOf(widget)`, walks its children the same
// way.
void forEach(const WidgetPtr& widget, const WidgetPredicate& visitChildrenOf,
             const std::function<void(const WidgetPtr&)>& action);
// True when `predicate` holds for the widget or for some widget below it.
bool any(const Widget& widget, const WidgetPredicate& predicate);
// True when `predicate` holds for the widget and every widget below it. Asks the widget and then
// its children in order until a child's subtree fails, whatever the widget itself gave.
bool all(const Widget& widget, const WidgetPredicate& predicate);
bool contains(const Widget& widget, const IdRef& childId);
bool contains(const Widget& widget, const Widget& child);
// The widget and, when it is a container (or a record list with `searchInRecordList`), the
// flattening of each child; empty when `predicate` refuses the widget.
std::vector<WidgetPtr> flatten(const WidgetPtr& widget, bool searchInRecordList = false,
                               const WidgetPredicate& predicate = {});

// A lazy full-walk search: each call of next() walks on to the next widget that `matches`.
class WidgetSearch {
  public:
    WidgetSearch(WidgetPtr root, std::function<bool(const WidgetPtr&)> matches);
    // Null once the walk is over.
    WidgetPtr next();

  private:
    struct Frame {
        WidgetPtr widget;
        std::shared_ptr<const std::vector<WidgetPtr>> children;
        std::size_t nextChild = 0;
    };
    std::function<bool(const WidgetPtr&)> matches_;
    WidgetPtr pending_;
    std::vector<Frame> stack_;
};

// The widgets' ids, in order.
std::vector<IdRef> idsOf(const std::vector<WidgetPtr>& widgets);

// The first widget of the full walk that satisfies `predicate`; NoSuchElementException "Sequence
// is empty." when none does.
WidgetPtr first(const WidgetPtr& root, const WidgetPredicate& predicate);
WidgetPtr firstOrNull(const WidgetPtr& root, const WidgetPredicate& predicate);
WidgetPtr firstStateOrNull(const WidgetPtr& root,
                           const std::function<bool(const WidgetState&)>& predicate);
// The first widget whose state is a field state satisfying `predicate`, when it is a field widget
// (a matching address or scalar list ends the search with null).
std::shared_ptr<FieldWidget> firstFieldStateOrNull(
    const WidgetPtr& root, const std::function<bool(const FieldState&)>& predicate);
// NoSuchElementException "Sequence is empty." when no widget has the id.
WidgetPtr find(const WidgetPtr& root, const IdRef& id);
WidgetPtr findOrNull(const WidgetPtr& root, const IdRef& id);
std::vector<WidgetPtr> findAll(const WidgetPtr& root, const WidgetPredicate& predicate);
// The widgets with any of `ids`, in walk order.
std::vector<WidgetPtr> findAll(const WidgetPtr& root, const std::vector<IdRef>& ids);
// The fields an expression argument names: those named `argumentName`, behind the expression's
// context path and a "." when it has one.
WidgetSearch forArgument(const WidgetPtr& root, const widgets::Expression& expression,
                         const std::string& argumentName);

}  // namespace orvane::view
