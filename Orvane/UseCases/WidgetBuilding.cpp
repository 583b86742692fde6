/*
 * Builds the live widgets of a parsed tree together with the graph that tells which widgets react
 * to which values. visit creates the widgets bottom-up and notes in BuildTables what later steps
 * need. BuildWidgetImpl::build then evaluates the expressions and turns the tables into
 * dependencies, both of which need the finished walk because a field may come after the widget
 * that reads it. The root variant first moves to the default dispatcher, then runs the parse and
 * the build use cases in turn. ProcessExpressionImpl evaluates expressions both during the build
 * and later on a live widget tree.
 */
#include "Orvane/UseCases/WidgetBuilding.h"

#include <algorithm>
#include <unordered_map>

#include "Orvane/Application/UrlResolver.h"
#include "Orvane/Host/Logger.h"
#include "Orvane/ViewModels/WidgetViewModelImpl.h"
#include "Orvane/Widgets/Model/WidgetQueries.h"
#include "Orvane/Widgets/View/Intent.h"
#include "Platform/Foundation/Overloaded.h"

namespace orvane {
namespace {

using widgets::PropertyName;
using widgets::WidgetTree;

// What one build collects while it walks the tree, in walk order; discarded at the end. The
// tree outlives the build, so the tables point into it.
struct BuildTables {
    // The widget is null from the moment the entry is added until the widget's own children are
    // built.
    std::vector<
        std::pair<WidgetPtr, const std::map<PropertyName, std::shared_ptr<widgets::Expression>>*>>
        expressions;
    std::vector<std::pair<view::IdRef, const std::map<PropertyName, std::string>*>> whens;
    std::vector<view::IdRef> declarative;
    std::vector<std::pair<view::IdRef, const widgets::DataSourceDefinition*>> dataSources;
    std::vector<view::IdRef> refreshable;
    std::vector<view::IdRef> deferLoads;
    // Property name -> the field widgets bound to it, in walk order; names in their first order.
    std::unordered_map<std::string, std::vector<WidgetPtr>> fieldNames;
    // The map has no defined order, so this list is what makes the order of the duplicates
    // repeatable.
    std::vector<std::string> fieldNameOrder;
    // Pairs of the first line's id and the id of the address widget that holds it.
    std::vector<std::pair<view::IdRef, view::IdRef>> addresses;

    // Use only after the walk: before that, the lists may still contain null slots. Null means
    // that no field has this name.
    const std::vector<WidgetPtr>* fieldsNamed(const std::string& name) const {
        auto found = fieldNames.find(name);
        return found == fieldNames.end() ? nullptr : &found->second;
    }
};

// Notes the node in the tables before its children, but creates its widget after them, because the
// view model is given the finished children. The tables therefore follow walk order although
// widgets appear bottom-up.
WidgetPtr visit(Injector& injector, const WidgetTree& node, std::optional<view::IdRef> parentId,
                BuildTables& tables) {
    // An index, not a reference, since children may add entries and make the vector reallocate.
    std::size_t expressionsAt = tables.expressions.size();
    if (!node.expressions.empty())
        tables.expressions.emplace_back(nullptr, &node.expressions);
    if (!node.whenConditions.empty())
        tables.whens.emplace_back(node.id, &node.whenConditions);
    if (node.declarative)
        tables.declarative.push_back(node.id);
    // A data source makes the widget refreshable as well, so both lists hold the same ids.
    if (node.internalState.dataSourceDefinition) {
        tables.dataSources.emplace_back(node.id, &*node.internalState.dataSourceDefinition);
        tables.refreshable.push_back(node.id);
    }
    if (node.state->kind() == view::WidgetKind::DeferLoad)
        tables.deferLoads.push_back(node.id);
    const auto* field = view::stateAs<view::FieldState>(node.state.get());
    std::size_t fieldSlot = 0;
    std::vector<WidgetPtr>* named = nullptr;
    if (field) {
        auto [entry, inserted] = tables.fieldNames.try_emplace(field->name);
        if (inserted)
            tables.fieldNameOrder.push_back(field->name);
        // The pointer to the list stays valid when children add new names, because an
        // unordered_map does not move its elements on rehash. Elements inside the list can move,
        // hence the slot number: a field "a" with a child field "a" keeps slot 0 and the child
        // gets slot 1, though the child is finished first.
        named = &entry->second;
        // The slot is kept in walk order (before the children); the widget comes after them.
        fieldSlot = named->size();
        named->push_back(nullptr);
    }
    std::vector<WidgetPtr> children;
    if (node.children) {
        children.reserve(node.children->size());
        for (const widgets::WidgetTreeRef& child : *node.children)
            children.push_back(visit(injector, *child, node.id, tables));
    }
    // The address is found through its first line, so an address without children cannot be
    // registered and stops the build.
    if (node.state->kind() == view::WidgetKind::Address) {
        if (!node.children || node.children->empty())
            throw IllegalStateException("An address widget has at least one line");
        tables.addresses.emplace_back(node.children->front()->id, node.id);
    }
    // The parent is passed as an id because its widget does not exist yet.
    WidgetPtr widget = view::makeWidget(view::WidgetViewModelImpl::fromTree(
        injector, node, std::move(parentId), std::move(children)));
    if (!node.expressions.empty())
        tables.expressions[expressionsAt].first = widget;
    // The children may have grown the list, never moved it.
    if (named)
        (*named)[fieldSlot] = widget;
    return widget;
}

// No value for a widget that is not a field; a field left empty gives an empty string, which is a
// different result.
std::optional<std::string> currentValue(const WidgetPtr& widget) {
    view::WidgetStatePtr state = widget->state();
    if (const auto* field = view::stateAs<view::FieldState>(state.get()))
        return field->value;
    return std::nullopt;
}

// Groups values under keys that keep the order in which they first appeared, with a hash index so
// that adding does not search the list.
template <class K, class V>
class IndexedSets {
  public:
    void add(const K& key, V value) {
        // The current size is the position the new entry will get; for a known key try_emplace
        // leaves the stored position alone.
        auto [entry, inserted] = index_.try_emplace(key, entries_.size());
        if (inserted)
            entries_.emplace_back(key, OrderedSet<V>{});
        entries_[entry->second].second.insert(std::move(value));
    }
    // Moves the sets out while the index stays filled, so the object is spent afterwards: do not
    // add to it again.
    OrderedMap<K, OrderedSet<V>> take() {
        OrderedMap<K, OrderedSet<V>> out;
        out.reserve(entries_.size());
        for (auto& [key, set] : entries_)
            out.append(key, std::move(set));
        return out;
    }

