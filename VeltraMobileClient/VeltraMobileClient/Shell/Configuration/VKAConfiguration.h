#pragma once
// The client's configuration, fixed when an application is built and read once at launch from
// "configuration.json": the server and its access groups, portal, channel, tenant and application,
// the target server version, the Orvane and cloud modes, and one section per concern.
//
// Entry points: VKAConfiguration::load(path) and fromJSON(text) give the record or a
// DecodingError that names the key path; decode(PropertyList) throws it.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/Result.h"
#include "Platform/Foundation/URL.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAAuthenticationConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAComponentsConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKALayoutConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAOfflineConfiguration.h"

class VKAConfiguration {
    struct Token {};

  public:
    // The bundle resource the configuration is read from.
    static constexpr const char* resourceName = "configuration.json";

    // Throws a DecodingError: a type mismatch when the value is not an object, "Value cannot be
    // decoded." at the key's path for a scalar that the lenient rules refuse, or the section's
    // error.
    static std::shared_ptr<VKAConfiguration> decode(const PropertyList& value);
    // Strict JSON; text that is not JSON is a data-corrupted error at the top.
    static Result<std::shared_ptr<VKAConfiguration>> fromJSON(std::string_view text);
    // A missing file is the platform's no-such-file error.
    static Result<std::shared_ptr<VKAConfiguration>> load(const std::filesystem::path& path);

    // The sixteen keys in table order; optional texts and the URL only when set.
    PropertyList encode() const;
    std::string encodeJSON() const;

    const std::optional<std::string>& accessGroup() const { return accessGroup_; }
    void setAccessGroup(std::optional<std::string> value) { accessGroup_ = std::move(value); }
    const std::optional<URL>& applicationURL() const { return applicationURL_; }
    void setApplicationURL(std::optional<URL> value) { applicationURL_ = std::move(value); }
    const std::shared_ptr<VKAAuthenticationConfiguration>& authentication() const {
        return authentication_;
    }
    void setAuthentication(std::shared_ptr<VKAAuthenticationConfiguration> value);
    const std::shared_ptr<VKAComponentsConfiguration>& components() const { return components_; }
    void setComponents(std::shared_ptr<VKAComponentsConfiguration> value);
    bool debuggable() const { return debuggable_; }
    void setDebuggable(bool value) { debuggable_ = value; }
    const std::shared_ptr<VKALayoutConfiguration>& layout() const { return layout_; }
    void setLayout(std::shared_ptr<VKALayoutConfiguration> value);
    const std::shared_ptr<VKALogConfiguration>& log() const { return log_; }
    void setLog(std::shared_ptr<VKALogConfiguration> value);
    const std::shared_ptr<VKAOfflineConfiguration>& offline() const { return offline_; }
    void setOffline(std::shared_ptr<VKAOfflineConfiguration> value);
    const std::optional<std::string>& portal() const { return portal_; }
    void setPortal(std::optional<std::string> value) { portal_ = std::move(value); }
    const std::optional<std::string>& bundledAccessGroup() const { return bundledAccessGroup_; }
    void setBundledAccessGroup(std::optional<std::string> value) {
        bundledAccessGroup_ = std::move(value);
    }
    const std::optional<std::string>& channelId() const { return channelId_; }
    void setChannelId(std::optional<std::string> value) { channelId_ = std::move(value); }
    const std::optional<std::string>& targetServerVersion() const { return targetServerVersion_; }
    void setTargetServerVersion(std::optional<std::string> value) {
        targetServerVersion_ = std::move(value);
    }
    const std::optional<std::string>& tenantHash() const { return tenantHash_; }
    void setTenantHash(std::optional<std::string> value) { tenantHash_ = std::move(value); }
    const std::optional<std::string>& applicationAlias() const { return applicationAlias_; }
    void setApplicationAlias(std::optional<std::string> value) {
        applicationAlias_ = std::move(value);
    }
    bool orvane() const { return orvane_; }
    void setOrvane(bool value) { orvane_ = value; }
    const std::shared_ptr<VKASkyrampConfiguration>& skyramp() const { return skyramp_; }
    void setSkyramp(std::shared_ptr<VKASkyrampConfiguration> value);

    // Field by field; sections compare by value.
    bool operator==(const VKAConfiguration& other) const;

    // The key table, in declaration order, which is also the order of decoding and encoding.
    static constexpr auto fields() {
        using configuration_coding::field;
        using Self = VKAConfiguration;
        return std::tuple{field("accessGroup", &Self::accessGroup_),
                          field("applicationURL", &Self::applicationURL_),
                          field("authentication", &Self::authentication_),
                          field("components", &Self::components_),
                          field("debuggable", &Self::debuggable_),
                          field("layout", &Self::layout_),
                          field("log", &Self::log_),
                          field("offline", &Self::offline_),
                          field("portal", &Self::portal_),
                          field("bundledAccessGroup", &Self::bundledAccessGroup_),
                          field("channelId", &Self::channelId_),
                          field("targetServerVersion", &Self::targetServerVersion_),
                          field("tenantHash", &Self::tenantHash_),
                          field("applicationAlias", &Self::applicationAlias_),
                          field("orvane", &Self::orvane_),
                          field("skyramp", &Self::skyramp_)};
    }

    // Only decoding makes a configuration.
    explicit VKAConfiguration(Token) {}

  private:
    std::optional<std::string> accessGroup_;
    std::optional<URL> applicationURL_;
    std::shared_ptr<VKAAuthenticationConfiguration> authentication_ =
        std::make_shared<VKAAuthenticationConfiguration>();
    std::shared_ptr<VKAComponentsConfiguration> components_ =
        std::make_shared<VKAComponentsConfiguration>();
    bool debuggable_ = false;
    std::shared_ptr<VKALayoutConfiguration> layout_ = std::make_shared<VKALayoutConfiguration>();
    std::shared_ptr<VKALogConfiguration> log_ = std::make_shared<VKALogConfiguration>();
    std::shared_ptr<VKAOfflineConfiguration> offline_ = std::make_shared<VKAOfflineConfiguration>();
    std::optional<std::string> portal_;
    std::optional<std::string> bundledAccessGroup_;
    std::optional<std::string> channelId_;
    std::optional<std::string> targetServerVersion_;
    std::optional<std::string> tenantHash_;
    std::optional<std::string> applicationAlias_;
    bool orvane_ = false;
    std::shared_ptr<VKASkyrampConfiguration> skyramp_ = std::make_shared<VKASkyrampConfiguration>();
};
