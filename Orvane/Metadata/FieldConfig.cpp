/*
 * Implements the link decision, the two either-or values (DisplayAsLink and DataSource) and the
 * choice of a record list's column. The codecs pick the alternative from the JSON kind, and the
 * methods then branch on which alternative is held. columnsFromDetailsDisplay builds on
 * FieldConfig::isLink, which in turn asks DisplayAsLink::isLink.
 */
#include "Orvane/Metadata/FieldConfig.h"

#include "Orvane/Metadata/FieldElements.h"

namespace orvane::views {

namespace {

[[noreturn]] void notImplemented() {
    throw UnsupportedOperationException("An operation is not implemented: Not implemented");
}

}  // namespace

bool DisplayAsLink::isLink() const {
    if (const Simple* s = simple()) {
        return s->displayAsLink;
    }
    // withDetails() cannot be null here, as the variant has just two alternatives and Simple was
    // ruled out.
    return withDetails()->details.type == kDisplayLink;
}

std::int32_t DisplayAsLink::hashCode() const {
    if (const Simple* s = simple()) {
        return hashOf(s->displayAsLink);
    }
    return hashOf(withDetails()->details);
}

std::string DisplayAsLink::toString() const {
    if (const Simple* s = simple()) {
        return std::string("Simple(displayAsLink=") + (s->displayAsLink ? "true" : "false") + ")";
    }
    return "WithDetails(details=" + textOf(withDetails()->details) + ")";
}

DisplayAsLink DisplayAsLinkCodec::decode(const JsonElement& element) {
    if (element.isLiteral()) {
        // "TRUE" gives true; other text, such as "1" or "yes", gives false without an error.
        return DisplayAsLink::Simple{equalsIgnoringASCIICase(element.literalContent(), "true")};
    }
    return DisplayAsLink::WithDetails{rec::decode<AdditionalDetails>(element)};
}

// Throws on each call, whatever the value.
void DisplayAsLinkCodec::encode(JsonWriter&, const DisplayAsLink&) {
    notImplemented();
}

bool FieldConfig::isLink() const {
    if (displayAsLink.isLink()) {
        return true;
    }
    // An explicit false in displayAsLink does not win: details of type "DISPLAY_LINK" still make
    // the field a link.
    return additionalDetails && additionalDetails->type == kDisplayLink;
}

const AnnotatedString& DataSource::source() const {
    // Works for both alternatives because each has a member called source.
    return std::visit([](const auto& v) -> const AnnotatedString& { return v.source; }, value_);
}

std::int32_t DataSource::hashCode() const {
    return std::visit([](const auto& v) { return hashOf(v); }, value_);
}

std::string DataSource::toString() const {
    return std::visit([](const auto& v) { return textOf(v); }, value_);
}

DataSource DataSourceCodec::decode(const JsonElement& element) {
    if (element.isObject()) {
        return rec::decode<DataSource::Parameterized>(element);
    }
    return DataSource::Simple{AnnotatedStringCodec::decode(element)};
}

void DataSourceCodec::encode(JsonWriter& writer, const DataSource& value) {
    if (const DataSource::Simple* simple = value.simple()) {
        AnnotatedStringCodec::encode(writer, simple->source);
    } else {
        rec::encode(writer, *value.parameterized());
    }
}

// Merges a primary text input and a separate link input into one linked column; in other cases it
// falls back to the first element.
std::vector<ElementRef> columnsFromDetailsDisplay(const std::vector<ElementRef>& detailsDisplay,
                                                  const AnnotatedString& primaryField) {
    std::vector<const TextInput*> inputs;
    for (const ElementRef& element : detailsDisplay) {
        if (const auto* input = dynamic_cast<const TextInput*>(element.get())) {
            inputs.push_back(input);
        }
    }
    std::string_view key = primaryField.name();
    // name() has already dropped one dot, so this drops a second: "..Name" is looked up as "Name".
    if (!key.empty() && key.front() == '.') {
        key.remove_prefix(1);
    }
    const TextInput* primary = nullptr;
    const TextInput* link = nullptr;
    for (const TextInput* input : inputs) {
        // The first match wins for both roles, and one input may fill both.
        if (!primary && input->config.value.name() == key) {
            primary = input;
        }
        if (!link && input->config.isLink()) {
            link = input;
        }
    }
    // Only text inputs are counted, so other elements may be present and are left out of the
    // merged result. If one input is both primary and link, there is nothing to merge.
    if (primary && link && inputs.size() == 2 && !primary->equals(*link)) {
        // The link flag is set on a copy, since the elements are shared and const.
        Config::Base config = primary->config;
        config.displayAsLink = DisplayAsLink::Simple{true};
        return {ElementRef(std::make_shared<const TextInput>(withConfig(*primary, config)))};
    }
    if (detailsDisplay.empty()) {
        return {};
    }
    return {detailsDisplay.front()};
}

}  // namespace orvane::views
