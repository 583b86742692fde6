/*
 * Searches, flattens and prints widget trees, and edits the ordered key-value lists their states
 * hold. Both `set` methods go through one helper that replaces an existing key instead of adding
 * it twice. The dump walks a tree depth first and writes those lists in stored order, so the order
 * of `set` calls shows in the text.
 */
#include "Orvane/Widgets/WidgetTree.h"

#include <array>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace orvane::widgets {

namespace {

// Indexed by the enumerator's numeric value: the order must match PropertyName, and a new
// enumerator needs an entry here, or its lookup reads past the end.
constexpr std::array<std::string_view, 11> kPropertyNames{
    "SHOW_LABEL",   "VISIBLE",          "DISABLED",      "READ_ONLY",
    "REQUIRED",     "ALLOW_TABLE_EDIT", "ALLOW_ADD",     "ALLOW_EDIT",
    "ALLOW_DELETE", "ALLOW_ROW_DELETE", "ALLOW_ROW_EDIT"};

void setMember(std::vector<std::pair<std::string, std::string>>& members, std::string key,
               std::string value) {
    // An existing key is overwritten in place and keeps its position: setting a=1, b=2, a=3 leaves
    // a=3, b=2.
    for (auto& [k, v] : members) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    members.emplace_back(std::move(key), std::move(value));
}

void dump(std::string& out, const WidgetTree& tree, int depth) {
    // Two spaces per level: at depth 2 the heading starts after four spaces and its detail lines
    // after six.
    std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    out += fmt::format("{}{} #{} {}", indent, tree.isNode() ? "Node" : "Leaf", tree.id.toString(),
                       tree.state.kind);
    if (tree.state.name)
        out += fmt::format(" name={}", *tree.state.name);
    if (tree.state.label)
        out += fmt::format(" label={}", *tree.state.label);
    out += fmt::format(" -> {}\n", tree.widgetKind);
    for (const auto& [key, value] : tree.state.fields)
        out += fmt::format("{}  state.{}={}\n", indent, key, value);
    for (const auto& [key, value] : tree.internalState.members)
        out += fmt::format("{}  internal.{}={}\n", indent, key, value);
    if (!tree.delegates.empty())
        out += fmt::format("{}  delegates={}\n", indent, fmt::join(tree.delegates, ", "));
    // The cast to ExpressionImpl is unchecked, so each expression in the tree must be a non-null
    // object of that type.
    for (const auto& [property, expression] : tree.expressions)
        out +=
            fmt::format("{}  expression.{}={} @{} args=[{}]\n", indent, propertyNameText(property),
                        static_cast<const ExpressionImpl&>(*expression).treeText(),
                        expression->contextPath(), fmt::join(expression->argumentNames(), ", "));
    for (const auto& [property, key] : tree.whenConditions)
        out += fmt::format("{}  when.{}={}\n", indent, propertyNameText(property), key);
    if (tree.declarative)
        out += fmt::format("{}  declarative\n", indent);
    if (tree.children) {
        for (const WidgetTreeRef& child : *tree.children)
            dump(out, *child, depth + 1);
    }
}

}  // namespace

std::string_view propertyNameText(PropertyName name) {
    return kPropertyNames[static_cast<std::size_t>(name)];
}

// Null means the key is absent, while a present but empty value still gives a pointer. The pointer
// leads into `fields`, and a later `set` that appends a key may invalidate it.
const std::string* WidgetState::field(std::string_view key) const {
    for (const auto& [k, v] : fields) {
        if (k == key)
            return &v;
    }
    return nullptr;
}

WidgetState& WidgetState::set(std::string key, std::string value) {
    setMember(fields, std::move(key), std::move(value));
    return *this;
}

InternalState& InternalState::set(std::string key, std::string value) {
    setMember(members, std::move(key), std::move(value));
    return *this;
}

const WidgetTree* firstOrNull(const WidgetTree& tree,
                              const std::function<bool(const WidgetTree&)>& predicate) {
    if (predicate(tree))
        return &tree;
    if (tree.children) {
        for (const WidgetTreeRef& child : *tree.children) {
            if (predicate(*child))
                return child.get();
        }
    }
    return nullptr;
}

std::string idList(const std::vector<WidgetTreeRef>& trees) {
    std::vector<std::string> ids;
    for (const WidgetTreeRef& tree : trees)
        ids.push_back(tree->id.toString());
    return fmt::format("[{}]", fmt::join(ids, ","));
}

// Parents come before their descendants and siblings keep their order: a root 1 with children 2
// and 4, where 2 holds 3, gives 1, 2, 3, 4. The pointers are borrowed, so the tree must outlive
// the result.
std::vector<const WidgetTree*> flatten(const WidgetTree& tree) {
    std::vector<const WidgetTree*> out{&tree};
    if (tree.children) {
        for (const WidgetTreeRef& child : *tree.children) {
            std::vector<const WidgetTree*> below = flatten(*child);
            out.insert(out.end(), below.begin(), below.end());
        }
    }
    return out;
}

std::string dumpWidgetTree(const WidgetTree& tree) {
    std::string out;
    dump(out, tree, 0);
    return out;
}

}  // namespace orvane::widgets
