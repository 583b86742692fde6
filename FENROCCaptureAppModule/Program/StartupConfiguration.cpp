#include "FENROCCaptureAppModule/Program/StartupConfiguration.h"

#include <boost/json.hpp>

#include <fstream>
#include <sstream>

#include "Platform/Foundation/Bundle.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"

namespace {

namespace json = boost::json;

struct DecodingFailure {
    std::string path;
};

ErrorPtr decodingError(const std::string& path, const std::string& what) {
    return std::make_shared<CocoaError>(
        CocoaError::coderReadCorrupt,
        "The data couldn't be read because it isn't in the correct format. " + what + " (" + path +
            ")");
}

class Reader {
  public:
    explicit Reader(const json::object& object, std::string path = {})
        : object_(&object), path_(std::move(path)) {}

    std::string pathOf(std::string_view key) const {
        return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
    }
    // Present and not null: its value; absent: nothing; null or another kind: a failure.
    std::optional<std::string> text(std::string_view key) const {
        const json::value* value = object_->if_contains(key);
        if (!value)
            return std::nullopt;
        if (!value->is_string())
            throw DecodingFailure{pathOf(key)};
        return std::string(value->get_string());
    }
    std::optional<URL> url(std::string_view key) const {
        auto value = text(key);
        if (!value)
            return std::nullopt;
        auto url = value->empty() ? std::nullopt : URL::make(*value);
        if (!url)
            throw DecodingFailure{pathOf(key)};
        return url;
    }
    // JSON true / false or the texts "true" / "false".
    std::optional<bool> flag(std::string_view key) const {
        const json::value* value = object_->if_contains(key);
        if (!value)
            return std::nullopt;
        if (value->is_bool())
            return value->get_bool();
        if (value->is_string() && (value->get_string() == "true" || value->get_string() == "false"))
            return value->get_string() == "true";
        throw DecodingFailure{pathOf(key)};
    }
    // Absent or null: nothing; an object: a reader of it; anything else: a failure.
    std::optional<Reader> section(std::string_view key) const {
        const json::value* value = object_->if_contains(key);
        if (!value || value->is_null())
            return std::nullopt;
        if (!value->is_object())
            throw DecodingFailure{pathOf(key)};
        return Reader(value->get_object(), pathOf(key));
    }

  private:
    const json::object* object_;
    std::string path_;
};

}  // namespace

Result<StartupConfiguration> StartupConfiguration::decode(std::string_view text) {
    json::error_code code;
    json::value root = json::parse(text, code);
    if (code)
        return decodingError("configuration.json", "The given data was not valid JSON.");
    if (!root.is_object())
        return decodingError("configuration.json", "Expected a dictionary.");
    try {
        Reader top(root.get_object());
        StartupConfiguration configuration;
        configuration.applicationURL = top.url("applicationURL");
        configuration.accessGroup = top.text("accessGroup");
        configuration.portal = top.text("portal");
        configuration.channelId = top.text("channelId");
        configuration.tenantHash = top.text("tenantHash");
        configuration.applicationAlias = top.text("applicationAlias");
        configuration.targetServerVersion = top.text("targetServerVersion");
        if (auto authentication = top.section("authentication")) {
            configuration.anonymousAccess = authentication->flag("anonymousAccess").value_or(false);
            auto oauth2 = authentication->section("oauth2");
            if (!oauth2)
                oauth2 = authentication->section("OIDCConfiguration");
            if (oauth2) {
                configuration.oauth2.clientId = oauth2->text("clientId");
                configuration.oauth2.clientSecret = oauth2->text("clientSecret");
                configuration.oauth2.redirectUri = oauth2->url("redirectUri");
                configuration.oauth2.scope = oauth2->text("scope");
            }
        }
        return configuration;
    } catch (const DecodingFailure& failure) {
        return decodingError(failure.path, "Value cannot be decoded.");
    }
}

Result<StartupConfiguration> StartupConfiguration::loadFromMainBundle() {
    auto path = Bundle::main()->pathForResource("configuration", "json");
    if (!path)
        return ErrorPtr(
            std::make_shared<CocoaError>(CocoaError::fileNoSuchFile,
                                         "The file \"configuration.json\" couldn't be opened "
                                         "because there is no such file."));
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream bytes;
    if (!(bytes << in.rdbuf()))
        return ErrorPtr(std::make_shared<CocoaError>(
            CocoaError::fileReadUnknown, "The file \"configuration.json\" couldn't be read."));
    return decode(bytes.str());
}
