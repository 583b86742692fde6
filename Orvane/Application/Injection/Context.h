#pragma once
// The legacy screen engine's one way to the engine's services: the use-case registry, the
// application shell service, the form service and the case and data managers. There is one
// context per Injector; it creates each service on its first read, so making it costs no input
// or output. The response parser needs no instance: its functions are stateless.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/Application/Injection/LazyMember.h"

namespace orvane {

class ApplicationShellService;
class FormService;
class CaseManager;
class DataManager;

class Context {
  public:
    virtual ~Context() = default;

    virtual std::shared_ptr<UseCases> useCases() const = 0;
    // Bootstrap and navigation of the application shell.
    virtual std::shared_ptr<ApplicationShellService> applicationShell() const = 0;
    virtual std::shared_ptr<FormService> form() const = 0;
    virtual std::shared_ptr<CaseManager> caseManager() const = 0;
    virtual std::shared_ptr<DataManager> dataManager() const = 0;
};

// How the context makes its four own services from the shared ones. The defaults (Context.cpp)
// make the services of this build; tests replace them.
struct ContextServiceFactories {
    std::function<std::shared_ptr<ApplicationShellService>(
        std::optional<std::string> channelId, std::shared_ptr<UrlResolver>,
        std::shared_ptr<Storage>, bool skyramp, std::optional<std::string> portal)>
        applicationShell;
    std::function<std::shared_ptr<FormService>(
        std::shared_ptr<Storage>, std::shared_ptr<UrlResolver>, std::shared_ptr<UseCases>)>
        form;
    std::function<std::shared_ptr<CaseManager>(std::shared_ptr<AuthorizationHelper>,
                                               std::shared_ptr<Storage>)>
        caseManager;
    std::function<std::shared_ptr<DataManager>(std::shared_ptr<Storage>)> dataManager;

    static ContextServiceFactories defaults();
};

class ContextImpl final : public Context {
  public:
    // Binds the shared services and reads the authorisation helper; creates nothing. A service
    // whose factory is missing fails when it is first read.
    ContextImpl(Injector& injector, ContextServiceFactories factories);

    std::shared_ptr<UseCases> useCases() const override { return useCases_.get(); }
    std::shared_ptr<ApplicationShellService> applicationShell() const override {
        return applicationShell_.get();
    }
    std::shared_ptr<FormService> form() const override { return form_.get(); }
    std::shared_ptr<CaseManager> caseManager() const override { return caseManager_.get(); }
    std::shared_ptr<DataManager> dataManager() const override { return dataManager_.get(); }

  private:
    Injected<UrlResolver> urlResolver_;
    Injected<Storage> storage_;
    std::shared_ptr<AuthorizationHelper> authorizationHelper_;
    Injected<UseCases> useCases_;
    LazyMember<ApplicationShellService> applicationShell_;
    LazyMember<FormService> form_;
    LazyMember<CaseManager> caseManager_;
    LazyMember<DataManager> dataManager_;
};

}  // namespace orvane
