/*
 * Reads the whole client configuration from a file, a text or a property list, and writes it back.
 * load calls fromJSON, which calls decode; decode throws DecodingError, and fromJSON turns that
 * into a Result. Encoding and equality go through the same field table as decoding. The setters
 * replace whole sections.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"

#include <boost/json.hpp>

#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/PropertyListJSON.h"

namespace {

// encodeMember dereferences section pointers without a check, so a null must not get in here.
template <class Section>
void setSection(std::shared_ptr<Section>& target, std::shared_ptr<Section> value) {
    veltra::precondition(value != nullptr, "A configuration section cannot be null");
    target = std::move(value);
}

}  // namespace

// Starts from a new object with its defaults and overwrites what the document names. Throws if the
// top value is not an object.
std::shared_ptr<VKAConfiguration> VKAConfiguration::decode(const PropertyList& value) {
    auto configuration = std::make_shared<VKAConfiguration>(Token{});
    configuration_coding::decodeFields(configuration_coding::DecodingContainer(value, {}),
                                       *configuration);
    return configuration;
}

// Parsing happens inside the lambda, so bad syntax and bad values both come back as a failed
// Result. Exceptions of other types pass through.
Result<std::shared_ptr<VKAConfiguration>> VKAConfiguration::fromJSON(std::string_view text) {
    return configuration_coding::decodingResult(
        [&] { return decode(configuration_coding::parseJSON(text)); });
}

Result<std::shared_ptr<VKAConfiguration>> VKAConfiguration::load(
    const std::filesystem::path& path) {
    auto text = configuration_coding::readFile(path);
    if (!text)
        return text.error();
    // Errors are held by base pointer, hence the cast. DecodingError has no setters, so a new one
    // is built with the path in front of the description; kind and coding path carry over.
    auto configuration = fromJSON(text.value());
    // A person fixes the file: the message names it.
    if (const auto* decoding =
            configuration ? nullptr
                          : dynamic_cast<const DecodingError*>(configuration.error().get()))
        return ErrorPtr(
            std::make_shared<DecodingError>(decoding->kind(), decoding->codingPath(),
                                            path.string() + ": " + decoding->debugDescription()));
    // Reached on success, and with any other kind of error unchanged.
    return configuration;
}

PropertyList VKAConfiguration::encode() const {
    return configuration_coding::encodeRecord(*this);
}

std::string VKAConfiguration::encodeJSON() const {
    return boost::json::serialize(propertyListToJSON(encode()));
}

// The object is shared, not copied: later changes the caller makes through its own pointer show in
// this configuration. The same holds for the setters below.
void VKAConfiguration::setAuthentication(std::shared_ptr<VKAAuthenticationConfiguration> value) {
    setSection(authentication_, std::move(value));
}
void VKAConfiguration::setComponents(std::shared_ptr<VKAComponentsConfiguration> value) {
    setSection(components_, std::move(value));
}
void VKAConfiguration::setLayout(std::shared_ptr<VKALayoutConfiguration> value) {
    setSection(layout_, std::move(value));
}
void VKAConfiguration::setLog(std::shared_ptr<VKALogConfiguration> value) {
    setSection(log_, std::move(value));
}
void VKAConfiguration::setOffline(std::shared_ptr<VKAOfflineConfiguration> value) {
    setSection(offline_, std::move(value));
}
void VKAConfiguration::setSkyramp(std::shared_ptr<VKASkyrampConfiguration> value) {
    setSection(skyramp_, std::move(value));
}

// Sections compare by content, so two configurations decoded separately from the same text are
// equal.
bool VKAConfiguration::operator==(const VKAConfiguration& other) const {
    return configuration_coding::recordsEqual(*this, other);
}
