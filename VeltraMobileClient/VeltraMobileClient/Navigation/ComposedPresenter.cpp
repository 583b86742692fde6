#include "VeltraMobileClient/VeltraMobileClient/Navigation/ComposedPresenter.h"

#include "Orvane/Widgets/Model/Widget.h"
#include "Orvane/Widgets/View/OwnedSubscription.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayoutPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarOrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ToolbarActions.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/OrvaneSearchController.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/WebScreen/WebViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/VKTToastCoordinator.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/CopyableLabel.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/ErrorViewPresenter.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

using orvane::view::CaseViewWidget;

namespace {

constexpr const char* presenterTag = "ComposedPresenter";

OrvaneViewController::ActionPtr actionOf(const std::optional<ToolbarAction>& action) {
    if (!action)
        return nullptr;
    return std::make_shared<OrvaneViewController::Action>(
        OrvaneViewController::Action{action->label, action->icon.value, action->perform});
}

const char* unsupportedMessage() {
    return VKTVeltra::shared()->skyrampMode() ? "View contains unsupported widget"
                                              : "Internal error";
}

}  // namespace

ComposedPresenter::ComposedPresenter(OrvaneViewId id)
    : OrvaneComposedView(std::move(id)), viewController_(OrvaneViewController::make()) {}

std::shared_ptr<UIViewController> ComposedPresenter::rootController() {
    return viewController_;
}

const std::shared_ptr<CaseViewProxy>& ComposedPresenter::caseViewProxy() {
    if (!caseViewProxy_)
        caseViewProxy_ = CaseViewProxy::make(std::weak_ptr<CaseViewProxyDelegate>(
            std::static_pointer_cast<CaseViewProxyDelegate>(shared_from_this())));
    return caseViewProxy_;
}

const std::shared_ptr<ErrorViewPresenter>& ComposedPresenter::errorViewPresenter() {
    if (!errorViewPresenter_)
        errorViewPresenter_ = ErrorViewPresenter::make(viewController_);
    return errorViewPresenter_;
}

void ComposedPresenter::render(const orvane::ComposedState& state) {
    if (destroyed_ || !state)
        return;
    std::weak_ptr<ComposedPresenter> weak = shared_from_this();
    // The engine keeps the subscription with the state.
    (void)state->subscribeError([weak](const std::optional<orvane::OrvaneError>& error) {
        if (auto presenter = weak.lock())
            presenter->handleError(error);
    });
    headerSubscription_.unsubscribe();
    if (auto ready = std::dynamic_pointer_cast<orvane::ComposedModelReady>(state)) {
        if (!isInstalled())
            installRoot(*ready);
        if (auto caseView = std::dynamic_pointer_cast<CaseViewWidget>(ready->rootWidget()))
            caseViewProxy()->update(caseView);
        if (const auto& header = ready->header()) {
            std::weak_ptr<orvane::ComposedModelReady> weakModel = ready;
            headerSubscription_ =
                orvane::view::ownedSubscription(header->onChanged([weak, weakModel](const auto&) {
                    auto presenter = weak.lock();
                    auto model = weakModel.lock();
                    if (presenter && model && !presenter->destroyed_)
                        presenter->apply(ToolbarAction::toolbar(*model));
                }));
        } else {
            apply(ToolbarAction::toolbar(*ready));
        }
        return;
    }
    if (auto empty = std::dynamic_pointer_cast<orvane::ComposedModelEmpty>(state)) {
        apply(ToolbarAction::toolbar(empty->header(), std::nullopt, false, std::nullopt));
        return;
    }
    VKTLogDebug(presenterTag,
                [&] { return "Received state " + state->toString() + " will be ignored"; });
}

void ComposedPresenter::apply(const OrvaneComposedEffect&) {
    VKTLogDebug(presenterTag, "Received effect will be ignored.");
}

bool ComposedPresenter::isInstalled() const {
    if (!viewController_)
        return false;
    const OrvaneViewController& root = *viewController_;
    return typeid(root) != typeid(OrvaneViewController);
}

void ComposedPresenter::installRoot(const orvane::ComposedModelReady& model) {
    VKTLogDebug(presenterTag, [&] {
        const auto& root = model.rootWidget();
        return "Root widget " +
               (root ? std::string(orvane::view::widgetClassName(root->kind())) : "none") + ".";
    });
    if (auto list = std::dynamic_pointer_cast<orvane::view::ListViewWidget>(model.rootWidget())) {
        install(OrvaneListController::make(OrvaneListModel::make(std::move(list))));
        return;
    }
    if (std::dynamic_pointer_cast<CaseViewWidget>(model.rootWidget())) {
        install(caseViewProxy()->viewController());
        return;
    }
    if (auto search =
            std::dynamic_pointer_cast<orvane::view::SearchViewWidget>(model.rootWidget())) {
        install(OrvaneSearchController::make(OrvaneSearchModel::make(std::move(search))));
        return;
    }
    fallBackToWeb(model);
}

