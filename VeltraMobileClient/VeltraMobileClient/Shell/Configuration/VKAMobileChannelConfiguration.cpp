/*
 * Converts a channel configuration between JSON and a record, and derives the skin, icon mapping
 * and fonts URL from it on request. Decoding goes key by key through small helpers that throw a
 * DecodingError carrying the path of the failing key. The skin and mapping are kept as raw texts
 * and parsed only when asked for, so a malformed one does not make decode() fail. The container is
 * handed to VKAConfiguration, which applies its own rules.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAMobileChannelConfiguration.h"

#include <boost/json.hpp>

#include "Platform/Foundation/PropertyListJSON.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/ConfigurationCoding.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"
#include "VeltraMobileSDK/Sources/Core/VKTVersion.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkin.h"

namespace {

using configuration_coding::DecodingContainer;

// Servers from this version serve the fonts beside the channel configuration.
constexpr VKTVersion firstVersionWithPreviewFonts{8, 4, 0};

[[noreturn]] void failMissing(const DecodingContainer& container, std::string_view key) {
    throw DecodingError(DecodingError::Kind::keyNotFound, container.codingPath(key),
                        "No value associated with key \"" + std::string(key) + "\".");
}

// The container must have been built over the same object, because the lookup result is
// dereferenced on the strength of contains(). The reference points into that object and is valid
// only as long as it is. Checking the type is left to the caller.
const PropertyList& required(const DecodingContainer& container, std::string_view key,
                             const PropertyList& object) {
    if (!container.contains(key))
        failMissing(container, key);
    return *object.find(key);
}

std::string requiredText(const DecodingContainer& container, const PropertyList& object,
                         std::string_view key) {
    const PropertyList& value = required(container, key, object);
    // failTypeMismatch() has to throw, since the next line dereferences the pointer tested here.
    if (!value.stringValue())
        container.failTypeMismatch(key, "a string", value);
    return *value.stringValue();
}

std::optional<std::string> optionalText(const DecodingContainer& container, std::string_view key) {
    const PropertyList* value = container.valueIfPresent(key);
    if (!value)
        return std::nullopt;
    if (!value->stringValue())
        container.failTypeMismatch(key, "a string", *value);
    return *value->stringValue();
}

std::int64_t requiredInteger(const DecodingContainer& container, const PropertyList& object,
                             std::string_view key) {
    const PropertyList& value = required(container, key, object);
    if (!value.integerValue())
        container.failTypeMismatch(key, "an integer", value);
    return *value.integerValue();
}

VKAFontDefinition decodeFont(const PropertyList& value, std::vector<std::string> path) {
    const DecodingContainer container(value, std::move(path));
    // A braced list is evaluated from left to right, so with several bad keys the first in this
    // order is the one reported. The order must also match that of the members of
    // VKAFontDefinition.
    return {requiredText(container, value, "id"), requiredText(container, value, "familyName"),
            requiredText(container, value, "filename"), requiredInteger(container, value, "size")};
}

}  // namespace

VKAMobileChannelConfiguration VKAMobileChannelConfiguration::decode(const PropertyList& value) {
    const DecodingContainer container(value, {});
    VKAMobileChannelConfiguration configuration;
    configuration.previewURL_ = optionalText(container, "previewURL");

    const PropertyList& preview = required(container, "preview", value);
    // Passing on the path makes an error inside the preview name both levels, such as "preview"
    // and then "name".
    const DecodingContainer previewContainer(preview, container.codingPath("preview"));
    configuration.preview_.name = requiredText(previewContainer, preview, "name");
    configuration.preview_.channelID = optionalText(previewContainer, "channelID");

    const PropertyList& containerValue = required(container, "container", value);
    // VKAConfiguration::decode() reports paths from its own top. The error is thrown again with
    // "container" in front, so a failure at "log" is reported at "container", "log", with kind,
    // description and expected type unchanged.
    try {
        configuration.container_ = VKAConfiguration::decode(containerValue);
    } catch (const DecodingError& error) {
        auto path = container.codingPath("container");
        path.insert(path.end(), error.codingPath().begin(), error.codingPath().end());
        throw DecodingError(error.kind(), std::move(path), error.debugDescription(),
                            error.expected());
    }
    configuration.skinJSON_ = requiredText(container, value, "skinJSON");
    configuration.iconsMappingJSON_ = optionalText(container, "iconsMappingJSON");
    // An absent list leaves fonts_ unset, while an empty array gives an empty vector. encode()
    // keeps the two apart: no key for the first, an empty array for the second.
    if (const PropertyList* fonts = container.valueIfPresent("fonts")) {
        const auto* array = fonts->arrayValue();
        if (!array)
            container.failTypeMismatch("fonts", "an array", *fonts);
        std::vector<VKAFontDefinition> definitions;
        for (std::size_t index = 0; index < array->size(); ++index) {
            auto path = container.codingPath("fonts");
            // A bad size in the first font is thus reported at "fonts", "Index 0", "size".
            path.push_back("Index " + std::to_string(index));
            definitions.push_back(decodeFont((*array)[index], std::move(path)));
        }
        configuration.fonts_ = std::move(definitions);
    }
    return configuration;
}

Result<VKAMobileChannelConfiguration> VKAMobileChannelConfiguration::fromJSON(
    std::string_view text) {
    // Parsing happens inside the lambda too, so text that is not JSON ends up in the Result just
    // like a decoding error.
    return configuration_coding::decodingResult(
        [&] { return decode(configuration_coding::parseJSON(text)); });
}

PropertyList VKAMobileChannelConfiguration::encode() const {
    PropertyList::Dictionary object;
    if (previewURL_)
        object.set("previewURL", *previewURL_);
    PropertyList::Dictionary preview;
    preview.set("name", preview_.name);
    if (preview_.channelID)
        preview.set("channelID", *preview_.channelID);
    object.set("preview", std::move(preview));
    // Needs the container that decode() sets; a default-constructed object has a null one.
    object.set("container", container_->encode());
    object.set("skinJSON", skinJSON_);
    if (iconsMappingJSON_)
        object.set("iconsMappingJSON", *iconsMappingJSON_);
    if (fonts_) {
        PropertyList::Array fonts;
        for (const auto& font : *fonts_)
            fonts.emplace_back(PropertyList::Dictionary{{"id", font.id},
                                                        {"familyName", font.familyName},
                                                        {"filename", font.filename},
                                                        {"size", font.size}});
        object.set("fonts", std::move(fonts));
    }
    return PropertyList(std::move(object));
}

std::string VKAMobileChannelConfiguration::encodeJSON() const {
    return boost::json::serialize(propertyListToJSON(encode()));
}

std::shared_ptr<VKTSkin> VKAMobileChannelConfiguration::skin() const {
    PropertyList::Dictionary serverSkin;
    try {
        // Valid JSON of another kind, such as a list, throws nothing but fails the dictionary
        // test, so the overlay stays empty as it does for unreadable text.
        auto parsed = configuration_coding::parseJSON(skinJSON_);
        if (auto* object = parsed.dictionaryValue())
            serverSkin = std::move(*object);
    } catch (const DecodingError&) {
        // Text that is no JSON object leaves the default skin.
    }
    // Building the skin can fail even when the text was readable. The caller then gets null
    // instead of an exception and has to test for it.
    try {
        return VKTSkin::defaultSkin(serverSkin);
    } catch (const Error&) {
        return nullptr;
    }
}

std::shared_ptr<const IconFontsMapping> VKAMobileChannelConfiguration::iconFontsMapping() const {
    if (!iconsMappingJSON_)
        return nullptr;
    try {
        // Parsed anew on each call, with nothing cached, so callers that need it often should keep
        // the result.
        return std::make_shared<const IconFontsMapping>(
            IconFontsMapping::mapping(*iconsMappingJSON_));
    } catch (const Error&) {
        return nullptr;
    }
}

std::optional<URL> VKAMobileChannelConfiguration::fontsURL() const {
    const auto& version = container_->targetServerVersion();
    // All three conditions must hold. With target 8.3, no target version or no preview URL, the
    // application URL form below is used.
    if (version && VKTVersion(*version) >= firstVersionWithPreviewFonts && previewURL_)
        if (auto preview = URL::make(*previewURL_))
            return preview->appendingPathComponent("fonts");
    const auto& applicationURL = container_->applicationURL();
    if (!applicationURL || !preview_.channelID)
        return std::nullopt;
    return applicationURL->appendingPathComponent("KXRestService/MobilePreview/v1/configuration")
        .appendingPathComponent(*preview_.channelID)
        .appendingPathComponent("fonts");
}
