#include "Orvane/Widgets/Tree/WidgetVisitor.h"

#include <array>

#include <fmt/format.h>

#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Widgets/View/Intent.h"
#include "Platform/Foundation/ASCII.h"

namespace orvane::widgets {

namespace {

using namespace views;

constexpr std::string_view kTreeTag = "WidgetTreeFactory";

void bindProperty(WidgetTree& tree, PropertyName name, const std::optional<Property>& property) {
    if (!property)
        return;
    if (property->expression)
        tree.expressions[name] = property->expression;
    if (property->whenCondition)
        tree.whenConditions[name] = *property->whenCondition;
}

std::optional<std::string> viewClassId(const JsonElement& entry) {
    if (!entry.isObject())
        return std::nullopt;
    const JsonObject& object = entry.asObject();
    if (const JsonElement* classId = object.find("classID"); classId && classId->isString())
        return classId->asString();
    if (const JsonElement* config = object.find("config"); config && config->isObject()) {
        const JsonElement* classId = config->asObject().find("classID");
        if (classId && classId->isString())
            return classId->asString();
    }
    return std::nullopt;
}

const AnnotatedString* inherited(const Reference::Config& config, std::string_view prop) {
    return findInheritedProp(config.inheritedProps, prop);
}

}  // namespace

std::map<PropertyName, std::shared_ptr<Expression>> FieldStateData::expressions() const {
    std::map<PropertyName, std::shared_ptr<Expression>> map;
    auto add = [&](PropertyName name, const Property& property) {
        if (property.expression)
            map[name] = property.expression;
    };
    add(PropertyName::SHOW_LABEL, showLabel);
    add(PropertyName::VISIBLE, visible);
    add(PropertyName::DISABLED, disabled);
    add(PropertyName::READ_ONLY, readOnly);
    add(PropertyName::REQUIRED, required);
    return map;
}

std::map<PropertyName, std::string> FieldStateData::whenConditions() const {
    std::map<PropertyName, std::string> map;
    auto add = [&](PropertyName name, const Property& property) {
        if (property.whenCondition)
            map[name] = *property.whenCondition;
    };
    add(PropertyName::SHOW_LABEL, showLabel);
    add(PropertyName::VISIBLE, visible);
    add(PropertyName::DISABLED, disabled);
    add(PropertyName::READ_ONLY, readOnly);
    add(PropertyName::REQUIRED, required);
    return map;
}

WidgetVisitor::WidgetVisitor(std::shared_ptr<Shared> shared)
    : shared_(std::move(shared)), resolver_(shared_->data) {}

std::shared_ptr<WidgetVisitor> WidgetVisitor::build(
    WidgetEnvironment environment, std::shared_ptr<const ZTCaseResponse> response) {
    WidgetLog log = environment.log;
    auto shared = std::make_shared<Shared>(std::move(environment),
                                           VisitorData(std::move(response), std::move(log)),
                                           std::set<std::string>{});
    return std::shared_ptr<WidgetVisitor>(new WidgetVisitor(std::move(shared)));
}

std::shared_ptr<WidgetVisitor> WidgetVisitor::childVisitor() const {
    return std::shared_ptr<WidgetVisitor>(new WidgetVisitor(shared_));
}

view::IdRef WidgetVisitor::nextId() const {
    return view::IdRef::make<view::WidgetId>(view::AdapterViewId(environment().hostId),
                                             environment().ids->next());
}

WidgetTreeRef WidgetVisitor::visitRoot() {
    const UIResources* resources = data().response().uiResources.get();
    if (!resources || !resources->root)
        throw IllegalArgumentException(kRequiredValueWasNull);
    ElementRef root = fromViewReference<ViewElementSerializer>(*resources->root);
    WidgetTreeRef visited = root->accept<WidgetTreeRef>(*this);
    // The root knows the case its screen shows.
    const std::optional<std::string>& caseId = data().caseInfo().id;
    if (!caseId || visited->internalState.caseId)
        return visited;
    auto withCase = std::make_shared<WidgetTree>(*visited);
    withCase->internalState.caseId = caseId;
    return withCase;
}

AnnotatedStringResult WidgetVisitor::resolve(const AnnotatedString& value) {
    return resolver_.resolve(value);
}

Property WidgetVisitor::acceptBoolean(const AnnotatedString& value) {
    AnnotatedStringResult result = resolve(value);
    if (const std::string* text = result.stringOrNull())
        return Property::fixed(equalsIgnoringASCIICase(*text, "true"));
    if (const auto* expression = result.get<std::shared_ptr<Expression>>())
        return Property{(*expression)->result(), *expression, std::nullopt};
    if (const WhenCondition* when = result.get<WhenCondition>())
        return Property{when->value, nullptr, when->name};
    throw IllegalStateException(
        fmt::format("Result expected to be Boolean (actual: {})", value.toString()));
}

std::optional<std::string> WidgetVisitor::getAdditionalInfo(
    const std::optional<std::string>& path) {
    if (!path)
        return std::nullopt;
    std::string_view full = *path;
    std::size_t dot = full.rfind('.');
    std::string_view parent =
        dot == std::string_view::npos ? std::string_view() : full.substr(0, dot);
    std::string_view fieldName = dot == std::string_view::npos ? full : full.substr(dot + 1);
    std::optional<std::string> classId = getClassIdByReference(data().currentPage(), parent);
    const Field* field = data().field(fieldName, classId);
    if (!field || !field->additionalInformation)
        return std::nullopt;
    // Parsed from the text itself: quotes or backslashes in it are ordinary characters.
    return resolveText(AnnotatedString::parse(*field->additionalInformation));
}

FieldStateData WidgetVisitor::fieldDelegate(const FieldConfig& config,
                                            std::optional<std::string> name) {
    const PropagatedProperties& propagated = data().propagatedProperties();
    FieldStateData field;
    std::string rawName = name ? *name : std::string(config.value.name());
    field.name = propagated.filterSection ? rawName : data().withContextPath(rawName);
    field.classId = data().classIdInContext(data().path());
    field.label = propagated.label ? *propagated.label : resolveText(config.label);
    field.showLabel = propagated.showLabel ? *propagated.showLabel : Property::fixed(true);
    field.additionalInformation = propagated.additionalInformation
                                      ? propagated.additionalInformation
                                      : getAdditionalInfo(field.name);
    field.value = propagated.filterSection ? std::string() : resolveText(config.value);
    field.placeholder = resolveText(config.placeholder);
    field.helperText = resolveText(config.helperText);
    field.visible = propagated.visible ? *propagated.visible : acceptBoolean(config.visibility);
    field.disabled = propagated.disabled ? *propagated.disabled : acceptBoolean(config.disabled);
    if (!propagated.filterSection) {
        const Field* metadata = data().field(rawName, field.classId);
        field.declarative = metadata && metadata->isDeclarativeTarget.value_or(false);
    }
    if (propagated.filterSection)
        field.readOnly = Property::fixed(false);
    else if (field.declarative)
        field.readOnly = Property::fixed(true);
    else if (matchesIdGuidPattern(field.name) && !data().isMutable())
        field.readOnly = Property::fixed(true);
    else if (matchesQxQzPattern(field.name))
        field.readOnly = Property::fixed(true);
    else
        field.readOnly =
            propagated.readOnly ? *propagated.readOnly : acceptBoolean(config.readOnly);
    field.required = propagated.required ? *propagated.required : acceptBoolean(config.required);
    if (config.isLink()) {
        std::string caseId = resolver_.propertyText(".qzInsKey");
        if (caseId.empty())
            caseId = resolver_.propertyText(".ID");
        if (!caseId.empty())
            field.clickIntentCaseId = caseId;
    }
    field.id = nextId();
    return field;
}

view::FieldSubState WidgetVisitor::fieldSubState(const std::string& initialValue,
                                                 const FieldStateData& field) {
    view::FieldSubState sub;
    sub.initialValue = initialValue;
    if (field.clickIntentCaseId)
        sub.clickIntent = std::make_shared<view::application::OpenCase>(*field.clickIntentCaseId);
    return sub;
}

void WidgetVisitor::applyFieldData(view::FieldState& state, const FieldStateData& field) {
    state.name = field.name;
    state.label = field.label;
    state.showLabel = field.showLabel.value;
    state.additionalInformation = field.additionalInformation;
    state.loading = false;
    state.value = field.value;
    state.placeholder = field.placeholder;
    state.helperText = field.helperText;
    state.visible = field.visible.value;
    state.disabled = field.disabled.value;
    state.readOnly = field.readOnly.value;
    state.required = field.required.value;
    state.error = view::FieldStateError::none();
    state.clickable = field.clickIntentCaseId.has_value();
}

std::shared_ptr<WidgetTree> WidgetVisitor::finishFieldLeaf(const FieldStateData& field,
                                                           view::WidgetStatePtr state) {
    auto tree = std::make_shared<WidgetTree>();
    tree->id = field.id;
    tree->state = std::move(state);
    tree->internalState.field = fieldSubState(field.value, field);
    tree->internalState.classId = field.classId;
    tree->delegates = {view::delegates::fieldSetProperties(), view::delegates::field()};
    tree->expressions = field.expressions();
    tree->whenConditions = field.whenConditions();
    tree->declarative = field.declarative;
    return tree;
}

WidgetTreeRef WidgetVisitor::unsupportedWidget(std::string type, std::optional<std::string> name,
                                               std::optional<JsonElement> json,
                                               const AnnotatedString& visibility) {
    const std::optional<Property>& propagated = data().propagatedProperties().visible;
    Property visible = propagated ? *propagated : acceptBoolean(visibility);
    auto state = std::make_shared<view::UnsupportedState>();
    state->type = std::move(type);
    state->name = std::move(name);
    if (json)
        state->json = std::move(*json);
    state->visible = visible.value;
    auto tree = std::make_shared<WidgetTree>();
    tree->id = nextId();
    tree->state = std::move(state);
    tree->delegates = {view::delegates::unsupportedSetProperties()};
    bindProperty(*tree, PropertyName::VISIBLE, visible);
    return tree;
}

std::vector<WidgetTreeRef> WidgetVisitor::visitChildren(const std::vector<ElementRef>& children,
                                                        PropagatedProperties properties) {
    std::shared_ptr<WidgetVisitor> child = childVisitor();
    return data().withPropagatedProperties(std::move(properties), [&] {
        std::vector<WidgetTreeRef> trees;
        for (const ElementRef& element : children)
            trees.push_back(element->accept<WidgetTreeRef>(*child));
        return trees;
    });
}

// ---- containers ----

PropagatedProperties WidgetVisitor::containerProperties(std::optional<std::string> classId) {
    const PropagatedProperties& outer = data().propagatedProperties();
    PropagatedProperties inner;
    inner.classId = std::move(classId);
    inner.contextClass = outer.contextClass;
    inner.disabled = outer.disabled;
    inner.readOnly = outer.readOnly;
    return inner;
}

WidgetTreeRef WidgetVisitor::visit(const views::View& element) {
    const ViewConfig& config = element.config;
    const PropagatedProperties& outer = data().propagatedProperties();
    bool editable = config.templateName && view::isFormTemplate(*config.templateName);
    PropagatedProperties inner = containerProperties(element.classID);
    std::optional<Property> showLabelProperty = outer.showLabel;
    std::optional<Property> visibleProperty = outer.visible;
    std::optional<std::string> outerLabel = outer.label;
    std::optional<std::string> additionalInformation = outer.additionalInformation;
    view::IdRef id = nextId();
    std::vector<WidgetTreeRef> children = visitChildren(element.children, std::move(inner));

    auto state = std::make_shared<view::ViewWidgetState>();
    state->name = element.name;
    state->label =
        outerLabel ? *outerLabel : (config.label ? resolve(*config.label).string() : std::string());
    state->showLabel =
        showLabelProperty ? showLabelProperty->value : config.showLabel.value_or(!editable);
    state->additionalInformation = additionalInformation;
    state->children = ids(children);
    state->visible = visibleProperty ? visibleProperty->value : true;
    state->templateName = config.templateName;
    state->header = resolve(config.header).stringOr("");
    state->subheader = resolve(config.subheader).stringOr("");
    state->editable = editable;
    auto tree = std::make_shared<WidgetTree>();
    tree->id = id;
    tree->state = std::move(state);
    tree->internalState.classId = element.classID;
    tree->delegates = {view::delegates::viewSetProperties(), view::delegates::container()};
    bindProperty(*tree, PropertyName::SHOW_LABEL, showLabelProperty);
    bindProperty(*tree, PropertyName::VISIBLE, visibleProperty);
    tree->children = std::move(children);
    return tree;
}

WidgetTreeRef WidgetVisitor::visit(const views::Region& element) {
    const PropagatedProperties& outer = data().propagatedProperties();
    PropagatedProperties inner = containerProperties(outer.classId);
    std::optional<std::string> label = outer.label;
    std::optional<Property> showLabel = outer.showLabel;
    std::optional<Property> allowRowDelete = outer.allowRowDelete;
    std::optional<Property> allowRowEdit = outer.allowRowEdit;
    view::IdRef id = nextId();
    std::vector<WidgetTreeRef> children = visitChildren(element.children, std::move(inner));

    auto state = std::make_shared<view::RegionState>();
    state->name = element.name;
    state->label = label.value_or("");
    state->showLabel = showLabel ? showLabel->value : false;
    state->children = ids(children);
    auto tree = std::make_shared<WidgetTree>();
    tree->id = id;
    tree->state = std::move(state);
    tree->delegates = {view::delegates::regionSetProperties(), view::delegates::container()};
    if (allowRowDelete && allowRowDelete->expression)
        tree->expressions[PropertyName::ALLOW_ROW_DELETE] = allowRowDelete->expression;
    if (allowRowEdit && allowRowEdit->expression)
        tree->expressions[PropertyName::ALLOW_ROW_EDIT] = allowRowEdit->expression;
    tree->children = std::move(children);
    return tree;
}

WidgetTreeRef WidgetVisitor::visit(const views::Group& element) {
    const PropagatedProperties& outer = data().propagatedProperties();
    PropagatedProperties inner = containerProperties(outer.classId);
    view::IdRef id = nextId();
    std::vector<WidgetTreeRef> children = visitChildren(element.children, std::move(inner));
    const Group::Config& config = element.config;
    const DirectValue* none = std::get_if<DirectValue>(&config.instructions.variant());
    std::string instructions =
        none && none->value == "none" ? std::string() : resolve(config.instructions).string();
    std::optional<Property> visibility;
    if (config.visibility)
        visibility = acceptBoolean(*config.visibility);

    auto state = std::make_shared<view::GroupState>();
    state->children = ids(children);
    state->visible = visibility ? visibility->value : true;
    state->showHeading = config.showHeading;
    state->collapsible = config.collapsible;
    state->heading = resolve(config.heading).string();
    state->instructions = instructions;
    auto tree = std::make_shared<WidgetTree>();
    tree->id = id;
    tree->state = std::move(state);
    tree->delegates = {view::delegates::groupSetProperties(), view::delegates::container()};
    bindProperty(*tree, PropertyName::VISIBLE, visibility);
    tree->children = std::move(children);
    return tree;
}

std::optional<ElementRef> WidgetVisitor::findReferencedView(
    const views::Reference& reference, const std::optional<std::string>& name) {
    if (!name)
        return std::nullopt;
    const JsonElement* entry = data().views().get(*name);
    if (!entry)
        return std::nullopt;
    const Reference::Config& config = reference.config;
    const JsonElement* chosen = entry;
    if (entry->isArray()) {
        std::optional<std::string> currentClass = data().currentClassId();
        std::optional<std::string> referenceClass;
        const std::optional<std::string>& path =
            config.authorContext ? config.authorContext : config.context;
        if (path) {
            std::string_view relative = *path;
            if (relative.starts_with("."))
                relative.remove_prefix(1);
            referenceClass = getClassIdByReference(data().currentPage(), relative);
        }
        chosen = nullptr;
        for (const JsonElement& variant : entry->asArray()) {
            if (viewClassId(variant) == config.ruleClass) {
                chosen = &variant;
                break;
            }
        }
        if (!chosen) {
            for (const JsonElement& variant : entry->asArray()) {
                std::optional<std::string> classId = viewClassId(variant);
                if (classId == currentClass || classId == referenceClass) {
                    chosen = &variant;
                    break;
                }
            }
        }
        if (!chosen)
            return std::nullopt;
    }
    return fromJson<ViewElementSerializer>(*chosen);
}

WidgetTreeRef WidgetVisitor::visit(const views::Reference& element) {
    const Reference::Config& config = element.config;
    std::optional<std::string> name = resolve(config.name).text();
    const AnnotatedString* labelString = inherited(config, "label");
    if (!labelString && config.label)
        labelString = &*config.label;
    std::optional<std::string> label;
    if (labelString)
        label = resolve(*labelString).text();
    auto flag = [&](std::string_view prop, const std::optional<AnnotatedString>& fallback) {
        const AnnotatedString* value = inherited(config, prop);
        if (!value && fallback)
            value = &*fallback;
        return value ? std::optional<Property>(acceptBoolean(*value)) : std::nullopt;
    };
    std::optional<Property> showLabel = flag("showLabel", std::nullopt);
    std::optional<Property> required = flag("required", std::nullopt);
    std::optional<Property> disabled = flag("disabled", std::nullopt);
    std::optional<Property> visible = flag("visibility", config.visibility);
    std::optional<Property> readOnly = flag("readOnly", config.readOnly);
    std::optional<std::string> additionalInformation =
        getAdditionalInfo(config.authorContext ? config.authorContext : config.context);

    auto unsupported = [&] {
        return unsupportedWidget("Reference", config.name.value(), std::nullopt,
                                 config.visibility.value_or(DirectValue("true")));
    };
    // A view that is already being expanded, or a chain too deep, would recurse without end.
    std::set<std::string>& expanding = shared_->expanding;
    if (name && (expanding.contains(*name) || expanding.size() >= kMaxReferenceDepth)) {
        data().logMessage(LogLevel::Error, kTreeTag,
                          fmt::format("View '{}' references itself or nests too deeply; it is not "
                                      "expanded",
                                      *name));
        return unsupported();
    }

    return data().withContext(config.context, false, [&]() -> WidgetTreeRef {
        std::optional<ElementRef> view = findReferencedView(element, name);
        PropagatedProperties properties;
        properties.classId = data().propagatedProperties().classId;
        properties.label = label;
        properties.showLabel = showLabel;
        properties.additionalInformation = additionalInformation;
        properties.required = required;
        properties.disabled = disabled;
        properties.readOnly = readOnly;
        properties.visible = visible;
        return data().withPropagatedProperties(std::move(properties), [&]() -> WidgetTreeRef {
            if (!view)
                return unsupported();
            expanding.insert(*name);
            struct Leave {
                std::set<std::string>& set;
                const std::string& name;
                ~Leave() { set.erase(name); }
            } leave{expanding, *name};
            return (*view)->accept<WidgetTreeRef>(*this);
        });
    });
}

WidgetTreeRef WidgetVisitor::visit(const views::Unknown& element) {
    return unsupportedWidget(element.type, element.name, element.json, element.visibility);
}

WidgetTreeRef WidgetVisitor::visit(const views::FileUtility& element) {
    return unsupportedWidget("FileUtility", resolve(element.config.label).text(), std::nullopt,
                             DirectValue("true"));
}

WidgetTreeRef WidgetVisitor::visit(const views::Followers& element) {
    return unsupportedWidget("Followers", resolve(element.config.label).text(), std::nullopt,
                             DirectValue("true"));
}

WidgetTreeRef WidgetVisitor::visit(const views::Ripple& element) {
    std::optional<std::string> label;
    if (element.config.label)
        label = resolve(*element.config.label).text();
    return unsupportedWidget("Ripple", label, std::nullopt, DirectValue("true"));
}

WidgetTreeRef WidgetVisitor::visit(const views::Stages&) {
    return unsupportedWidget("Stages", std::nullopt, std::nullopt, DirectValue("true"));
}

WidgetTreeRef WidgetVisitor::visit(const views::TextContent& element) {
    const Config::TextContent& config = element.config;
    std::string_view displayAs = config.displayAs;
    using Style = view::TextContentState::DisplayStyle;
    Style style = displayAs == "Heading 1"   ? Style::PRIMARY_HEADING
                  : displayAs == "Heading 2" ? Style::SECONDARY_HEADING
                  : displayAs == "Heading 3" ? Style::TERTIARY_HEADING
                  : displayAs == "Heading 4" ? Style::QUATERNARY_HEADING
                                             : Style::PARAGRAPH;
    const std::optional<Property>& propagated = data().propagatedProperties().visible;
    Property visible = propagated ? *propagated : acceptBoolean(config.visibility);
    auto state = std::make_shared<view::TextContentState>();
    state->content = config.content.value();
    state->displayAs = style;
    state->visible = visible.value;
    auto tree = std::make_shared<WidgetTree>();
    tree->id = nextId();
    tree->state = std::move(state);
    return tree;
}

WidgetTreeRef WidgetVisitor::visit(const views::Utility& element) {
    auto state = std::make_shared<view::UtilityState>();
    state->icon = element.config.headerIcon;
    state->header = resolveText(element.config.headerText);
    state->noItemMessage = resolveText(element.config.noItemsMessage);
    auto tree = std::make_shared<WidgetTree>();
    tree->id = nextId();
    tree->state = std::move(state);
    return tree;
}

// ---- fields ----

namespace {
view::DateTimeFormatState::Formatter formatterOf(const std::optional<std::string>& formatter) {
    using F = view::DateTimeFormatState::Formatter;
    if (formatter == "DateTime-Long")
        return F::LONG;
    if (formatter == "DateTime-Short")
        return F::SHORT;
    if (formatter == "DateTime-Since")
        return F::SINCE;
    if (formatter == "Time-Only")
        return F::TIME_ONLY;
    return F::DEFAULT;
}

bool isStatus(const FieldElement& element) {
    std::string_view raw = element.fieldConfig().value.value();
    std::string_view name = element.fieldName() ? std::string_view(*element.fieldName()) : "";
    bool endsWithStatus =
        raw.size() >= 6 && equalsIgnoringASCIICase(raw.substr(raw.size() - 6), "Status");
    return equalsIgnoringASCIICase(raw, ".qyAssignmentStatus") ||
           equalsIgnoringASCIICase(raw, ".qyStatusWork") ||
           equalsIgnoringASCIICase(name, "Status") || (endsWithStatus && raw.starts_with("."));
}

template <class S>
std::shared_ptr<S> decimalState(const Config::Decimal& config) {
    auto state = std::make_shared<S>();
    state->groupSeparator = config.showGroupSeparators;
    state->precision = config.decimalPrecision;
    return state;
}
}  // namespace

WidgetTreeRef WidgetVisitor::visit(const views::Text& element) {
    if (isStatus(element))
        return fieldLeaf<view::StatusState>(element);
    return fieldLeaf<view::TextState>(element);
}

WidgetTreeRef WidgetVisitor::visit(const views::TextInput& element) {
    if (isStatus(element))
        return fieldLeaf<view::StatusState>(element);
    return fieldLeaf<view::TextState>(element);
}

WidgetTreeRef WidgetVisitor::visit(const views::Email& element) {
    return fieldLeaf<view::EmailState>(element);
}

WidgetTreeRef WidgetVisitor::visit(const views::Url& element) {
    return fieldLeaf<view::UrlState>(element);
}

WidgetTreeRef WidgetVisitor::visit(const views::Integer& element) {
    auto state = std::make_shared<view::IntegerState>();
    state->groupSeparator = element.config.showGroupSeparators;
    return fieldLeaf(element, std::move(state));
}

WidgetTreeRef WidgetVisitor::visit(const views::Decimal& element) {
    return fieldLeaf(element, decimalState<view::DecimalState>(element.config));
}

WidgetTreeRef WidgetVisitor::visit(const views::Percentage& element) {
    return fieldLeaf(element, decimalState<view::PercentageState>(element.config));
}

WidgetTreeRef WidgetVisitor::visit(const views::Currency& element) {
    auto state = std::make_shared<view::CurrencyState>();
    state->isoCode = resolveText(element.config.currencyISOCode);
    state->allowDecimals = element.config.allowDecimals;
    return fieldLeaf(element, std::move(state));
}

namespace {

template <class C>
void setPicker(view::DatePickerState& state, const C& config) {
    state.showWeekNumber = config.showWeekNumber;
    state.showAsFormattedText = config.showAsFormattedText;
    state.nextYearRange = config.nextYearRange;
    state.previousYearRange = config.previousYearRange;
}

template <class C>
void setClock(view::ClockState& state, const C& config) {
    state.clockFormat = config.clockFormat;
    state.withSeconds = config.withSeconds;
    state.pickerInterval = config.pickerInterval;
}

}  // namespace

WidgetTreeRef WidgetVisitor::visit(const views::Date& element) {
    const Config::DateOnly& c = element.config;
    auto state = std::make_shared<view::DateState>();
    state->formatter = formatterOf(c.formatter);
    setPicker(*state, c);
    return fieldLeaf(element, std::move(state));
}

WidgetTreeRef WidgetVisitor::visit(const views::DateTime& element) {
    const Config::DateTime& c = element.config;
    auto state = std::make_shared<view::DateTimeState>();
    state->formatter = formatterOf(c.formatter);
    setClock(*state, c);
    setPicker(*state, c);
    return fieldLeaf(element, std::move(state));
}

WidgetTreeRef WidgetVisitor::visit(const views::Time& element) {
    const Config::TimeOnly& c = element.config;
    auto state = std::make_shared<view::TimeState>();
    setClock(*state, c);
    return fieldLeaf(element, std::move(state));
}

std::int32_t WidgetVisitor::maxLength(const FieldElement& element) {
    const Field* metadata =
        data().field(element.fieldConfig().value.name(), data().classIdInContext(data().path()));
    return metadata && metadata->maxLength ? *metadata->maxLength : view::kDefaultMaxLength;
}

WidgetTreeRef WidgetVisitor::visit(const views::TextArea& element) {
    auto state = std::make_shared<view::TextAreaState>();
    state->maxLength = maxLength(element);
    return fieldLeaf(element, std::move(state));
}

WidgetTreeRef WidgetVisitor::visit(const views::RichText& element) {
    auto state = std::make_shared<view::RichTextState>();
    state->maxLength = maxLength(element);
    return fieldLeaf(element, std::move(state));
}

WidgetTreeRef WidgetVisitor::visit(const views::Checkbox& element) {
    const Config::Checkbox& c = element.config;
    auto blank = [](const std::string& text) {
        return text.find_first_not_of(" \t\n\r") == std::string::npos;
    };
    auto orLabel = [&](const std::string& given, const AnnotatedString& label) {
        return blank(given) ? resolveText(label) : given;
    };
    auto state = std::make_shared<view::CheckboxState>();
    state->caption = resolveText(c.caption);
    state->trueText = orLabel(c.trueText, c.trueLabel);
    state->falseText = orLabel(c.falseText, c.falseLabel);
    FieldStateData field = fieldDelegate(c);
    // An unset box reads as cleared, also for the submit's comparison.
    if (blank(field.value))
        field.value = "false";
    return buildFieldLeaf(field, std::move(state));
}

}  // namespace orvane::widgets
