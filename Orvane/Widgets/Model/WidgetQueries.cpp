/*
 * Walks a widget's subtree depth first, a parent before its children, taking the children from
 * each view model. The recursive functions visit or test the tree in one go, whereas WidgetSearch
 * keeps its own stack and hands out one match per call to next. The lookups by predicate, state,
 * id or argument name are searches with different tests, either stopped at the first match or
 * drained into a list.
 */
#include "Orvane/Widgets/Model/WidgetQueries.h"

#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Widgets/Tree/Expression.h"

namespace orvane::view {

namespace {

constexpr const char* kSequenceIsEmpty = "Sequence is empty.";

std::shared_ptr<const std::vector<WidgetPtr>> childrenOf(const Widget& widget) {
    return widget.viewModel()->children();
}

// A widget refused by the predicate takes its whole subtree with it; an empty predicate accepts
// everything.
void flattenInto(const WidgetPtr& widget, bool searchInRecordList, const WidgetPredicate& predicate,
                 std::vector<WidgetPtr>& out) {
    if (predicate && !predicate(*widget))
        return;
    out.push_back(widget);
    // Widgets of other kinds, a list view for one, are listed but not entered, even if their view
    // model has children.
    const bool enter = dynamic_cast<const ContainerWidget*>(widget.get()) ||
                       (searchInRecordList && dynamic_cast<const RecordListWidget*>(widget.get()));
    if (!enter)
        return;
    for (const WidgetPtr& child : *childrenOf(*widget))
        flattenInto(child, searchInRecordList, predicate, out);
}

}  // namespace

void forEach(const WidgetPtr& widget, const WidgetPredicate& visitChildrenOf,
             const std::function<void(const WidgetPtr&)>& action) {
    // The action runs before the question about children, so a widget whose children are refused
    // is still acted on, unlike in flatten. Children are read afterwards and reflect what the
    // action changed.
    action(widget);
    if (!visitChildrenOf(*widget))
        return;
    for (const WidgetPtr& child : *childrenOf(*widget))
        forEach(child, visitChildrenOf, action);
}

bool any(const Widget& widget, const WidgetPredicate& predicate) {
    if (predicate(widget))
        return true;
    for (const WidgetPtr& child : *childrenOf(widget)) {
        if (any(*child, predicate))
            return true;
    }
    return false;
}

bool all(const Widget& widget, const WidgetPredicate& predicate) {
    // A failure here does not stop the walk; only a failing subtree does. If the root fails and
    // its two leaf children pass, the predicate runs three times and the result is false.
    const bool self = predicate(widget);
    for (const WidgetPtr& child : *childrenOf(widget)) {
        if (!all(*child, predicate))
            return false;
    }
    return self;
}

bool contains(const Widget& widget, const IdRef& childId) {
    return any(widget, [&](const Widget& candidate) { return candidate.id() == childId; });
}

bool contains(const Widget& widget, const Widget& child) {
    // Compares addresses, so another widget with the same id does not count; a widget contains
    // itself.
    return any(widget, [&](const Widget& candidate) { return &candidate == &child; });
}

std::vector<WidgetPtr> flatten(const WidgetPtr& widget, bool searchInRecordList,
                               const WidgetPredicate& predicate) {
    std::vector<WidgetPtr> out;
    flattenInto(widget, searchInRecordList, predicate, out);
    return out;
}

WidgetSearch::WidgetSearch(WidgetPtr root, std::function<bool(const WidgetPtr&)> matches)
    : matches_(std::move(matches)), pending_(std::move(root)) {}

// Each call resumes where the last one stopped. For a root R with children A and B, and C under A,
// the order is R, A, C, B. After the last widget, as with a null root, it returns null.
WidgetPtr WidgetSearch::next() {
    for (;;) {
        if (pending_) {
            WidgetPtr widget = std::move(pending_);
            pending_ = nullptr;
            const bool match = matches_(widget);
            // The frame is pushed before a match is returned, so the next call goes on into the
            // match's own children. It shares ownership of the child list, which keeps the index
            // valid between calls.
            stack_.push_back(Frame{widget, childrenOf(*widget), 0});
            if (match)
                return widget;
            continue;
        }
        if (stack_.empty())
            return nullptr;
        Frame& top = stack_.back();
        if (top.nextChild < top.children->size()) {
            // The index moves on before the descent, so coming back to this frame continues with
            // the next sibling.
            pending_ = (*top.children)[top.nextChild++];
        } else {
            stack_.pop_back();
        }
    }
}

WidgetPtr first(const WidgetPtr& root, const WidgetPredicate& predicate) {
    WidgetPtr found = firstOrNull(root, predicate);
    if (!found)
        throw NoSuchElementException(kSequenceIsEmpty);
    return found;
}

WidgetPtr firstOrNull(const WidgetPtr& root, const WidgetPredicate& predicate) {
    // Capturing the predicate by reference works because the search ends within this statement.
    return WidgetSearch(root, [&](const WidgetPtr& widget) { return predicate(*widget); }).next();
}

WidgetPtr firstStateOrNull(const WidgetPtr& root,
                           const std::function<bool(const WidgetState&)>& predicate) {
    return WidgetSearch(root, [&](const WidgetPtr& widget) { return predicate(*widget->state()); })
        .next();
}

std::shared_ptr<FieldWidget> firstFieldStateOrNull(
    const WidgetPtr& root, const std::function<bool(const FieldState&)>& predicate) {
    WidgetPtr found = WidgetSearch(root, [&](const WidgetPtr& widget) {
                          WidgetStatePtr state = widget->state();
                          // Null for a state that is not a field's, so the predicate sees fields
                          // only.
                          const auto* field = stateAs<FieldState>(state.get());
                          return field && predicate(*field);
                      }).next();
    return std::dynamic_pointer_cast<FieldWidget>(found);
}

WidgetPtr find(const WidgetPtr& root, const IdRef& id) {
    WidgetPtr found = findOrNull(root, id);
    if (!found)
        throw NoSuchElementException(kSequenceIsEmpty);
    return found;
}

WidgetPtr findOrNull(const WidgetPtr& root, const IdRef& id) {
    return WidgetSearch(root, [&](const WidgetPtr& widget) { return widget->id() == id; }).next();
}

std::vector<WidgetPtr> findAll(const WidgetPtr& root, const WidgetPredicate& predicate) {
    std::vector<WidgetPtr> found;
    WidgetSearch search(root, [&](const WidgetPtr& widget) { return predicate(*widget); });
    // Matches nested inside other matches are collected too.
    while (WidgetPtr next = search.next())
        found.push_back(std::move(next));
    return found;
}

std::vector<WidgetPtr> findAll(const WidgetPtr& root, const std::vector<IdRef>& ids) {
    return findAll(root, [&](const Widget& widget) {
        // Each widget is checked against the list, so an id repeated in it adds no widget twice,
        // and the order is that of the tree.
        return std::find(ids.begin(), ids.end(), widget.id()) != ids.end();
    });
}

std::vector<IdRef> idsOf(const std::vector<WidgetPtr>& widgets) {
    std::vector<IdRef> ids;
    ids.reserve(widgets.size());
    for (const WidgetPtr& widget : widgets)
        ids.push_back(widget->id());
    return ids;
}

WidgetSearch forArgument(const WidgetPtr& root, const widgets::Expression& expression,
                         const std::string& argumentName) {
    const std::string& contextPath = expression.contextPath();
    // With context path "order" and argument "total" the field name sought is "order.total"; with
    // an empty path it is "total".
    std::string target = contextPath.empty() ? argumentName : contextPath + "." + argumentName;
    // The search outlives this call, so it owns the target string instead of referring to the
    // local one. Nothing is visited until the caller asks for the first match.
    return WidgetSearch(root, [target = std::move(target)](const WidgetPtr& widget) {
        WidgetStatePtr state = widget->state();
        const auto* field = stateAs<FieldState>(state.get());
        return field && field->name == target;
    });
}

}  // namespace orvane::view
