#pragma once
// The widget tree: the immutable result of visiting one case response's view metadata. Every
// node holds the widget's id, its displayed state, the view model's internal state, the intent
// delegates, and the bindings of its boolean properties to client expressions and when-rules.
// The widget and view-model layers read it to make the widgets.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Orvane/Widgets/Expression.h"

namespace orvane::widgets {

// The boolean widget properties that expressions and when-conditions drive.
enum class PropertyName {
    SHOW_LABEL,
    VISIBLE,
    DISABLED,
    READ_ONLY,
    REQUIRED,
    ALLOW_TABLE_EDIT,
    ALLOW_ADD,
    ALLOW_EDIT,
    ALLOW_DELETE,
    ALLOW_ROW_DELETE,
    ALLOW_ROW_EDIT,
};
std::string_view propertyNameText(PropertyName name);

// The screen that hosts a widget and a value unique across every tree of one engine.
struct WidgetId {
    std::string hostId;
    std::int64_t value = 0;

    bool operator==(const WidgetId&) const = default;
    auto operator<=>(const WidgetId&) const = default;
    std::string toString() const { return std::to_string(value); }
};

// An atomic counter whose first value is 1; shared by every visit of one engine.
class IdValueFactory {
  public:
    std::int64_t next() { return ++value_; }

  private:
    std::atomic<std::int64_t> value_{0};
};

// The displayed state of a widget as the widget layer receives it: its kind ("TextState"), the
// name and label of named and labelled states, and the kind's other fields in declaration order,
// as text. The typed state records of the widget layer are made from it.
struct WidgetState {
    std::string kind;
    std::optional<std::string> name;
    std::optional<std::string> label;
    std::vector<std::pair<std::string, std::string>> fields;

    bool operator==(const WidgetState&) const = default;
    // The value of a field, or null.
    const std::string* field(std::string_view key) const;
    WidgetState& set(std::string key, std::string value);
    // Without it a literal would convert to bool rather than to std::string.
    WidgetState& set(std::string key, const char* value) {
        return set(std::move(key), std::string(value));
    }
    WidgetState& set(std::string key, bool value) {
        return set(std::move(key), std::string(value ? "true" : "false"));
    }
};

// What the view model keeps beside the displayed state: sub-states by name ("classId", "field",
// "dataSourceDefinition"), each written as text.
struct InternalState {
    std::vector<std::pair<std::string, std::string>> members;

    bool operator==(const InternalState&) const = default;
    InternalState& set(std::string key, std::string value);
};

struct WidgetTree;
using WidgetTreeRef = std::shared_ptr<const WidgetTree>;

struct WidgetTree {
    WidgetId id;
    WidgetState state;
    InternalState internalState;
    // The view-model delegates that handle the widget's intents, in the order they are tried.
    std::vector<std::string> delegates;
    std::map<PropertyName, std::shared_ptr<Expression>> expressions;
    std::map<PropertyName, std::string> whenConditions;
    bool declarative = false;
    // Present for a node (possibly empty), absent for a leaf.
    std::optional<std::vector<WidgetTreeRef>> children;
    // The widget class the factory makes from the view model ("TextWidget").
    std::string widgetKind;

    bool isNode() const { return children.has_value(); }
};

// The tree itself when `predicate` accepts it, else the first direct child it accepts (one
// level only), else null.
const WidgetTree* firstOrNull(const WidgetTree& tree,
                              const std::function<bool(const WidgetTree&)>& predicate);

// The trees' ids as the states list their children: "[3,4,5]".
std::string idList(const std::vector<WidgetTreeRef>& trees);

// The tree in pre-order.
std::vector<const WidgetTree*> flatten(const WidgetTree& tree);

// An indented text dump of a tree: ids, states, internal states, delegates, expressions and
// when-conditions by property, children. Stable across runs for golden files when ids start at 1.
std::string dumpWidgetTree(const WidgetTree& tree);

}  // namespace orvane::widgets