void ComposedPresenter::fallBackToWeb(const orvane::ComposedModelReady& model) {
    const auto& text = model.url();
    std::optional<URL> url = text && *text != "about:blank" ? URL::make(*text) : std::nullopt;
    if (!url) {
        VKTLogError(presenterTag, [&] {
            return "The screen " + id().toString() +
                   " has neither a native view nor an address to show instead: it shows \"" +
                   unsupportedMessage() + "\".";
        });
        errorViewPresenter()->showErrorView(unsupportedMessage());
        return;
    }
    webViewController_ = WebViewController::make(WKWebViewConfiguration::make());
    webViewController_->setRefreshControlEnabled(false);
    install(webViewController_);
    webViewController_->setDelegate(
        std::static_pointer_cast<WebViewControllerDelegate>(shared_from_this()));
    webViewController_->load(*url);
}

void ComposedPresenter::install(const std::shared_ptr<OrvaneViewController>& controller) {
    if (isInstalled())
        return;
    auto presenter = layoutPresenter();
    auto layout =
        std::dynamic_pointer_cast<TabBarOrvaneLayout>(presenter ? presenter->layout() : nullptr);
    if (!layout)
        return;
    layout->replace(viewController_, controller, navigationId());
    viewController_ = controller;
}

void ComposedPresenter::apply(const ToolbarModel& toolbar) {
    auto root = viewController_;
    if (!root)
        return;
    auto item = root->navigationItem();
    // The title stays the item's too (the back button of the next screen names it).
    item->setTitleView(toolbar.usesCopyableTitle ? CopyableLabel::make(toolbar.title) : nullptr);
    item->setTitle(toolbar.title);
    auto primary = actionOf(toolbar.primaryAction);
    root->setPrimaryAction(primary);
    root->updatePrimaryAction(primary);
    std::vector<OrvaneViewController::ActionPtr> back;
    std::vector<std::shared_ptr<UIBarButtonItem>> left;
    if (auto action = actionOf(toolbar.backAction)) {
        left.push_back(barButtonItemWithVeltraIcon(action->veltraIcon,
                                                   UIBarButtonItem::Style::plain, root,
                                                   OrvaneViewController::handleActionSelector));
        // The arrow points the way back, which a right-to-left layout turns round.
        if (const auto& arrow = left.back()->image())
            left.back()->setImage(arrow->imageFlippedForRightToLeftLayoutDirection());
        left.back()->setAccessibilityLabel("Back");
        root->setHandleActionTarget(*left.back());
        back.push_back(std::move(action));
    }
    root->setSecondaryActions(std::move(back));
    item->setLeftBarButtonItems(std::move(left));
    std::vector<OrvaneViewController::ActionPtr> actions;
    for (const auto& action : toolbar.actions)
        actions.push_back(actionOf(action));
    root->setAdditionalActions(actions);
    root->updateAdditionalActions(std::move(actions));
}

void ComposedPresenter::handleError(const std::optional<orvane::OrvaneError>& error) {
    if (!error || destroyed_)
        return;
    VKTLogError(presenterTag,
                [&] { return "Error while rendering ComposedPresenter: " + error->toString(); });
    errorViewPresenter()->present(*error);
}

void ComposedPresenter::refreshCase() {
    if (!destroyed_)
        refresh();
}

void ComposedPresenter::showToast(const std::string& message) {
    if (viewController_)
        VKTToastCoordinator::shared()->show(message, viewController_->view());
}

void ComposedPresenter::webViewControllerDidFailNavigation(WebViewController& controller,
                                                           const ErrorPtr& error,
                                                           std::function<void()> retry) {
    std::shared_ptr<ErrorViewPresenter> presenter;
    for (const auto& [owner, errors] : errorPresenters_)
        if (owner.lock().get() == &controller)
            presenter = errors;
    if (!presenter) {
        auto owner = std::static_pointer_cast<WebViewController>(controller.shared_from_this());
        presenter = ErrorViewPresenter::make(owner);
        errorPresenters_.emplace_back(owner, presenter);
    }
    presenter->showErrorView(error, std::move(retry));
}

void ComposedPresenter::destroy() {
    if (destroyed_)
        return;
    destroyed_ = true;
    headerSubscription_.unsubscribe();
    auto presenter = layoutPresenter();
    auto layout = presenter ? presenter->layout() : nullptr;
    if (layout && viewController_)
        layout->remove(viewController_, navigationId());
    webViewController_ = nullptr;
    caseViewProxy_ = nullptr;
    errorViewPresenter_ = nullptr;
    viewController_ = nullptr;
}
