#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayoutPresenter.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

#include <fstream>
#include <sstream>

namespace {

// The bundle's default theme, read once per process; none when missing or unreadable.
const std::optional<std::string>& defaultThemeJSON() {
    static const std::optional<std::string> text = []() -> std::optional<std::string> {
        auto path = Bundle::main()->pathForResource("theme-delta", "json");
        if (!path)
            return std::nullopt;
        std::ifstream file(*path, std::ios::binary);
        if (!file)
            return std::nullopt;
        std::ostringstream content;
        content << file.rdbuf();
        return content.str();
    }();
    return text;
}

}  // namespace

void OrvaneLayoutPresenter::createNewLayoutPresenter(
    ApplicationMaker makeApplication,
    UniqueFunction<void(Result<std::shared_ptr<OrvaneLayoutPresenter>>)> completion) {
    VKTPreconditionIsMainThread();
    auto presenter = std::make_shared<OrvaneLayoutPresenter>();
    auto application = makeApplication(*presenter);
    VKTPrecondition(application != nullptr,
                    "Orvane application cannot be loaded without proper configuration.");
    application->bootstrap([presenter, application, completion = std::move(completion)](
                               std::optional<OrvaneBootstrapConfiguration> configuration) mutable {
        if (!configuration) {
            completion(makeError("LoginError", 0, "Could not fetch application info"));
            return;
        }
        if (const auto& theme = defaultThemeJSON())
            MobileTheme::apply(*theme);
        if (VKTVeltra::shared()->skyrampMode()) {
            MobileTheme::apply(configuration->themeDefinition ? std::optional<std::string_view>(
                                                                    *configuration->themeDefinition)
                                                              : std::nullopt);
        }
        UserInfo info;
        if (configuration->locale)
            info[localeKey] = *configuration->locale;
        NotificationCenter::defaultCenter()->post(localeNotification, presenter.get(), info);
        presenter->orvane_ = application;
        completion(presenter);
    });
}

void OrvaneLayoutPresenter::initialize(const std::shared_ptr<OrvaneLayout>& layout) {
    VKTPrecondition(layout_.expired(), "OrvaneLayoutPresenter already initialized.");
    layout_ = layout;
}

void OrvaneLayoutPresenter::attachApplicationShell(
    const std::shared_ptr<OrvaneLayoutDelegate>& shell) {
    auto layout = VKTRequireNotNull(layout_.lock(), "The shell needs the presenter's layout");
    layout->setDelegate(shell);
    std::weak_ptr<OrvaneLayoutPresenter> weak = shared_from_this();
    layout->setOnNavigationInitialized([weak] {
        if (auto presenter = weak.lock())
            presenter->placeDeferred();
    });
}

void OrvaneLayoutPresenter::placeComposed(const std::shared_ptr<OrvanePresenter>& presenter) {
    auto layout = layout_.lock();
    if (!layout || !layout->isInitialized()) {
        deferedPresenters_.push_back(presenter);
        return;
    }
    layout->add(presenter->rootController(), presenter->navigationId());
}

void OrvaneLayoutPresenter::placeDeferred() {
    auto layout = VKTRequireNotNull(layout_.lock(), "Deferred screens need the layout");
    auto deferred = std::exchange(deferedPresenters_, {});
    for (const auto& presenter : deferred) {
        if (layout->isInitialized())
            layout->add(presenter->rootController(), presenter->navigationId());
        else
            deferedPresenters_.push_back(presenter);
    }
}
