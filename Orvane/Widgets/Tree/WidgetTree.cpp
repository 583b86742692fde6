#include "Orvane/Widgets/Tree/WidgetTree.h"

#include <array>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace orvane::widgets {

namespace {

constexpr std::array<std::string_view, 11> kPropertyNames{
    "SHOW_LABEL",   "VISIBLE",          "DISABLED",      "READ_ONLY",
    "REQUIRED",     "ALLOW_TABLE_EDIT", "ALLOW_ADD",     "ALLOW_EDIT",
    "ALLOW_DELETE", "ALLOW_ROW_DELETE", "ALLOW_ROW_EDIT"};

void dump(std::string& out, const WidgetTree& tree, int depth) {
    std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    out += fmt::format("{}{} #{} {}", indent, tree.isNode() ? "Node" : "Leaf", tree.id.toString(),
                       tree.state->recordName());
    if (const std::string* name = tree.name())
        out += fmt::format(" name={}", *name);
    const auto* labeled = view::stateAs<view::LabeledWidgetState>(tree.state.get());
    if (labeled)
        out += fmt::format(" label={}", labeled->label);
    out += fmt::format(" -> {}\n", tree.widgetKind());
    for (const auto& [key, value] : tree.state->fieldTexts()) {
        if ((key == "name" && tree.name()) || (key == "label" && labeled))
            continue;
        out += fmt::format("{}  state.{}={}\n", indent, key, value);
    }
    for (const auto& [key, value] : tree.internalState.members())
        out += fmt::format("{}  internal.{}={}\n", indent, key, value);
    if (!tree.delegates.empty()) {
        std::vector<std::string_view> names;
        for (const view::DelegateSpec& delegate : tree.delegates)
            names.push_back(delegate.name);
        out += fmt::format("{}  delegates={}\n", indent, fmt::join(names, ", "));
    }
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

const std::string* WidgetTree::name() const {
    const auto* named = view::stateAs<view::NamedWidgetState>(state.get());
    return named ? &named->name : nullptr;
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

std::vector<view::IdRef> ids(const std::vector<WidgetTreeRef>& trees) {
    std::vector<view::IdRef> out;
    out.reserve(trees.size());
    for (const WidgetTreeRef& tree : trees)
        out.push_back(tree->id);
    return out;
}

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
