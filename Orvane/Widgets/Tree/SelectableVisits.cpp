// The fields that offer a choice of values (auto-complete, drop-down, radio buttons, user and user
// data references) with the source of their options, and the two composite fields that carry
// child views: data references and addresses. Options of a server-side source are not loaded
// here; the leaf carries the data-source definition and keys instead.

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Utils/TextUtils.h"
#include "Orvane/Widgets/Tree/WidgetVisitor.h"
#include "Platform/Foundation/ASCII.h"

namespace orvane::widgets {

namespace selectable {

using namespace views;

using Option = view::SelectableOption;

// Where the options come from: none, known now, or a data page read later.
struct Source {
    using Type = view::SelectableSubState::DatasourceType;
    // Decides which of the other fields count. MISSING is the default, so an untouched Source
    // stands for a field without a data source.
    Type type = Type::MISSING;
    // Filled for LOCAL only. It stays empty for REMOTE, where keys and definition say how to read
    // the rows.
    std::vector<Option> options;
    DataSourceKeys keys;
    DataSourceDefinition definition;
    std::string initialLabel;
    std::optional<std::vector<PageRef>> initialContent;

    // A LOCAL source may hold an empty list. That differs from MISSING: a source was configured,
    // but it gave no rows.
    static Source local(std::vector<Option> options) {
        Source source;
        source.type = Type::LOCAL;
        source.options = std::move(options);
        return source;
    }
    // Leaves options empty, so selectableLeaf finds no selected option for a remote source. What
    // the field can show before the page is read has to come from initialLabel and initialContent.
    static Source remote(DataSourceKeys keys, DataSourceDefinition definition,
                         std::string initialLabel,
                         std::optional<std::vector<PageRef>> initialContent = std::nullopt) {
        Source source;
        source.type = Type::REMOTE;
        source.keys = std::move(keys);
        source.definition = std::move(definition);
        source.initialLabel = std::move(initialLabel);
        source.initialContent = std::move(initialContent);
        return source;
    }
};

void addOnce(std::vector<std::string>& names, const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

// Merges the groups into one set, so a name that occurs in several groups, such as a key column
// that is also displayed, is requested once.
OrderedSet<std::string> uniqueNames(std::initializer_list<std::vector<std::string>> groups) {
    OrderedSet<std::string> names;
    for (const std::vector<std::string>& group : groups) {
        for (const std::string& name : group)
            names.insert(name);
    }
    return names;
}

// Copies the metadata out of the lookup, and gives nullopt when no data page has that name, so a
// definition can be built for an unknown page too.
std::optional<DataPageMeta> metadataOf(VisitorData& data, std::string_view pageName) {
    const DataPageMeta* meta = data.dataPages().get(pageName);
    return meta ? std::optional<DataPageMeta>(*meta) : std::nullopt;
}

// The element that "."-separated segments reach from a page; a segment with an index picks that
// row of a list (nothing outside it).
OptionalPageElement follow(const PageRef& start, std::string_view path) {
    // The start page is wrapped as an element so that every step has the same form. An empty path
    // therefore returns the start page itself.
    OptionalPageElement current = SerializablePageElement(start);
    std::size_t from = 0;
    // The test is <= because a path that is empty or ends in "." still has one empty last segment.
    // When no dot is left, from becomes size + 1, which ends the loop and keeps find and substr
    // within range.
    while (from <= path.size()) {
        std::size_t dot = path.find('.', from);
        std::string_view segment =
            path.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from);
        from = dot == std::string_view::npos ? path.size() + 1 : dot + 1;
        // Empty segments are skipped, so ".A..B" reaches the same element as "A.B".
        if (segment.empty())
            continue;
        // Only a page can be entered. If the previous segment led to a scalar or a list, or the
        // page reference is null, the path leads nowhere and the result is nullopt.
        const PageRef* page = current ? current->page() : nullptr;
        if (!page || !*page)
            return std::nullopt;
        if (std::optional<IndexedSegment> indexed = resolveArray(segment)) {
            const SerializablePageElement* listElement = (*page)->get(indexed->name);
            const ListRef* list = listElement ? listElement->list() : nullptr;
            // The list is checked before its size is read, and the sign before the cast to an
            // unsigned type. For a list of 3 rows the indexes 0 to 2 pass; 3 and -1 give nullopt.
            if (!list || !*list || indexed->index < 0 ||
                static_cast<std::size_t>(indexed->index) >= (*list)->size())
                return std::nullopt;
            current = (*list)->get(static_cast<std::size_t>(indexed->index));
        } else {
            const SerializablePageElement* element = (*page)->get(segment);
            if (!element)
                return std::nullopt;
            current = *element;
        }
    }
    return current;
}

// The text of a page's element as text ("" when missing or not a scalar).
std::string textOf(const PageRef& page, std::string_view name) {
    // A null page is handled like a missing element, so callers need no check of their own.
    const SerializablePageElement* element = page ? page->get(name) : nullptr;
    return element ? scalarText(*element).value_or("") : std::string();
}

// Returns a reference rather than a copy, so the caller has to copy the text while the page is
// alive. Unlike textOf, it adds no fallback of its own for a missing element.
const std::string& requireKeyText(const PageRef& page, std::string_view name) {
    return page->getString(name);
}

// An unset column flag counts as false.
bool flag(const std::optional<bool>& value) {
    return value.value_or(false);
}

// Keeps the order of the columns and gives an empty list when none matches, whereas firstMatching
// throws if there are columns but no match.
std::vector<std::string> columnNames(
    const std::vector<Config::WithOption::Column>& columns,
    const std::function<bool(const Config::WithOption::Column&)>& predicate) {
    std::vector<std::string> names;
    for (const auto& column : columns) {
        if (predicate(column))
            names.emplace_back(column.value.name());
    }
    return names;
}

std::string firstMatching(const std::vector<Config::WithOption::Column>& columns,
                          const std::function<bool(const Config::WithOption::Column&)>& predicate) {
    // No columns at all is a valid configuration and gives "". Columns without a match end in the
    // exception below, so a non-empty column list must contain a key column and a displayed
    // primary column.
    if (columns.empty())
        return {};
    for (const auto& column : columns) {
        if (predicate(column))
            return std::string(column.value.name());
    }
    throw NoSuchElementException("Collection contains no element matching the predicate.");
}

// The column must be both displayed and primary; a primary column that is not displayed is passed
// over. If several qualify, the first one is taken.
std::string primary(const std::vector<Config::WithOption::Column>& columns) {
    return firstMatching(columns, [](const auto& c) { return flag(c.display) && flag(c.primary); });
}

// Compares with false instead of using flag(): an unset primary is not equal to false. A displayed
// column with no primary setting is therefore neither primary nor secondary and appears in neither
// result.
std::vector<std::string> secondary(const std::vector<Config::WithOption::Column>& columns) {
    return columnNames(columns,
                       [](const auto& c) { return flag(c.display) && c.primary == false; });
}

std::vector<std::string> searchable(const std::vector<Config::WithOption::Column>& columns) {
    return columnNames(columns,
                       [](const auto& c) { return flag(c.display) && flag(c.useForSearch); });
}

// Writes an entry only for what the property really has. An absent property, or one with just a
// fixed value, leaves both maps untouched; a property with both an expression and a when-condition
// gets an entry in each.
void bind(WidgetTree& tree, PropertyName name, const std::optional<Property>& property) {
    if (property && property->expression)
        tree.expressions[name] = property->expression;
    if (property && property->whenCondition)
        tree.whenConditions[name] = *property->whenCondition;
}

// A user-data-reference value read raw: without "@P", a blank and a ".".
std::string rawName(const AnnotatedString& value) {
    return removePropertyAnnotation(value.value());
}

}  // namespace selectable

using namespace views;
using selectable::Option;
using selectable::Source;

// Collects what the visit methods work out, so that selectableLeaf can build the same kind of leaf
// for all of them. The optional members stay unset unless the options come from a data page.
struct WidgetVisitor::SelectableStateData {
    FieldStateData fieldData;
    std::string initialLabel;
    std::vector<Option> options;
    std::optional<DataSourceDefinition> definition;
    // Set to 1 where the field reads its options page by page; unset means no paging.
    std::optional<std::int32_t> page;
    std::optional<DataSourceKeys> keys;
    std::optional<std::vector<PageRef>> initialContent;
    Source::Type type = Source::Type::MISSING;
};

// Parameters come from the propagated properties, which the visit of a data reference fills from
// its own configuration for the fields below it. Without them the list is empty.
std::vector<DataSourceParameter> WidgetVisitor::dataSourceParameters() {
    const auto& parameters = data().propagatedProperties().parameters;
    if (!parameters)
        return {};
    return recordListParameters({parameters->begin(), parameters->end()}, data(), resolver_,
                                data().classIdInContext(data().path()),
                                environment().resolveEnvProperty, ParameterStyle::SelectableField);
}

namespace {

// Everything of a selectable build runs on a mutable copy of the current context, so that the
// read-only rule of identifier names does not apply inside it.
template <class Block>
auto inMutableContext(VisitorData& data, Block&& block) {
    // Page and path are passed on unchanged; only the mutable flag differs from the current
    // context. The block's result is returned, so a whole visit can be wrapped.
    return data.withContext(data.currentPage(), data.enteredPath(), true,
                            std::forward<Block>(block));
}

}  // namespace

// The parameter data hides the member function data() in this body, so everything needed from the
// visitor's data must already be in the struct.
template <class S>
std::shared_ptr<WidgetTree> WidgetVisitor::selectableLeaf(const SelectableStateData& data,
                                                          std::shared_ptr<S> state) {
    state->initialLabel = data.initialLabel;
    state->options = data.options;
    // Selects the first option whose key equals the field value. With keys "A", "B", "B" and value
    // "B" the second option is chosen. If none matches, selectedOption is left as it was.
    for (const Option& option : data.options) {
        if (option.key == data.fieldData.value) {
            state->selectedOption = option;
            break;
        }
    }
    // The state is moved away here, so it must be complete before this call. The internal state
    // and the delegate are added afterwards, since the tree does not exist earlier.
    std::shared_ptr<WidgetTree> tree = buildFieldLeaf(data.fieldData, std::move(state));
    // Filtering starts with an empty search text.
    tree->internalState.filterable = view::FilterableSubState{"", data.page};
    tree->internalState.selectable =
        view::SelectableSubState{data.keys, data.initialContent, data.options, data.type};
    tree->internalState.dataSourceDefinition = data.definition;
    tree->delegates.push_back(view::delegates::selectable());
    return tree;
}

// Turns the configured data source into one Source and copies that into the leaf data. S selects
// the state class, and paging says whether a remote source starts at page 1.
template <class S>
WidgetTreeRef WidgetVisitor::withOptionLeaf(const Config::WithOption& config, bool paging) {
    return inMutableContext(data(), [&]() -> WidgetTreeRef {
        SelectableStateData state;
        state.fieldData = fieldDelegate(config);
        Source source;
        auto remoteDefinition = [&](std::string pageName, OrderedSet<std::string> select,
                                    OrderedSet<std::string> dynamic,
                                    std::vector<DataSourceParameter> parameters) {
            DataSourceDefinition definition;
            // Must run before the next line, which moves pageName away.
            definition.localMetadata = selectable::metadataOf(data(), pageName);
            definition.dataPageName = std::move(pageName);
            definition.parameters = std::move(parameters);
            definition.fieldsToSelect = std::move(select);
            definition.fieldsForDynamicFiltering = std::move(dynamic);
            return definition;
        };
        if (!config.datasource) {
            source = Source{};
        } else if (const DataSource::Parameterized* caseList = config.datasource->parameterized()) {
            // A list of the case content, named by the content's list summary when it has one.
            std::string sourceName = caseList->source.value();
            // If following the source name through the content lists ends at a string, that string
            // replaces the name. In the other cases the configured name is kept.
            if (PageRef lists = data().caseInfoContentLists(data().path())) {
                OptionalPageElement named = selectable::follow(lists, sourceName);
                if (const std::string* text = named ? named->string() : nullptr)
                    sourceName = *text;
            }
            AnnotatedStringResult rows = resolve(DatasourceValue(sourceName));
            std::vector<Option> options;
            // A result that is not a page list still gives a LOCAL source, only with no options.
            if (const std::vector<PageRef>* pages = rows.pageListOrNull()) {
                std::string_view keyName = caseList->fields.key.name();
                std::string_view textName = caseList->fields.text.name();
                for (const PageRef& page : *pages)
                    options.push_back({selectable::requireKeyText(page, keyName),
                                       selectable::textOf(page, textName)});
            }
            source = Source::local(std::move(options));
        } else {
            // The order of the following tests matters: a complete page definition, ready pairs
            // and the empty result are recognised by type, and what remains is read as the name of
            // a data page.
            AnnotatedStringResult result = resolve(config.datasource->source());
            if (const DataPageDefinition* page = result.get<DataPageDefinition>()) {
                source =
                    Source::remote(DataSourceKeys{page->valueKey, page->labelKey, {}},
                                   remoteDefinition(page->name, {page->labelKey, page->valueKey},
                                                    {page->labelKey}, page->parameters),
                                   "", page->initialContent);
            } else if (const auto* pairs = result.get<std::vector<KeyValue>>()) {
                std::vector<Option> options;
                for (const KeyValue& pair : *pairs)
                    options.push_back({pair.key, pair.value});
                source = Source::local(std::move(options));
            } else if (result.get<EmptyResult>()) {
                source = Source{};
            } else {
                // A named data page with the columns that say what to select and show.
                std::string pageName = result.string();
                // Static, so that the reference below binds to a lasting object and the columns
                // are not copied.
                static const std::vector<Config::WithOption::Column> kNoColumns;
                const auto& columns = config.columns ? *config.columns : kNoColumns;
                std::string key = selectable::firstMatching(
                    columns, [](const auto& c) { return selectable::flag(c.key); });
                // The local names primary, secondary and searchable hide the functions of the same
                // name, hence the qualified calls.
                std::string primary = selectable::primary(columns);
                std::vector<std::string> secondary = selectable::secondary(columns);
                std::vector<std::string> searchable = selectable::searchable(columns);
                OrderedSet<std::string> secondaryKeys;
                for (const std::string& name : secondary)
                    secondaryKeys.insert(name);
                // The key is added to the secondary keys even when its column is not displayed.
                secondaryKeys.insert(key);
                // Take columns id (key), name (displayed, primary) and city (displayed, primary
                // false, used for search). The keys are id, name and {city, id}; the fields to
                // select are name, city and id; dynamic filtering uses id and city. The name would
                // be filtered on only if it were marked for search as well.
                source = Source::remote(
                    DataSourceKeys{key, primary, std::move(secondaryKeys)},
                    remoteDefinition(
                        pageName, selectable::uniqueNames({{primary}, secondary, {key}}),
                        selectable::uniqueNames({{key}, searchable}), dataSourceParameters()),
                    resolve(config.primaryField).stringOr(""));
            }
        }
        state.type = source.type;
        state.options = source.options;
        // For LOCAL and MISSING the definition, keys and page stay unset, even if paging was
        // requested.
        if (source.type == Source::Type::REMOTE) {
            state.initialLabel = source.initialLabel;
            state.definition = source.definition;
            state.keys = source.keys;
            state.initialContent = source.initialContent;
            if (paging)
                state.page = 1;
        }
        return selectableLeaf(state, std::make_shared<S>());
    });
}

// The only one of the three option fields that asks for paging: with a remote source its page
// starts at 1, while drop-downs and radio buttons leave it unset.
WidgetTreeRef WidgetVisitor::visit(const views::AutoComplete& element) {
    return withOptionLeaf<view::AutoCompleteState>(element.config, true);
}

WidgetTreeRef WidgetVisitor::visit(const views::Dropdown& element) {
    return withOptionLeaf<view::DropDownState>(element.config, false);
}

WidgetTreeRef WidgetVisitor::visit(const views::RadioButtons& element) {
    return withOptionLeaf<view::RadioButtonsState>(element.config, false);
}

// Ignores any data source setting and reads a fixed operator list. The resolved value is expected
// to be a pair of user id and name; for any other result both are empty.
WidgetTreeRef WidgetVisitor::visit(const views::UserReference& element) {
    const Config::UserReference& config = element.config;
    // "Search Box" and "search box" both match. An absent or different setting gives the
    // drop-down, which also has no paging.
    bool searchBox = config.displayAs && equalsIgnoringASCIICase(*config.displayAs, "search box");
    return inMutableContext(data(), [&]() -> WidgetTreeRef {
        AnnotatedStringResult user = resolve(config.value);
        const KeyValue* pair = user.get<KeyValue>();
        std::string userId = pair ? pair->key : std::string();
        std::string userName = pair ? pair->value : std::string();
        SelectableStateData state;
        state.fieldData = fieldDelegate(config);
        // Saved before the next line replaces the field value with the user id, because the field
        // sub-state is built from the initial value further down.
        std::string initialValue = state.fieldData.value;
        state.fieldData.value = userId;
        state.type = Source::Type::REMOTE;
        state.keys = DataSourceKeys{"qyUserIdentifier", "qyUserName", {}};
        DataSourceDefinition definition;
        definition.dataPageName = "D_qyO4eOperatorsList";
        definition.parameters = dataSourceParameters();
        definition.fieldsToSelect = {"qyUserIdentifier", "qyUserName"};
        definition.fieldsForDynamicFiltering = {"qyUserIdentifier", "qyUserName"};
        definition.localMetadata = selectable::metadataOf(data(), definition.dataPageName);
        state.definition = std::move(definition);
        // The options are read later, so the name resolved here is what the leaf has as its label
        // until then.
        state.initialLabel = userName;
        if (searchBox)
            state.page = 1;
        auto reference = std::make_shared<view::UserReferenceState>();
        reference->renderMode = searchBox ? view::UserReferenceState::RenderMode::SEARCH_BOX
                                          : view::UserReferenceState::RenderMode::DROPDOWN;
        auto tree = selectableLeaf(state, std::move(reference));
        // Set after selectableLeaf has returned the tree. It combines the value from before the
        // replacement with field data that now holds the user id.
        tree->internalState.field = fieldSubState(initialValue, state.fieldData);
        tree->internalState.operatorInfo = view::OperatorSubState{userId};
        tree->delegates.push_back(view::delegates::operatorField());
        return tree;
    });
}

// Works like a user reference, but page and columns are configurable, with "Users", "ID" and
// "Name" as defaults. It is always rendered as a search box and always paged.
WidgetTreeRef WidgetVisitor::visit(const views::UserDataReference& element) {
    const Config::UserDataReference& config = element.config;
    return inMutableContext(data(), [&]() -> WidgetTreeRef {
        SelectableStateData state;
        state.fieldData = fieldDelegate(config);
        const auto& source = config.datasource;
        std::string idField = source ? selectable::rawName(source->fields.id) : "ID";
        std::string nameField = source ? selectable::rawName(source->fields.name) : "Name";
        std::string display = selectable::rawName(config.displayID);
        // Drops everything up to the first dot: "Details.Email" becomes "Email", "A.B.C" becomes
        // "B.C", and a name without a dot stays as it is.
        if (std::size_t dot = display.find('.'); dot != std::string::npos)
            display.erase(0, dot + 1);
        std::string pageName = source ? selectable::rawName(source->source) : "Users";
        DataSourceDefinition definition;
        definition.dataPageName = pageName;
        definition.parameters = dataSourceParameters();
        definition.fieldsToSelect = selectable::uniqueNames({{nameField, idField, display}});
        // The id is selected but not filtered on; a search covers the name and the display field.
        definition.fieldsForDynamicFiltering = selectable::uniqueNames({{nameField, display}});
        definition.localMetadata =
            selectable::metadataOf(data(), source ? source->source.name() : std::string_view());
        state.type = Source::Type::REMOTE;
        state.keys = DataSourceKeys{idField, nameField, {display}};
        state.definition = std::move(definition);
        state.page = 1;
        auto reference = std::make_shared<view::UserReferenceState>();
        reference->renderMode = view::UserReferenceState::RenderMode::SEARCH_BOX;
        auto tree = selectableLeaf(state, std::move(reference));
        // Uses the field value itself as the user id. It is still valid here because
        // selectableLeaf takes the state by const reference.
        tree->internalState.operatorInfo = view::OperatorSubState{state.fieldData.value};
        tree->delegates.push_back(view::delegates::operatorField());
        return tree;
    });
}

// ---- data references and addresses ----

WidgetTreeRef WidgetVisitor::visit(const views::DataReference& element) {
    const ViewConfig& config = element.config;
    // Requested before the children are visited, so this element takes its id ahead of theirs.
    view::IdRef id = nextId();
    const PropagatedProperties& outer = data().propagatedProperties();
    // Starts from a copy, so whatever is not replaced below reaches the children unchanged.
    PropagatedProperties inner = outer;
    inner.showLabel = outer.showLabel ? *outer.showLabel : Property::fixed(true);
    // Always replaced, so the read-only property from outside does not reach the children. Only
    // the exact mode "readonly" gives true; an outer read-only expression is not passed on either.
    inner.readOnly = Property::fixed(config.mode == "readonly");
    inner.parameters = config.parameters;
    // These are copies because outer refers into the visitor's data, and visiting the children
    // works with other propagated properties. The state below describes this element, not its
    // children.
    std::optional<std::string> label = outer.label;
    std::optional<Property> showLabel = outer.showLabel;
    std::optional<Property> visible = outer.visible;
    std::optional<std::string> additionalInformation = outer.additionalInformation;
    std::vector<WidgetTreeRef> children = visitChildren(element.children, std::move(inner));

    auto state = std::make_shared<view::DataReferenceState>();
    state->name = element.name;
    state->label = label.value_or("");
    // Without a property from outside, the label is shown and the element is visible. These
    // defaults are plain values, so bind adds no expression or condition for them.
    state->showLabel = showLabel ? showLabel->value : true;
    state->additionalInformation = additionalInformation;
    state->visible = visible ? visible->value : true;
    // The ids must be read before the children are moved into the tree at the end.
    state->children = ids(children);
    state->templateName = config.templateName;
    state->mode = config.mode;
    auto tree = std::make_shared<WidgetTree>();
    tree->id = id;
    tree->state = std::move(state);
    tree->internalState.classId = element.classID;
    tree->delegates = {view::delegates::container(), view::delegates::dataReferenceSetProperties()};
    selectable::bind(*tree, PropertyName::SHOW_LABEL, showLabel);
    selectable::bind(*tree, PropertyName::VISIBLE, visible);
    tree->children = std::move(children);
    return tree;
}

WidgetTreeRef WidgetVisitor::visit(const views::Address& element) {
    const Config::Address& config = element.config;
    std::string coordinates = resolveText(config.coordinates);
    // Read before the propagated properties are replaced below, so the field's own settings are
    // resolved in the surrounding context.
    FieldStateData field = fieldDelegate(config);
    // Prefers a form made for the field's value: with the value "US" the name ends in "_US" if
    // such a view exists; otherwise the general form is used.
    std::string formName(Address::kFormName);
    if (data().views().get(formName + "_" + field.value))
        formName += "_" + field.value;

    Reference::Config referenceConfig;
    referenceConfig.name = DirectValue(formName);
    referenceConfig.context = config.addressProp;
    // Removes only the first "@ADDRESS " marker, with its blank, and keeps the rest, so "@ADDRESS
    // .Home" becomes ".Home". Text without the marker is used unchanged.
    std::string associated = config.associatedView.value();
    if (std::size_t at = associated.find("@ADDRESS "); at != std::string::npos)
        associated.erase(at, std::string_view("@ADDRESS ").size());
    referenceConfig.authorContext = associated;
    referenceConfig.inheritedProps = {{"disabled", config.disabled},
                                      {"readOnly", config.readOnly},
                                      {"required", config.required}};
    referenceConfig.readOnly = config.readOnly;
    auto form = std::make_shared<const Reference>(std::move(referenceConfig));

    view::IdRef id = nextId();
    std::shared_ptr<WidgetVisitor> child = childVisitor();
    // Starts empty rather than from a copy, unlike in a data reference: only required, disabled
    // and read-only reach the children, and outer labels, visibility or parameters do not.
    PropagatedProperties inner;
    inner.required = field.required;
    inner.disabled = field.disabled;
    inner.readOnly = field.readOnly;
    std::vector<WidgetTreeRef> children = data().withPropagatedProperties(std::move(inner), [&] {
        // The form is visited before the other children but appended after them, so its tree is
        // the last child. Both the tree and the list of child ids in the state keep that order.
        WidgetTreeRef formTree = form->accept<WidgetTreeRef>(*child);
        std::vector<WidgetTreeRef> trees;
        for (const ElementRef& childElement : element.children)
            trees.push_back(childElement->accept<WidgetTreeRef>(*child));
        trees.push_back(std::move(formTree));
        return trees;
    });

    // A view into the configuration's text, so cutting the leading "." copies nothing and leaves
    // the configuration as it is. ".Home" is looked up as "Home".
    std::string_view addressProp = config.addressProp;
    if (addressProp.starts_with("."))
        addressProp.remove_prefix(1);
    field.additionalInformation = getAdditionalInfo(std::string(addressProp));
    // The additional information and the id must be in the field data before buildFieldLeaf is
    // called with it.
    field.id = id;
    auto state = std::make_shared<view::AddressState>();
    state->children = ids(children);
    state->coordinates = coordinates;
    state->lineConfig = config.lineConfig;
    std::shared_ptr<WidgetTree> tree = buildFieldLeaf(field, std::move(state));
    tree->delegates.push_back(view::delegates::address());
    tree->children = std::move(children);
    return tree;
}

}  // namespace orvane::widgets