  private:
    std::unordered_map<K, std::size_t> index_;
    std::vector<std::pair<K, OrderedSet<V>>> entries_;
};

std::vector<view::IdRef> idsOf(const std::vector<WidgetPtr>* widgets) {
    std::vector<view::IdRef> ids;
    if (widgets) {
        for (const WidgetPtr& widget : *widgets)
            ids.push_back(widget->id());
    }
    return ids;
}

// Turns the tables into lookups keyed by the source of a change: a field id, a condition text or
// an address line. Needs the finished walk, as it asks the widgets for their ids.
view::ValueDependencies valueDependencies(const BuildTables& tables) {
    view::ValueDependencies graph;
    IndexedSets<view::IdRef, view::IdRef> affecting;
    for (const auto& [widgetId, definition] : tables.dataSources) {
        for (const widgets::DataSourceParameter& parameter : definition->parameters) {
            const auto* referenced = std::get_if<widgets::ReferencedParameter>(&parameter);
            if (!referenced)
                continue;
            std::vector<view::IdRef> feeding = idsOf(tables.fieldsNamed(referenced->path));
            // A parameter whose path matches no field is recorded as dangling instead of being
            // dropped.
            if (feeding.empty()) {
                graph.dangling.insert({widgetId, referenced->path, referenced->isDeclarative});
                continue;
            }
            // The edge runs from the field to the widget that reads it. If two fields are named
            // "City", both get an edge, so a change in either one is linked to the reader.
            for (const view::IdRef& id : feeding)
                affecting.add(id, widgetId);
        }
    }
    graph.widgetAffectingWidgets = affecting.take();

    // Keyed by the field that supplies an argument. An argument without a matching field adds
    // nothing here and, unlike a data source parameter, is not recorded as dangling.
    IndexedSets<view::IdRef, view::ExpressionDependency> expressions;
    for (const auto& [widget, map] : tables.expressions) {
        for (const auto& [property, expression] : *map) {
            for (const std::string& argument : expression->argumentNames()) {
                for (const view::IdRef& id :
                     idsOf(tables.fieldsNamed(argumentPath(*expression, argument))))
                    expressions.add(id, {widget->id(), expression, property});
            }
        }
    }
    graph.expressions = expressions.take();

    // Keyed by the condition text, so widgets that share a condition share one entry.
    IndexedSets<std::string, view::WhenDependency> whens;
    for (const auto& [widgetId, map] : tables.whens) {
        for (const auto& [property, condition] : *map)
            whens.add(condition, {widgetId, property});
    }
    graph.whenConditions = whens.take();

    for (const view::IdRef& id : tables.declarative)
        graph.declarativeWidgets.insert(id);
    // Links each field to the others of the same name. For ids 1, 2 and 3 under one name, 1 gets
    // {2, 3}, 2 gets {1, 3} and 3 gets {1, 2}; a name used once gets no entry.
    for (const std::string& name : tables.fieldNameOrder) {
        const std::vector<WidgetPtr>& same = tables.fieldNames.at(name);
        if (same.size() < 2)
            continue;
        for (const WidgetPtr& widget : same) {
            view::IdSet others;
            for (const WidgetPtr& other : same) {
                if (other != widget)
                    others.insert(other->id());
            }
            graph.duplicated.append(widget->id(), std::move(others));
        }
    }
    for (const auto& [line, address] : tables.addresses)
        graph.addresses.insertOrAssign(line, address);
    return graph;
}

// The visitor takes shared ownership of the response, which is moved to the heap for it.
Task<widgets::WidgetTreeRef> parse(widgets::WidgetEnvironment environment,
                                   ZTCaseResponse response) {
    auto visitor = widgets::WidgetVisitor::build(
        std::move(environment), std::make_shared<ZTCaseResponse>(std::move(response)));
    co_return visitor->visitRoot();
}

// The switch of dispatcher comes first so that the parsing and building started below follow it.
// Both steps are obtained from the use cases, not called directly.
Task<BuildWidget::Result> buildRoot(std::shared_ptr<DispatcherProvider> dispatchers,
                                    std::shared_ptr<UseCases> useCases, ViewId viewId,
                                    ZTCaseResponse response) {
    co_await on(dispatchers->defaultDispatcher());
    std::shared_ptr<BuildWidget> build = useCases->common().buildWidget();
    std::shared_ptr<ParseWidget> parseWidget = useCases->common().parseWidget();
    Task<widgets::WidgetTreeRef> parsing =
        parseWidget->invoke(std::move(viewId), std::move(response));
    widgets::WidgetTreeRef tree = co_await std::move(parsing);
    Task<BuildWidget::Result> building = build->invoke(std::move(tree));
    co_return co_await std::move(building);
}

}  // namespace

// The name under which a field supplies the argument: context "Home" and argument "City" give
// "Home.City", an empty context gives "City". The graph and the evaluation both use it, so that
// they agree on the field.
std::string argumentPath(const widgets::Expression& expression, const std::string& argument) {
    const std::string& context = expression.contextPath();
    return context.empty() ? argument : context + "." + argument;
}

std::string BuildWidget::Result::toString() const {
    return "Result(rootWidget=" + (rootWidget ? rootWidget->id().toString() : "null") +
           ", dependencies=" + dependencies.toString() +
           ", refreshableWidgets=" + textOf(refreshableWidgets) +
           ", deferLoadWidgets=" + textOf(deferLoadWidgets) + ")";
}

// The injector is held weakly, so this object does not keep it alive; environment has to lock it
// on each call.
WidgetEnvironmentSource::WidgetEnvironmentSource(Injector& injector)
    : injector_(injector.weak_from_this()),
      urlResolver_(injector.inject<UrlResolver>()),
      useCases_(injector.inject<UseCases>()) {}

widgets::WidgetEnvironment WidgetEnvironmentSource::environment(const ViewId& hostId) const {
    std::shared_ptr<Injector> injector = injector_.lock();
    if (!injector)
        failInjectorGone();
    widgets::WidgetEnvironment environment;
    environment.hostId = hostId;
    // Widget numbers are unique across every tree of the application.
    environment.ids = injector->idValueFactory();
    environment.skyramp = injector->skyramp();
    // Debug messages are dropped, and all other levels are logged as warnings.
    environment.log = [](widgets::LogLevel level, std::string_view tag, std::string_view message) {
        if (level != widgets::LogLevel::Debug)
            Logger::companion().warn(std::string(tag), std::string(message));
    };
    // The callbacks capture shared pointers of their own instead of this object, so the
    // environment can outlive its source.
    std::shared_ptr<UrlResolver> urlResolver = urlResolver_.get();
    environment.caseUrl = [urlResolver](const std::string& caseId) -> std::optional<std::string> {
        std::optional<URL> url = urlResolver->semanticUrlForOpenWorkByHandle(caseId);
        if (!url)
            return std::nullopt;
        return url->absoluteString();
    };
    std::shared_ptr<ResolveEnvProperty> resolveEnv = useCases_->common().resolveEnvProperty();
    environment.resolveEnvProperty = [resolveEnv](std::string_view property) {
        return resolveEnv->invoke(property);
    };
    return environment;
}

// The environment is made before the coroutine is called, so a vanished injector throws from this
// call and not from the awaited task.
Task<widgets::WidgetTreeRef> ParseWidgetImpl::invoke(ViewId viewId, ZTCaseResponse response) const {
    return parse(environment_.environment(viewId), std::move(response));
}

// The order is fixed: the walk creates all widgets, the expressions then read their values, and
// the dependencies are derived from the same tables.
BuildWidget::Result BuildWidgetImpl::build(const widgets::WidgetTree& tree) const {
    std::shared_ptr<Injector> injector = injector_.lock();
    if (!injector)
        failInjectorGone();
    BuildTables tables;
    WidgetPtr root = visit(*injector, tree, std::nullopt, tables);

    // The first value of every expression-driven property, over the fields just built.
    ProcessExpressionImpl::FieldValue fieldValue =
        [&tables](const std::string& name) -> std::optional<std::string> {
        // When several fields share the name, the first in walk order supplies the value.
        const std::vector<WidgetPtr>* fields = tables.fieldsNamed(name);
        if (!fields || fields->empty())
            return std::nullopt;
        return currentValue(fields->front());
    };
    // Waits for the whole walk because an expression may read a field that comes later in the
    // tree. The properties of a widget are evaluated together and sent as one intent.
    for (const auto& [widget, map] : tables.expressions) {
        OrderedMap<PropertyName, bool> values;
        for (const auto& [property, expression] : *map)
            values.insertOrAssign(property,
                                  ProcessExpressionImpl::evaluate(*expression, {}, fieldValue));
        widget->viewModel()->onIntent(
            std::make_shared<view::widget::SetProperties>(std::move(values)));
    }

    Result result;
    result.dependencies = valueDependencies(tables);
    result.rootWidget = std::move(root);
    for (const view::IdRef& id : tables.refreshable)
        result.refreshableWidgets.insert(id);
    for (const view::IdRef& id : tables.deferLoads)
        result.deferLoadWidgets.insert(id);
    return result;
}

// The tree reference is a by-value parameter, so the coroutine frame keeps the tree alive while
// the tables point into it.
Task<BuildWidget::Result> BuildWidgetImpl::invoke(widgets::WidgetTreeRef tree) const {
    co_return build(*tree);
}

Task<BuildWidget::Result> BuildRootWidgetImpl::invoke(ViewId viewId,
                                                      ZTCaseResponse response) const {
    return buildRoot(dispatchers_.get(), useCases_.get(), std::move(viewId), std::move(response));
}

// Values passed in win over field values. They are matched by the bare argument name, while fields
// are looked up by the path with the context in front.
bool ProcessExpressionImpl::evaluate(const widgets::Expression& expression,
                                     const widgets::ExpressionArguments& values,
                                     const FieldValue& fieldValue) {
    // Given every argument, the expression reads them where they are: it looks up only its own.
    const std::vector<std::string>& names = expression.argumentNames();
    // Also true for an expression without arguments, which then never asks for a field.
    if (std::all_of(names.begin(), names.end(),
                    [&values](const std::string& name) { return values.contains(name); }))
        return expression.result(values);
    // With arguments a and b, context "P" and only a given, a is copied from the values and b is
    // read from the field "P.b".
    widgets::ExpressionArguments arguments;
    for (const std::string& name : expression.argumentNames()) {
        if (auto given = values.find(name); given != values.end()) {
            arguments.emplace(name, given->second);
            continue;
        }
        // An argument without a value is left out, not set to an empty string, so the expression
        // itself has to deal with its absence.
        if (std::optional<std::string> value = fieldValue(argumentPath(expression, name)))
            arguments.emplace(name, std::move(*value));
    }
    return expression.result(arguments);
}

// The live variant: it searches from the given widget for each missing argument, so the values are
// those of the moment of the call. The widget has to be the root of the area in which the fields
// are to be found.
bool ProcessExpressionImpl::evaluate(const WidgetPtr& widget, const widgets::Expression& expression,
                                     const widgets::ExpressionArguments& values) const {
    FieldValue fieldValue = [&widget](const std::string& name) -> std::optional<std::string> {
        view::WidgetSearch search(widget, [&name](const WidgetPtr& candidate) {
            view::WidgetStatePtr state = candidate->state();
            const auto* field = view::stateAs<view::FieldState>(state.get());
            return field && field->name == name;
        });
        // Only the first match is taken, and no match means no value for the argument.
        WidgetPtr found = search.next();
        return found ? currentValue(found) : std::nullopt;
    };
    return evaluate(expression, values, fieldValue);
}

}  // namespace orvane
