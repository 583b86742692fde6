/*
 * A presenter starts without an engine: createNewLayoutPresenter() builds one, waits for its
 * bootstrap and stores it in the presenter just before handing the presenter over. The caller then
 * ties it to a layout with initialize(), which has to happen before the engine asks for its shell.
 * The engine's requests arrive through a weak view factory and produce shell, form and composed
 * presenters. Composed screens go into the layout at once if it has navigation items, and
 * otherwise wait in a list that the layout's navigation callback empties.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayoutPresenter.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LoginError.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/DocumentStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/WebAttachmentsHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ComposedPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationViewPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"

namespace {

// The bundle's default theme, read once per process; none when missing or unreadable.
const std::optional<std::string>& defaultThemeJSON() {
    // The result is kept whatever it is, so a failed read is not tried again in this process.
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

// Hands the engine's requests to the presenter without keeping it alive: the presenter owns the
// engine, and the engine keeps its view factory.
class WeakViewFactory final : public orvane::ViewFactory {
  public:
    explicit WeakViewFactory(std::weak_ptr<OrvaneLayoutPresenter> presenter)
        : presenter_(std::move(presenter)) {}
    std::shared_ptr<orvane::ApplicationShellView> applicationShellView() override {
        auto presenter = presenter_.lock();
        // Once the presenter is gone the engine gets null instead of a view, here and in the two
        // methods below.
        return presenter ? presenter->applicationShellView() : nullptr;
    }
    std::shared_ptr<orvane::ComposedView> composedView(const orvane::ViewId& id) override {
        auto presenter = presenter_.lock();
        return presenter ? presenter->composedView(id) : nullptr;
    }
    std::shared_ptr<orvane::FormView> formView() override {
        auto presenter = presenter_.lock();
        return presenter ? presenter->formView() : nullptr;
    }

  private:
    std::weak_ptr<OrvaneLayoutPresenter> presenter_;
};

// Once: a second copy would survive the one removal when the layout goes.
void addAttachmentsHandler() {
    const auto& proxy = VKTWebViewProxy::shared();
    const auto& handlers = proxy->resourceHandlers();
    const auto& handler = WebAttachmentsHandler::shared();
    // The search compares pointers, which works because shared() supplies the same handler for
    // adding, finding and removing.
    if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end())
        proxy->addResourceHandler(handler);
}

}  // namespace

void OrvaneLayoutPresenter::createNewLayoutPresenter(
    ApplicationMaker makeApplication,
    UniqueFunction<void(Result<std::shared_ptr<OrvaneLayoutPresenter>>)> completion) {
    VKTPreconditionIsMainThread();
    // The presenter must already be owned by a shared pointer here, because makeApplication()
    // takes a weak pointer from it for the view factory. Without an owner that pointer would be
    // empty and the factory would answer null to every request.
    auto presenter = std::make_shared<OrvaneLayoutPresenter>();
    auto application = makeApplication ? makeApplication(*presenter)
                                       : OrvaneLayoutPresenter::makeApplication(*presenter);
    VKTPrecondition(application != nullptr, missingConfigurationMessage);
    // The engine keeps the callback until it answers; the application lives until then.
    auto pending =
        std::make_shared<UniqueFunction<void(Result<std::shared_ptr<OrvaneLayoutPresenter>>)>>(
            std::move(completion));
    application->bootstrap(
        [presenter, application,
         pending](std::shared_ptr<const orvane::BootstrapConfiguration> configuration) {
            VKTPreconditionIsMainThread();
            // Taking the completion out leaves an empty function behind, so a second answer from
            // the engine finds nothing to call and returns before it touches the theme or the
            // handlers.
            auto completion = std::exchange(*pending, nullptr);
            if (!completion)
                return;
            // On failure the presenter never receives the engine, and neither theme nor attachment
            // handler is installed.
            if (!configuration) {
                completion(ErrorPtr(std::make_shared<LoginError>(LoginError::Case::internal)));
                return;
            }
            // The bundled theme goes first so that the application's own definition, applied next
            // in Skyramp mode, comes on top of it. Outside that mode the bootstrap's definition is
            // not used.
            if (const auto& theme = defaultThemeJSON())
                MobileTheme::apply(*theme);
            if (VKTVeltra::shared()->skyrampMode()) {
                const auto& definition = configuration->application.themeDefinition;
                MobileTheme::apply(definition ? std::optional<std::string_view>(*definition)
                                              : std::nullopt);
            }
            // Posted before the completion runs, so observers learn the locale before the caller
            // receives the presenter. The locale is passed on as delivered, even if the bootstrap
            // gave none.
            NotificationCenter::defaultCenter()->post(
                localeNotification, presenter.get(),
                UserInfo{{localeKey, configuration->user.locale}});
            // The engine has to be stored before the completion, since a layout made there reaches
            // it through orvane() as soon as its view loads.
            presenter->orvane_ = application;
            addAttachmentsHandler();
            completion(presenter);
        });
}

std::shared_ptr<orvane::OrvaneApplication> OrvaneLayoutPresenter::makeApplication(
    OrvaneLayoutPresenter& presenter) {
    return makeApplication(presenter, VKAConfigurationManager::defaultManager()->configuration(),
                           VKTVeltra::shared()->skyrampMode());
}

std::shared_ptr<orvane::OrvaneApplication> OrvaneLayoutPresenter::makeApplication(
    OrvaneLayoutPresenter& presenter, const std::shared_ptr<VKAConfiguration>& configuration,
    bool skyrampMode, std::optional<orvane::FacadeOptions> engineOptions) {
    VKTPrecondition(configuration != nullptr, missingConfigurationMessage);
    orvane::OrvaneOrvaneApplicationBuilder builder;
    // The factory gets a weak pointer because the presenter will own the engine built here; a
    // strong one would form a cycle that frees neither.
    sendSettings(builder, *configuration, skyrampMode,
                 std::make_shared<WeakViewFactory>(presenter.weak_from_this()));
    // Options are passed on when given; otherwise the builder keeps its own defaults.
    if (engineOptions)
        builder.engineOptions(std::move(*engineOptions));
    return builder.build();
}

void OrvaneLayoutPresenter::initialize(const std::shared_ptr<OrvaneLayout>& layout) {
    VKTPreconditionIsMainThread();
    // An expired pointer means either no layout yet or one that has since been destroyed, so the
    // presenter can be tied to a new layout after the old one is gone.
    VKTPrecondition(layout_.expired(), "OrvaneLayoutPresenter already initialized.");
    // Held weakly because the layout owns its presenter through a shared pointer.
    layout_ = layout;
    // Previews name downloaded attachments by their path, which only this store answers.
    DocumentStore::registerShared(*VKTDocumentStoreCoordinator::defaultCoordinator());
}

orvane::OrvaneApplication& OrvaneLayoutPresenter::application() const {
    VKTPrecondition(orvane_ != nullptr, "The engine application is not bootstrapped");
    return *orvane_;
}

void OrvaneLayoutPresenter::onCreate() {
    VKTPreconditionIsMainThread();
    application().onCreate();
}
void OrvaneLayoutPresenter::onStart() {
    VKTPreconditionIsMainThread();
    application().onStart();
}
void OrvaneLayoutPresenter::onStop() {
    VKTPreconditionIsMainThread();
    application().onStop();
}
void OrvaneLayoutPresenter::onDestroy() {
    VKTPreconditionIsMainThread();
    application().onDestroy();
    // The attachment handler is withdrawn after the engine is destroyed, so it still serves pages
    // while the engine shuts down. This undoes the registration made when the bootstrap succeeded.
    VKTWebViewProxy::shared()->removeResourceHandler(WebAttachmentsHandler::shared());
}

std::shared_ptr<orvane::ApplicationShellView> OrvaneLayoutPresenter::applicationShellView() {
    VKTPreconditionIsMainThread();
    // Unlike a composed screen, a shell cannot wait for a layout: it renders into one from the
    // start, so a missing layout stops the application here.
    auto layout = VKTRequireNotNull(layout_.lock(), "The shell needs the presenter's layout");
    auto shell = NavigationViewPresenter::make(layout);
    // The layout keeps its delegate weakly, so whoever takes the returned pointer must hold on to
    // the shell or tab selections will no longer be delivered.
    attachApplicationShell(shell);
    return shell;
}

// A form is handed back without being placed in the layout.
std::shared_ptr<orvane::FormView> OrvaneLayoutPresenter::formView() {
    VKTPreconditionIsMainThread();
    auto form = FormViewPresenter::make();
    form->setLayoutPresenter(weak_from_this());
    return form;
}

std::shared_ptr<orvane::ComposedView> OrvaneLayoutPresenter::composedView(
    const orvane::ViewId& id) {
    VKTPreconditionIsMainThread();
    auto composed = std::make_shared<ComposedPresenter>(id);
    // Set before placing, because placing may ask for the root controller immediately.
    composed->setLayoutPresenter(weak_from_this());
    placeComposed(composed);
    return composed;
}

void OrvaneLayoutPresenter::attachApplicationShell(
    const std::shared_ptr<OrvaneLayoutDelegate>& shell) {
    VKTPreconditionIsMainThread();
    auto layout = VKTRequireNotNull(layout_.lock(), "The shell needs the presenter's layout");
    layout->setDelegate(shell);
    std::weak_ptr<OrvaneLayoutPresenter> weak = shared_from_this();
    // The layout stores this handler, so a strong capture would tie the presenter's life to the
    // layout's. The handler must be set before the layout's initialize() runs, or the waiting
    // screens would miss their signal.
    layout->setOnNavigationInitialized([weak] {
        if (auto presenter = weak.lock())
            presenter->placeDeferred();
    });
}

void OrvaneLayoutPresenter::placeComposed(const std::shared_ptr<OrvanePresenter>& presenter) {
    VKTPreconditionIsMainThread();
    auto layout = layout_.lock();
    // A missing layout is treated like one without items: the screen waits, and its root
    // controller is not requested until it can be placed.
    if (!layout || !layout->isInitialized()) {
        deferedPresenters_.push_back(presenter);
        return;
    }
    layout->add(presenter->rootController(), presenter->navigationId());
}

void OrvaneLayoutPresenter::placeDeferred() {
    auto layout = VKTRequireNotNull(layout_.lock(), "Deferred screens need the layout");
    // The list is emptied into a local one first, because the loop may append to the member while
    // it runs. With two screens waiting and a layout configured with no items, both go back in
    // their old order and deferredCount() stays 2; once items exist, both are added and it drops
    // to 0.
    auto deferred = std::exchange(deferedPresenters_, {});
    for (const auto& presenter : deferred) {
        if (layout->isInitialized())
            layout->add(presenter->rootController(), presenter->navigationId());
        else
            deferedPresenters_.push_back(presenter);
    }
}
