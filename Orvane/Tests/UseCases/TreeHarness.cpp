/*
 * Builds case responses from JSON fragments and turns a built widget tree into text that a golden
 * file can hold. A response is put together as one string and then decoded, so the text form and
 * the decoded form share a single template. The dump prints the tree first and the dependency maps
 * and sets of the same result after it, so an id in the graph part can be looked up among the
 * widgets above. Lookup by name uses the same cast to a named state as the dump does, so a name
 * seen in the dump is one that can be searched for.
 */
#include "Orvane/Tests/UseCases/TreeHarness.h"

#include "Orvane/Model/Record.h"
#include "Orvane/Widgets/Model/WidgetQueries.h"

namespace orvane::testing {

namespace {

void dumpWidget(std::string& out, const WidgetPtr& widget, int depth) {
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + "#" + widget->id().toString() +
           " " + std::string(view::widgetClassName(widget->kind()));
    // Holds the state while `named` points into it. A state without a name leaves just the id and
    // the kind on the line.
    view::WidgetStatePtr state = widget->state();
    if (const auto* named = view::stateAs<view::NamedWidgetState>(state.get()))
        out += " " + named->name;
    out += "\n";
    for (const WidgetPtr& child : *widget->viewModel()->children())
        dumpWidget(out, child, depth + 1);
}

template <class Map>
void dumpMap(std::string& out, const char* title, const Map& map) {
    out += std::string(title) + ":\n";
    // Entries keep the map's own iteration order, so that order is part of the golden text.
    for (const auto& [key, value] : map)
        out += "  " + textOf(key) + " -> " + textOf(value) + "\n";
}

template <class Set>
void dumpSet(std::string& out, const char* title, const Set& set) {
    out += std::string(title) + ":\n";
    for (const auto& element : set)
        out += "  " + textOf(element) + "\n";
}

}  // namespace

ZTCaseResponse formResponse(const std::string& elements, const std::string& content,
                            const std::string& extraViews, const std::string& fields,
                            const std::string& when, const std::string& rootView) {
    return decodeJson<ZTCaseResponse>(
        formResponseText(elements, content, extraViews, fields, when, rootView));
}

std::string formResponseText(const std::string& elements, const std::string& content,
                             const std::string& extraViews, const std::string& fields,
                             const std::string& when, const std::string& rootView) {
    // Fragments are pasted in unescaped, so each must already be valid JSON, and `elements` must
    // bring its own brackets.
    std::string views = R"("qxForm": {"type": "View", "name": "qxForm", "classID": "Qx-Work",
        "config": {"template": "OneColumn", "name": "qxForm"},
        "children": [{"type": "Region", "name": "Main", "children": )" +
                        elements + "}]}";
    // `extraViews` holds bare members, so the comma is added only when there are some; a trailing
    // comma would not be valid JSON.
    if (!extraViews.empty())
        views += ", " + extraViews;
    const std::string text =
        R"({"ID": "ASSIGN-WORKLIST Q-1!FLOW", "data": {"caseInfo": {"ID": "Q-1",
        "content": )" +
        content + R"(}}, "uiResources": {"root": {"type": "reference", "config": {"name": ")" +
        rootView +
        R"(", "context": "caseInfo.content", "type": "view"}},
        "context_data": {"caseInfo": {"content": {"summary_of_when_conditions__": )" +
        when + R"(}}},
        "resources": {"views": {)" +
        views + R"(}, "fields": )" + fields + R"(, "datapages": {}, "paragraphs": {}}}})";
    return text;
}

std::string dumpBuild(const BuildWidget::Result& result) {
    std::string out;
    dumpWidget(out, result.rootWidget, 0);
    const view::ValueDependencies& graph = result.dependencies;
    dumpMap(out, "widgetAffectingWidgets", graph.widgetAffectingWidgets);
    out += "expressions:\n";
    // A field maps to a list of entries here, so each entry gets its own line with the field
    // repeated.
    for (const auto& [field, entries] : graph.expressions) {
        for (const view::ExpressionDependency& entry : entries)
            out += "  " + field.toString() + " -> #" + entry.widgetId.toString() + " " +
                   std::string(widgets::propertyNameText(entry.propertyName)) + " [" +
                   textOf(entry.expression->argumentNames()) + " @" +
                   entry.expression->contextPath() + "]\n";
    }
    dumpMap(out, "whenConditions", graph.whenConditions);
    dumpSet(out, "declarativeWidgets", graph.declarativeWidgets);
    dumpMap(out, "duplicated", graph.duplicated);
    dumpMap(out, "addresses", graph.addresses);
    dumpSet(out, "dangling", graph.dangling);
    dumpSet(out, "refreshableWidgets", result.refreshableWidgets);
    dumpSet(out, "deferLoadWidgets", result.deferLoadWidgets);
    return out;
}

WidgetPtr named(const WidgetPtr& root, const std::string& name, std::size_t occurrence) {
    std::vector<WidgetPtr> found = view::findAll(root, [&name](const view::Widget& widget) {
        view::WidgetStatePtr state = widget.state();
        const auto* named = view::stateAs<view::NamedWidgetState>(state.get());
        return named && named->name == name;
    });
    // Counts matches from zero: with two widgets of the name, 1 gives the second and 2 gives null.
    return occurrence < found.size() ? found[occurrence] : nullptr;
}

}  // namespace orvane::testing
