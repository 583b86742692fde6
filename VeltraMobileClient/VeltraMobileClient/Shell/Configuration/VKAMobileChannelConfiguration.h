#pragma once
// The mobile channel configuration that the workbench variant downloads: a complete client
// configuration (the "container"), the skin and icon-font mapping as embedded JSON texts, the
// custom fonts to install and the identity of the previewed channel.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/Result.h"
#include "Platform/Foundation/URL.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/Fonts/FontStorage.h"

struct IconFontsMapping;
class VKAConfiguration;
class VKTSkin;

struct VKAPreviewConfiguration {
    std::string name;
    std::optional<std::string> channelID;

    bool operator==(const VKAPreviewConfiguration&) const = default;
};

class VKAMobileChannelConfiguration {
  public:
    // Absent optional keys and null give nothing; a missing required key or a value of the wrong
    // type throws a DecodingError, and so does a container that fails as configuration.json would.
    static VKAMobileChannelConfiguration decode(const PropertyList& value);
    static Result<VKAMobileChannelConfiguration> fromJSON(std::string_view text);
    // The same keys; optional values only when set.
    PropertyList encode() const;
    std::string encodeJSON() const;

    const std::optional<std::string>& previewURL() const { return previewURL_; }
    void setPreviewURL(std::optional<std::string> value) { previewURL_ = std::move(value); }
    const VKAPreviewConfiguration& preview() const { return preview_; }
    const std::shared_ptr<VKAConfiguration>& container() const { return container_; }
    const std::string& skinJSON() const { return skinJSON_; }
    const std::optional<std::string>& iconsMappingJSON() const { return iconsMappingJSON_; }
    const std::optional<std::vector<VKAFontDefinition>>& fonts() const { return fonts_; }

    // The default skin with the skin text laid over it when that is a JSON object.
    std::shared_ptr<VKTSkin> skin() const;
    // Nothing without a mapping text or when it is no mapping.
    std::shared_ptr<const IconFontsMapping> iconFontsMapping() const;
    // "<previewURL>/fonts" from target server 8.4 on (compared as versions) with a preview URL;
    // else "<applicationURL>/KXRestService/MobilePreview/v1/configuration/<channelID>/fonts".
    // Nothing when that form lacks its application URL or channel.
    std::optional<URL> fontsURL() const;

  private:
    std::optional<std::string> previewURL_;
    VKAPreviewConfiguration preview_;
    std::shared_ptr<VKAConfiguration> container_;
    std::string skinJSON_;
    std::optional<std::string> iconsMappingJSON_;
    std::optional<std::vector<VKAFontDefinition>> fonts_;
};
