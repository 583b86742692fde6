// The field kinds whose value or name is not simply their configured property: attachments,
// case operators, locations, phones and semantic links.

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Utils/CountryCodes.h"
#include "Orvane/Widgets/Tree/WidgetVisitor.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/NumberText.h"

namespace orvane::widgets {

namespace {

using namespace views;

// Reads a member as text. A null page, an absent member and a member that is not a string all give
// an empty string, so the visits below can build their leaf without checks of their own.
std::string stringMember(const PageRef& page, std::string_view name) {
    const SerializablePageElement* element = page ? page->get(name) : nullptr;
    const std::string* text = element ? element->string() : nullptr;
    return text ? *text : std::string();
}

// The result is a view into `text`, so that text must outlive it or be copied, as the Location
// visit does. ".Site.Street" gives "Street", text without a dot comes back whole, and a trailing
// dot gives an empty view.
std::string_view lastSegment(std::string_view text) {
    std::size_t dot = text.rfind('.');
    return dot == std::string_view::npos ? text : text.substr(dot + 1);
}

}  // namespace

// Resolves the value to a page and shows the first entry of its "qxResults" list. When there is no
// page the three texts stay empty, and the leaf is still built.
WidgetTreeRef WidgetVisitor::visit(const views::Attachment& element) {
    const Config::Base& config = element.config;
    std::string category, fileName, attachmentId;
    AnnotatedStringResult value = resolve(config.value);
    if (const PageRef* found = value.pageOrNull(); found && *found) {
        const PageRef& page = *found;
        category = stringMember(page, "qyCategoryName");
        const SerializablePageElement* countElement = page->get("qyCount");
        if (const std::string* countText = countElement ? countElement->string() : nullptr) {
            // The count arrives as text. A missing count skips the results, but one that does not
            // parse as a 32-bit number raises an exception instead of passing for "no
            // attachments".
            const auto count = parseDecimal<std::int32_t>(*countText);
            if (!count)
                throw NumberFormatException(fmt::format("For input string: \"{}\"", *countText));
            // "0" or a negative count leaves the result list untouched, while the category read
            // above is kept. With "3" still only entry 0 is used.
            if (*count >= 1) {
                PageRef first = page->getList("qxResults")->getPage(0);
                fileName = first->getString("qyAttachName");
                attachmentId = first->getString("qzInsKey");
            }
        }
    }
    FieldStateData field = fieldDelegate(config);
    field.value = fileName;
    auto tree = buildFieldLeaf(field, std::make_shared<view::AttachmentState>());
    tree->internalState.attachment = view::AttachmentSubState{category, "", attachmentId};
    // Appended, so delegates already put there by buildFieldLeaf stay in front; the Phone visit
    // replaces the whole list instead.
    tree->delegates.push_back(view::delegates::attachment());
    return tree;
}

// The configured label selects one of two triples of label, operator and date-time. Any other
// label matches neither branch, so the leaf gets an empty label, user and date.
WidgetTreeRef WidgetVisitor::visit(const views::CaseOperator& element) {
    const Config::CaseOperator& config = element.config;
    std::string variant = asciiLowercase(config.label.value());
    std::string displayLabel, dateTime;
    std::optional<KeyValue> user;
    auto pick = [&](const AnnotatedString& label, const AnnotatedString& who,
                    const AnnotatedString& when) {
        displayLabel = resolveText(label);
        AnnotatedStringResult resolved = resolve(who);
        // Only a key/value pair counts as a user: its value becomes the displayed name and its key
        // goes to the operator sub-state. For another kind of result both end up empty.
        if (const KeyValue* pair = resolved.get<KeyValue>())
            user = *pair;
        dateTime = resolveText(when);
    };
    if (variant == "create operator")
        pick(config.createLabel, config.createOperator, config.createDateTime);
    else if (variant == "update operator")
        pick(config.updateLabel, config.updateOperator, config.updateDateTime);
    std::string userName = user ? user->value : std::string();
    // Works on a copy in which only the label differs, and runs fieldDelegate under it, so the
    // chosen label reaches the field through the propagated properties.
    PropagatedProperties properties = data().propagatedProperties();
    properties.label = displayLabel;
    FieldStateData field = data().withPropagatedProperties(
        std::move(properties), [&] { return fieldDelegate(config, userName); });
    field.value = userName;
    auto state = std::make_shared<view::CaseOperatorState>();
    state->dateTime = dateTime;
    auto tree = buildFieldLeaf(field, std::move(state));
    tree->internalState.operatorInfo = view::OperatorSubState{user ? user->key : ""};
    tree->delegates.push_back(view::delegates::operatorField());
    return tree;
}

// Address and coordinates are read as two members of one page, whose path is the value's name
// without its last segment.
WidgetTreeRef WidgetVisitor::visit(const views::Location& element) {
    const Config::Location& config = element.config;
    std::string addressName(lastSegment(config.value.value()));
    std::string latLonName(lastSegment(config.coordinates.value()));
    std::string pagePath(config.value.name());
    // "Site.Street" with the address name "Street" becomes "Site". A plain "Street" does not end
    // in ".Street", so it stays whole and is itself resolved as the page path.
    if (std::string suffix = "." + addressName; pagePath.ends_with(suffix))
        pagePath.resize(pagePath.size() - suffix.size());
    std::string address, coordinates;
    AnnotatedStringResult page = resolve(PropertyReference(pagePath));
    if (const PageRef* found = page.pageOrNull()) {
        address = stringMember(*found, addressName);
        // Only the last segment of the coordinates reference counts: it is looked up on the
        // address's page, whatever path was configured in front of it.
        coordinates = stringMember(*found, latLonName);
    }
    FieldStateData field = fieldDelegate(config, pagePath);
    field.value = address;
    auto state = std::make_shared<view::LocationState>();
    state->showMap = config.showMap;
    state->coordinates = coordinates;
    state->addressFieldName = addressName;
    state->latLonFieldName = latLonName;
    auto tree = buildFieldLeaf(field, std::move(state));
    tree->delegates.push_back(view::delegates::location());
    return tree;
}

WidgetTreeRef WidgetVisitor::visit(const views::Phone& element) {
    const Config::Phone& config = element.config;
    FieldStateData field = fieldDelegate(config);
    auto state = std::make_shared<view::PhoneState>();
    if (config.datasource) {
        AnnotatedStringResult source = resolve(config.datasource->source);
        std::string_view codeName = config.datasource->fields.value.name();
        // A source that does not resolve to a page list simply leaves the country codes empty.
        if (const std::vector<PageRef>* pages = source.pageListOrNull()) {
            for (const PageRef& page : *pages) {
                std::string code = stringMember(page, codeName);
                // A code without a known entry is still listed, with an empty text beside it.
                state->countryCodes.push_back({CountryCodes::get(code).value_or(""), code});
            }
        }
    }
    // Splits the value that fieldDelegate has put into the field, so this has to come after that
    // call and before the leaf is built.
    std::tie(state->countryCode, state->domesticNumber) = CountryCodes::split(field.value);
    state->showCountryCode = config.showCountryCode;
    auto tree = buildFieldLeaf(field, std::move(state));
    tree->delegates = {view::delegates::fieldSetProperties(), view::delegates::phone()};
    return tree;
}

WidgetTreeRef WidgetVisitor::visit(const views::SemanticLink& element) {
    const Config::SemanticLink& config = element.config;
    std::string previewKey = resolveText(config.previewKey);
    std::optional<std::string> referenceType;
    if (config.referenceType)
        referenceType = config.referenceType->value();
    const AnnotatedString* source = &config.previewKey;
    std::optional<std::string> click;
    // An unset reference type also differs from "data" and takes this branch. The link's value
    // then comes from the case ID if one is configured, else from the plain value, and a non-empty
    // preview key becomes the click target. For "data" the preview key itself is the value and
    // there is no click target.
    if (referenceType != "data") {
        source = config.caseID ? &*config.caseID : &config.value;
        if (!previewKey.empty())
            click = previewKey;
    }
    std::string textReference(config.text.name());
    FieldStateData field = fieldDelegate(config, std::string(source->name()));
    field.value = resolveText(*source);
    // Overrides whatever fieldDelegate derived from the config: a link is never required.
    field.required = Property::fixed(false);
    field.clickIntentCaseId = click;
    auto state = std::make_shared<view::SemanticLinkState>();
    state->text = resolveText(config.text);
    auto tree = buildFieldLeaf(field, std::move(state));
    tree->internalState.semanticLink =
        view::SemanticLinkSubState{previewKey, textReference, referenceType};
    return tree;
}

}  // namespace orvane::widgets
