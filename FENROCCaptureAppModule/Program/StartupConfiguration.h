#pragma once
// The few keys of configuration.json that the program's start-up reads until the client's own
// configuration record takes over: where the server is, and how to sign in.

#include <optional>
#include <string>

#include "Platform/Foundation/Result.h"
#include "Platform/Foundation/URL.h"

struct StartupConfiguration {
    struct OAuth2 {
        std::optional<std::string> clientId;
        std::optional<std::string> clientSecret;
        std::optional<URL> redirectUri;
        std::optional<std::string> scope;
    };

    std::optional<URL> applicationURL;
    std::optional<std::string> accessGroup;
    std::optional<std::string> portal;
    std::optional<std::string> channelId;
    std::optional<std::string> tenantHash;
    std::optional<std::string> applicationAlias;
    std::optional<std::string> targetServerVersion;
    bool anonymousAccess = false;
    OAuth2 oauth2;

    // The file's JSON text; an error names the key path of a value it cannot decode.
    static Result<StartupConfiguration> decode(std::string_view json);
    // "configuration.json" of the main bundle.
    static Result<StartupConfiguration> loadFromMainBundle();
};
