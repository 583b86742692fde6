/*
 * Wires the context's four own services out of the shared ones the Injector hands over. The
 * constructor only binds: each lambda captures the context and its own factory, and runs under its
 * LazyMember's lock on the first read. There it pulls the shared services through their bindings,
 * which may create them in turn, and passes them to the factory. The Injector's settings are
 * copied and no reference to it is kept, so its cell can own the context without a cycle.
 */
#include "Orvane/Application/Injection/Context.h"

#include "Orvane/Application/Services/ApplicationShellServices.h"
#include "Orvane/Application/Services/CaseManager.h"
#include "Orvane/Application/Services/DataManager.h"
#include "Orvane/Application/Services/FormService.h"
#include "Orvane/Application/Wiring/FormResponseConversions.h"

namespace orvane {

namespace {

// Turns an empty slot into an IllegalStateException that names the service, where calling it would
// throw std::bad_function_call. The LazyMember stays empty, so a later read throws again.
template <class F>
const F& required(const F& factory, const char* service) {
    if (!factory)
        failMissingFactory(service);
    return factory;
}

}  // namespace

ContextServiceFactories ContextServiceFactories::defaults() {
    ContextServiceFactories factories;
    factories.applicationShell =
        [](std::optional<std::string> channelId, std::shared_ptr<UrlResolver> urlResolver,
           std::shared_ptr<Storage> storage, bool skyramp,
           std::optional<std::string> portal) -> std::shared_ptr<ApplicationShellService> {
        return makeApplicationShellService(std::move(channelId), std::move(urlResolver),
                                           std::move(storage), skyramp, std::move(portal));
    };
    factories.form = [](std::shared_ptr<Storage> storage, std::shared_ptr<UrlResolver> urlResolver,
                        std::shared_ptr<UseCases> useCases) {
        // The form's widgets are built by the form screen's widget host.
        auto parser = std::make_shared<FormResponseConversions>(std::move(useCases),
                                                                std::make_shared<WidgetHost>());
        return std::make_shared<FormService>(std::move(parser), std::move(storage),
                                             std::move(urlResolver));
    };
    factories.caseManager = [](std::shared_ptr<AuthorizationHelper> helper,
                               std::shared_ptr<Storage> storage) {
        return std::make_shared<CaseManager>(std::move(helper), std::move(storage));
    };
    factories.dataManager = [](std::shared_ptr<Storage> storage) {
        return std::make_shared<DataManager>(std::move(storage));
    };
    return factories;
}

// Each lambda moves only its own slot out of `factories`, so the moves do not disturb one another.
// The lambdas keep `this`, so the context must stay at its address.
ContextImpl::ContextImpl(Injector& injector, ContextServiceFactories factories)
    : urlResolver_(injector.inject<UrlResolver>()),
      storage_(injector.inject<Storage>()),
      authorizationHelper_(injector.inject<AuthorizationHelper>().get()),
      useCases_(injector.inject<UseCases>()),
      applicationShell_([this, channelId = injector.channelId(), skyramp = injector.skyramp(),
                         portal = injector.portal(), make = std::move(factories.applicationShell)] {
          // The shared services come into being in this order.
          auto urlResolver = urlResolver_.get();
          auto storage = storage_.get();
          return required(make, "ApplicationShellService")(channelId, std::move(urlResolver),
                                                           std::move(storage), skyramp, portal);
      }),
      form_([this, make = std::move(factories.form)] {
          // With the default slots, making the storage already creates the resolver through the
          // online client, and the read below then returns that same object.
          auto storage = storage_.get();
          auto urlResolver = urlResolver_.get();
          return required(make, "FormService")(std::move(storage), std::move(urlResolver),
                                               useCases_.get());
      }),
      caseManager_([this, make = std::move(factories.caseManager)] {
          auto storage = storage_.get();
          return required(make, "CaseManager")(authorizationHelper_, std::move(storage));
      }),
      dataManager_([this, make = std::move(factories.dataManager)] {
          // The slot is checked before storage_ is read, so a missing factory fails without
          // creating the storage; the three lambdas above read the storage first.
          return required(make, "DataManager")(storage_.get());
      }) {}

}  // namespace orvane
