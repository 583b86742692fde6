#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationSkinManager.h"

#include <boost/json.hpp>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/PropertyListJSON.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationLocaleManager.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkin.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

namespace {

PropertyList::Dictionary readSkinFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("The file " + path.string() + " could not be read.");
    std::ostringstream text;
    text << file.rdbuf();
    boost::system::error_code error;
    const auto json = boost::json::parse(text.str(), error);
    if (error)
        throw std::runtime_error(
            "The data couldn't be read because it isn't in the correct format.");
    const auto list = propertyListFromJSON(json);
    const auto* dictionary = list.dictionaryValue();
    return dictionary ? *dictionary : PropertyList::Dictionary{};
}

const boost::json::object* skinOfPortal(const UserInfo& userInfo) {
    const auto it = userInfo.find(ApplicationLocaleManager::portalMetadataKey);
    if (it == userInfo.end())
        return nullptr;
    const boost::json::object* metadata = std::any_cast<boost::json::object>(&it->second);
    if (const auto* value = std::any_cast<boost::json::value>(&it->second))
        metadata = value->if_object();
    const auto* skin = metadata ? metadata->if_contains("skin") : nullptr;
    return skin ? skin->if_object() : nullptr;
}

}  // namespace

std::filesystem::path ApplicationSkinManager::cachedSkinPath() {
    return ApplicationHome::cachesDirectory() / "com.veltra.VeltraMobileClient" / "Skin" /
           "cached-skin.json";
}

std::shared_ptr<ApplicationSkinManager> ApplicationSkinManager::make(
    std::shared_ptr<VKTSkinManager> skinManager,
    std::vector<std::shared_ptr<ApplicationSkinManagerStyling>> skinHandlers,
    std::shared_ptr<NotificationCenter> center) {
    std::shared_ptr<ApplicationSkinManager> manager(
        new ApplicationSkinManager(std::move(skinManager), std::move(skinHandlers)));
    const std::weak_ptr<ApplicationSkinManager> weak = manager;
    manager->skinObservation_ =
        center->addObserver(VKTSkinManager::didApplySkinNotification, manager->skinManager_.get(),
                            [weak](const Notification&) {
                                if (auto self = weak.lock())
                                    self->didApplySkin();
                            });
    manager->portalObservation_ =
        center->addObserver(ApplicationLocaleManager::portalConfigurationNotification, nullptr,
                            [weak](const Notification& notification) {
                                if (auto self = weak.lock())
                                    self->didUpdatePortalConfiguration(notification);
                            });
    return manager;
}

PropertyList::Dictionary ApplicationSkinManager::loadCachedSkin() {
    return readSkinFile(cachedSkinPath());
}

PropertyList::Dictionary ApplicationSkinManager::loadSkin(const std::string& name,
                                                          const Bundle& bundle) {
    const auto path = bundle.pathForResource(name, "json");
    if (!path)
        throw std::runtime_error("The file " + name +
                                 ".json couldn't be opened because there is no such file.");
    return readSkinFile(*path);
}

void ApplicationSkinManager::applySkin(std::shared_ptr<VKTSkin> skin) {
    if (!skin) {
        PropertyList::Dictionary dictionary;
        try {
            dictionary = loadCachedSkin();
        } catch (const std::exception&) {
            try {
                const auto main = Bundle::main();
                dictionary = main ? loadSkin("initial-skin", *main) : PropertyList::Dictionary{};
            } catch (const std::exception&) {
            }
        }
        try {
            skin = VKTSkin::defaultSkin(dictionary);
        } catch (const std::exception& error) {
            VKTLogWarning("ApplicationSkinManager", [&] {
                return std::string("Applying new skin failed with error: ") + error.what();
            });
            return;
        }
    }
    skinManager_->apply(std::move(skin));
    VKTLogInfo("ApplicationSkinManager", "Applied a new skin.");
}

void ApplicationSkinManager::didApplySkin() {
    const auto skin = skinManager_->skin();
    if (!skin)
        return;
    for (const auto& handler : skinHandlers_)
        handler->style(*skin);
}

void ApplicationSkinManager::didUpdatePortalConfiguration(const Notification& notification) {
    const auto warn = [](const std::string& why) {
        VKTLogWarning("ApplicationSkinManager",
                      [&] { return "Caching skin data failed with error: " + why; });
    };
    const auto* skin = skinOfPortal(notification.userInfo);
    if (!skin)
        return warn("Could not find skin configuration in JSON.");
    const auto path = cachedSkinPath();
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        return warn(error.message());
    // Whole or not at all: a crash mid-write must not leave a file that the next start rejects.
    if (const int failure = writeFileAtomically(path, boost::json::serialize(*skin)); failure != 0)
        warn(std::strerror(failure));
}
