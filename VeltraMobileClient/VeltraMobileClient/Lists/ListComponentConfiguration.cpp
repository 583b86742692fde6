#include "VeltraMobileClient/VeltraMobileClient/Lists/ListComponentConfiguration.h"

#include <boost/json.hpp>

#include <stdexcept>

#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/ConfigurationCoding.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/UntypedDecoding.h"

namespace list_configuration {

// Thrown for a configuration that cannot be read; never leaves this file.
struct Rejected : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const boost::json::object& object(const boost::json::value& value, const char* what) {
    if (const auto* result = value.if_object())
        return *result;
    throw Rejected(std::string(what) + " is no object");
}

// The member, or null when absent or null.
const boost::json::value* member(const boost::json::object& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() || found->value().is_null() ? nullptr : &found->value();
}

const boost::json::value& required(const boost::json::object& object, const char* key) {
    if (const auto* value = member(object, key))
        return *value;
    throw Rejected(std::string("missing ") + key);
}

std::string text(const boost::json::value& value, const char* key) {
    if (const auto* result = value.if_string())
        return std::string(*result);
    throw Rejected(std::string(key) + " is no string");
}

std::optional<std::string> optionalText(const boost::json::object& object, const char* key) {
    const auto* value = member(object, key);
    return value ? std::optional<std::string>(text(*value, key)) : std::nullopt;
}

// A "format" or "type" of a text element that is no string reads as none.
std::optional<std::string> lenientText(const boost::json::object& object, const char* key) {
    const auto* value = member(object, key);
    return value && value->is_string() ? std::optional<std::string>(value->get_string())
                                       : std::nullopt;
}

ListContentConfiguration::TextElement textElement(const boost::json::value& value) {
    const auto& element = object(value, "text element");
    ListContentConfiguration::TextElement result;
    result.source = text(required(element, "source"), "source");
    result.format = lenientText(element, "format");
    if (const auto type = lenientText(element, "type"))
        result.type = listFieldContentType(*type);
    return result;
}

std::vector<ListContextualAction> actions(const boost::json::value& value) {
    const auto* array = value.if_array();
    if (!array)
        throw Rejected("actions are no array");
    std::vector<ListContextualAction> result;
    for (const auto& element : *array) {
        const auto& action = object(element, "action");
        ListContextualAction decoded;
        decoded.name = optionalText(action, "label");
        decoded.format = optionalText(action, "format");
        decoded.icon = optionalText(action, "icon");
        if (const auto* userInfo = member(action, "userInfo"))
            decoded.userInfo = PropertyList(decodeAnyDictionary(object(*userInfo, "userInfo")));
        result.push_back(std::move(decoded));
    }
    return result;
}

ListComponentConfiguration configuration(const boost::json::value& json) {
    const auto& root = object(json, "configuration");
    ListComponentConfiguration result;
    result.key = optionalText(root, "key");

    const auto& header = object(required(root, "header"), "header");
    if (const auto* hidden = member(header, "hidden")) {
        if (!hidden->is_bool())
            throw Rejected("hidden is no Boolean");
        result.header.isHidden = hidden->get_bool();
    }
    if (const auto* title = member(header, "title"))
        result.header.title =
            ListComponentHeaderConfiguration::Title{optionalText(object(*title, "title"), "value")};

    const auto& source = object(required(root, "source"), "source");
    if (text(required(source, "type"), "type") != "datapage")
        throw Rejected("unknown source type");
    result.source.id = text(required(source, "id"), "id");

    const auto& content = object(required(root, "content"), "content");
    result.content.title = textElement(required(content, "title"));
    if (const auto* description = member(content, "description")) {
        const auto* array = description->if_array();
        if (!array)
            throw Rejected("description is no array");
        result.content.description.emplace();
        for (const auto& element : *array)
            result.content.description->push_back(textElement(element));
    }
    if (const auto* icon = member(content, "icon")) {
        const auto& element = object(*icon, "icon");
        ListContentConfiguration::IconElement decoded;
        decoded.source = text(required(element, "source"), "source");
        decoded.format = optionalText(element, "format");
        if (const auto type = optionalText(element, "type")) {
            if (*type == "icon")
                decoded.type = ListContentConfiguration::IconElement::Type::icon;
            else if (*type == "png")
                decoded.type = ListContentConfiguration::IconElement::Type::png;
            else
                throw Rejected("unknown icon type");
        }
        result.content.icon = std::move(decoded);
    }
    if (const auto* status = member(content, "status"))
        result.content.status = textElement(*status);
    result.content.format = optionalText(content, "format");

    const auto& actionsObject = object(required(root, "actions"), "actions");
    if (const auto* click = member(actionsObject, "click"))
        result.actions.click = actions(*click);
    if (const auto* swipeLeft = member(actionsObject, "swipeLeft"))
        result.actions.swipeLeft = actions(*swipeLeft);
    if (const auto* swipeRight = member(actionsObject, "swipeRight"))
        result.actions.swipeRight = actions(*swipeRight);
    return result;
}

}  // namespace list_configuration

std::string_view rawValue(CellLayout layout) {
    return layout == CellLayout::titleWithImage ? "titleWithImage" : "titleAndSubtitleWithImage";
}

std::optional<ListComponentConfiguration> ListComponentConfiguration::fromJSON(
    std::string_view json) {
    try {
        return list_configuration::configuration(boost::json::parse(json));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

CellLayout ListComponentConfiguration::cellLayout() const {
    return content.status || (content.description && !content.description->empty())
               ? CellLayout::titleAndSubtitleWithImage
               : CellLayout::titleWithImage;
}

ListLayoutConfiguration listLayoutConfiguration(const ListContentConfiguration& content) {
    ListLayoutConfiguration layout;
    if (content.title.format)
        layout.formats[ListContentElement::title] = *content.title.format;
    if (content.description && !content.description->empty() && content.description->front().format)
        layout.formats[ListContentElement::description] = *content.description->front().format;
    if (content.status && content.status->format)
        layout.formats[ListContentElement::status] = *content.status->format;
    return layout;
}

DataMapping dataMapping(const ListContentConfiguration& content) {
    DataMapping mapping;
    mapping.title = {content.title.source, content.title.type};
    if (content.description) {
        mapping.description.emplace();
        for (const auto& element : *content.description)
            mapping.description->push_back({element.source, element.type});
    }
    if (content.icon)
        mapping.icon = content.icon->source;
    if (content.status)
        mapping.status = DataMapping::Component{content.status->source, content.status->type};
    return mapping;
}
