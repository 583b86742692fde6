#pragma once
// The engine's composed screens (a page or a case): the first ready state picks the native root
// screen once from its root widget (the case screen, the case search; any other root, or none, a
// web view of the state's URL), and every state keeps the navigation bar in step with the header.
// Engine errors and web load failures show in an error view. After `destroy` the screen has left
// its tab and later engine calls are dropped.

#include <memory>
#include <optional>

#include "Orvane/Runtime/Subscription.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseViewProxy.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvanePresenter.h"

class ErrorViewPresenter;
class OrvaneViewController;
class WebViewController;
struct ToolbarModel;

class ComposedPresenter final : public OrvaneComposedView,
                                public OrvanePresenter,
                                public CaseViewProxyDelegate,
                                public std::enable_shared_from_this<ComposedPresenter> {
  public:
    explicit ComposedPresenter(OrvaneViewId id);
    // Null once destroyed.
    std::shared_ptr<UIViewController> rootController() override;
    OrvaneViewId presentedId() const override { return id(); }
    bool isDestroyed() const { return destroyed_; }

    void render(const orvane::ComposedState& state) override;
    // Effects of composed screens carry nothing the native side acts on.
    void apply(const OrvaneComposedEffect& effect) override;
    // Takes the screen out of its tab.
    void destroy() override;

    // The case screen's proxy, made on first use.
    const std::shared_ptr<CaseViewProxy>& caseViewProxy();
    const std::shared_ptr<WebViewController>& webViewController() const {
        return webViewController_;
    }

    void refreshCase() override;
    void showToast(const std::string& message) override;
    void webViewControllerDidFailNavigation(WebViewController& controller, const ErrorPtr& error,
                                            std::function<void()> retry) override;

  private:
    bool isInstalled() const;
    void install(const std::shared_ptr<OrvaneViewController>& controller);
    void installRoot(const orvane::ComposedModelReady& model);
    void fallBackToWeb(const orvane::ComposedModelReady& model);
    void apply(const ToolbarModel& toolbar);
    void handleError(const std::optional<orvane::OrvaneError>& error);
    const std::shared_ptr<ErrorViewPresenter>& errorViewPresenter();

    std::vector<std::pair<std::weak_ptr<UIViewController>, std::shared_ptr<ErrorViewPresenter>>>
        errorPresenters_;
    std::shared_ptr<CaseViewProxy> caseViewProxy_;
    std::shared_ptr<WebViewController> webViewController_;
    std::shared_ptr<OrvaneViewController> viewController_;
    std::shared_ptr<ErrorViewPresenter> errorViewPresenter_;
    orvane::Subscription headerSubscription_;
    bool destroyed_ = false;
};
