/*
 * Picks a skin, hands it to the VKTSkinManager and styles the screens when that manager's
 * notification comes back, so applySkin() never calls the handlers itself. The portal's
 * notification takes a separate path: its skin goes to the cache file, which a later applySkin()
 * without a skin reads first. Both registrations are made in make() and hold the manager weakly,
 * so someone has to keep the returned pointer for the styling and caching to go on.
 */
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationSkinManager.h"

#include <boost/json.hpp>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/PropertyListJSON.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationLocaleManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/PortalMetadata.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/LoginScreenSkinManagerHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/PINScreenSkinManagerHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/ScreenSkinManagerHandlers.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/SearchListSkinManagerHandlers.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkin.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

namespace {

// An empty file counts as malformed and throws, whereas a file holding [] parses and yields an
// empty dictionary.
PropertyList::Dictionary readSkinFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("The file " + path.string() + " could not be read.");
    std::ostringstream text;
    text << file.rdbuf();
    // With an error_code, parse() reports bad syntax here instead of throwing its own exception,
    // so callers get the message below.
    boost::system::error_code error;
    const auto json = boost::json::parse(text.str(), error);
    if (error)
        throw std::runtime_error(
            "The data couldn't be read because it isn't in the correct format.");
    const auto list = propertyListFromJSON(json);
    const auto* dictionary = list.dictionaryValue();
    // Returned by value, so the result does not depend on the local list.
    return dictionary ? *dictionary : PropertyList::Dictionary{};
}

// Absent metadata, an absent "skin" and a "skin" of another type all give nullopt. {"skin": []} is
// therefore refused, while {"skin": {}} gives an empty object, which counts as found.
std::optional<boost::json::object> skinOfPortal(const UserInfo& userInfo) {
    const auto metadata = PortalMetadata::object(userInfo);
    const auto* skin = metadata ? metadata->if_contains("skin") : nullptr;
    if (!skin || !skin->is_object())
        return std::nullopt;
    return skin->get_object();
}

struct SharedSkinManager {
    veltra::Mutex mutex;
    std::shared_ptr<ApplicationSkinManager> manager GUARDED_BY(mutex);
};

// Built on first use, which spares callers any dependence on the order in which globals are
// initialised.
SharedSkinManager& sharedSkinManager() {
    static NoDestructor<SharedSkinManager> shared;
    return *shared;
}

}  // namespace

std::shared_ptr<ApplicationSkinManager> ApplicationSkinManager::shared() {
    auto& shared = sharedSkinManager();
    // Held while the manager is made, so two threads arriving first cannot each make one. Code
    // reached from make() must not call shared() in turn, since the pointer is still null at that
    // point.
    veltra::MutexLock lock(shared.mutex);
    if (!shared.manager)
        shared.manager = make(VKTSkinManager::shared(), defaultHandlers());
    return shared.manager;
}

void ApplicationSkinManager::resetSharedForTesting() {
    // Declared before the lock and so destroyed after it: the old manager's destructor runs with
    // the mutex released.
    std::shared_ptr<ApplicationSkinManager> previous;
    auto& shared = sharedSkinManager();
    veltra::MutexLock lock(shared.mutex);
    previous.swap(shared.manager);
}

std::filesystem::path ApplicationSkinManager::cachedSkinPath() {
    return ApplicationHome::cachesDirectory() / "com.veltra.VeltraMobileClient" / "Skin" /
           "cached-skin.json";
}

const std::vector<std::shared_ptr<ApplicationSkinManagerStyling>>&
ApplicationSkinManager::defaultHandlers() {
    // Managers made by shared() receive copies of these pointers, not new handlers, so state kept
    // in a handler carries over to a manager made after a reset.
    static const std::vector<std::shared_ptr<ApplicationSkinManagerStyling>> handlers{
        std::make_shared<LayoutsSkinManagerHandler>(),
        std::make_shared<LoginScreenSkinManagerHandler>(),
        std::make_shared<PINScreenSkinManagerHandler>(),
        std::make_shared<SearchScreenSkinManagerHandler>(),
        std::make_shared<ListScreenSkinManagerHandler>(),
        std::make_shared<OrvaneCoreSkinManagerHandler>(),
        std::make_shared<CaseScreenSkinManagerHandler>(),
        std::make_shared<DrawerSkinManagerHandler>(),
        std::make_shared<MoreMenuSkinManagerHandler>(),
        std::make_shared<FABSkinManagerHandler>(),
    };
    return handlers;
}

