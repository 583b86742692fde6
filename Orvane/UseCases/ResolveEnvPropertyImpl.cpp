#include "Orvane/UseCases/ResolveEnvPropertyImpl.h"

#include <array>

#include "Orvane/Application/Injection/ApplicationShellService.h"
#include "Orvane/Application/Injection/Context.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Platform/Foundation/NoDestructor.h"

namespace orvane {
namespace {

constexpr std::array<std::string_view, 9> kEnvPropertyNames = {
    "ACCESS_GROUP", "APPLICATION_DESC", "APPLICATION_NAME", "LOCALE",    "TIMEZONE",
    "USER_ID",      "USER_IMAGE",       "USER_NAME",        "WORK_GROUP"};

constexpr std::string_view kEnvPrefix = "@ENV ";

}  // namespace

std::string_view toString(EnvPropertyKey key) {
    return kEnvPropertyNames.at(static_cast<std::size_t>(key));
}

const std::vector<EnvPropertyKey>& envPropertyKeys() {
    // Never destroyed: engine threads may still use it while the process exits.
    static const NoDestructor<std::vector<EnvPropertyKey>> keys([] {
        std::vector<EnvPropertyKey> all;
        for (std::size_t i = 0; i < kEnvPropertyNames.size(); ++i)
            all.push_back(static_cast<EnvPropertyKey>(i));
        return all;
    }());
    return *keys;
}

EnvPropertyKey envPropertyKeyOf(std::string_view name) {
    for (std::size_t i = 0; i < kEnvPropertyNames.size(); ++i)
        if (kEnvPropertyNames[i] == name)
            return static_cast<EnvPropertyKey>(i);
    throw IllegalArgumentException("Invalid enum value name: " + std::string(name));
}

std::string ResolveEnvPropertyImpl::invoke(std::string_view name) const {
    // Read first: before bootstrap every name fails alike.
    std::shared_ptr<const BootstrapConfiguration> configuration =
        context_->applicationShell()->bootstrapConfig();
    if (name.starts_with(kEnvPrefix))
        name.remove_prefix(kEnvPrefix.size());
    const BootstrapConfiguration::Application& application = configuration->application;
    const BootstrapConfiguration::User& user = configuration->user;
    switch (envPropertyKeyOf(name)) {
        case EnvPropertyKey::ACCESS_GROUP:
            return application.accessGroup;
        case EnvPropertyKey::APPLICATION_DESC:
            return application.label;
        case EnvPropertyKey::APPLICATION_NAME:
            return application.name;
        case EnvPropertyKey::LOCALE:
            return user.locale;
        case EnvPropertyKey::TIMEZONE:
            return user.timezone;
        case EnvPropertyKey::USER_ID:
            return user.identifier;
        case EnvPropertyKey::USER_IMAGE:
            return user.imageInsKey;
        case EnvPropertyKey::USER_NAME:
            return user.name;
        case EnvPropertyKey::WORK_GROUP:
            return user.workGroup;
    }
    throw IllegalArgumentException("Invalid enum value name: " + std::string(name));
}

}  // namespace orvane