std::shared_ptr<ApplicationSkinManager> ApplicationSkinManager::make(
    std::shared_ptr<VKTSkinManager> skinManager,
    std::vector<std::shared_ptr<ApplicationSkinManagerStyling>> skinHandlers,
    std::shared_ptr<NotificationCenter> center) {
    // make_shared cannot reach the private constructor, hence the plain new.
    std::shared_ptr<ApplicationSkinManager> manager(
        new ApplicationSkinManager(std::move(skinManager), std::move(skinHandlers)));
    // The callbacks capture this weak pointer; a strong one would let the manager's own
    // registrations keep it alive.
    const std::weak_ptr<ApplicationSkinManager> weak = manager;
    // Limited to the skin manager held here, so a skin applied through another one does not
    // restyle these screens. The pointer comes from the member because the parameter has been
    // moved from.
    manager->skinObservation_ =
        center->addObserver(VKTSkinManager::didApplySkinNotification, manager->skinManager_.get(),
                            [weak](const Notification&) {
                                if (auto self = weak.lock())
                                    self->didApplySkin();
                            });
    // Registered without a particular sender, unlike the observation above.
    manager->portalObservation_ =
        center->addObserver(ApplicationLocaleManager::portalConfigurationNotification, nullptr,
                            [weak](const Notification& notification) {
                                // The locked pointer keeps the manager alive until the handler
                                // returns.
                                if (auto self = weak.lock())
                                    self->didUpdatePortalConfiguration(notification);
                            });
    return manager;
}

PropertyList::Dictionary ApplicationSkinManager::loadCachedSkin() {
    return readSkinFile(cachedSkinPath());
}

// The name is given without its extension: "initial-skin" looks for initial-skin.json. A missing
// resource throws just as an unreadable one does, so applySkin() handles both alike.
PropertyList::Dictionary ApplicationSkinManager::loadSkin(const std::string& name,
                                                          const Bundle& bundle) {
    const auto path = bundle.pathForResource(name, "json");
    if (!path)
        throw std::runtime_error("The file " + name +
                                 ".json couldn't be opened because there is no such file.");
    return readSkinFile(*path);
}

// A given skin goes straight to the skin manager; null starts the search. On a first run without a
// cache file, loadCachedSkin() throws, the bundled skin is tried, and if that throws too the
// dictionary is still empty when the default skin is made.
void ApplicationSkinManager::applySkin(std::shared_ptr<VKTSkin> skin) {
    if (!skin) {
        PropertyList::Dictionary dictionary;
        // Neither attempt reports its failure, whatever was thrown (the platform's errors are no
        // std::exception).
        try {
            // The bundled skin is tried only if this throws. A cache file whose top level is no
            // object gives an empty dictionary without throwing, and the search ends there.
            dictionary = loadCachedSkin();
        } catch (...) {
            try {
                const auto main = Bundle::main();
                dictionary = main ? loadSkin("initial-skin", *main) : PropertyList::Dictionary{};
            } catch (...) {
                // Nor one of the bundle: the default skin is made from the empty dictionary.
            }
        }
        // The SDK's default skin may be missing or unreadable: the previous skin then stays.
        const auto warn = [](const std::string& description) {
            VKTLogWarning("ApplicationSkinManager",
                          [&] { return "Applying new skin failed with error: " + description; });
        };
        // Both handlers return before apply() is reached; an exception of any other type passes on
        // to the caller.
        try {
            skin = VKTSkin::defaultSkin(dictionary);
        } catch (const Error& error) {
            return warn(error.localizedDescription());
        } catch (const std::exception& error) {
            return warn(error.what());
        }
    }
    skinManager_->apply(std::move(skin));
    VKTLogInfo("ApplicationSkinManager", "Applied a new skin.");
}

// Reads the skin from the skin manager rather than from the notification, so it can also be called
// directly; without a skin it does nothing. Handlers run in the order of the vector, so a later
// one can override what an earlier one set.
void ApplicationSkinManager::didApplySkin() {
    const auto skin = skinManager_->skin();
    if (!skin)
        return;
    for (const auto& handler : skinHandlers_)
        handler->style(*skin);
}

// Stores the skin without applying it, so the screens do not change here. Each failure logs one
// warning and ends the work; a notification without a skin leaves an earlier cache file in place.
void ApplicationSkinManager::didUpdatePortalConfiguration(const Notification& notification) {
    const auto warn = [](const std::string& why) {
        VKTLogWarning("ApplicationSkinManager",
                      [&] { return "Caching skin data failed with error: " + why; });
    };
    const auto skin = skinOfPortal(notification.userInfo);
    if (!skin)
        return warn("Could not find skin configuration in JSON.");
    const auto path = cachedSkinPath();
    // The error_code overload keeps a file system failure from throwing out of the notification
    // callback. A directory that already exists is no error.
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        return warn(error.message());
    // Whole or not at all: a crash mid-write must not leave a file that the next start rejects.
    if (const int failure = writeFileAtomically(path, boost::json::serialize(*skin)); failure != 0)
        warn(std::strerror(failure));
}
