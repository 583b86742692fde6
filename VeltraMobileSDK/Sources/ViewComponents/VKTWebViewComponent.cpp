/*
 * Runs a web view as a native screen: it decides each navigation, shows a spinner or the error
 * view as loads start and fail, reloads after the web content process ends, and answers the page's
 * JavaScript dialogs. setUpWebView connects the component to its web view through weak pointers
 * and must run before the life-cycle methods and configure, which use the appearance object it
 * creates. The navigation callbacks share recoveriesLeft_ and committedURL_: a commit refills the
 * first and records the second, and a recovery spends the first and may load the second. Dialogs
 * and external links run as operations on the component's own queue.
 */
#include "VeltraMobileSDK/Sources/ViewComponents/VKTWebViewComponent.h"

#include <chrono>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/WebKit/WKError.h"
#include "VeltraMobileSDK/Sources/Core/VKTAlertOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOpenExternalURLOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTTypeName.h"
#include "VeltraMobileSDK/Sources/Core/VKTURLActionQueryItems.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/ViewComponents/HeaderConfiguration.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTErrorView.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceTask.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewConfiguration.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"

namespace {

std::string localized(std::string_view text) {
    return VKTLocalizedString(text);
}

// Tested by query item, not by text: a query that only mentions the marker would otherwise be
// cancelled and loaded again without end.
bool hasActionQueryItem(const URL& url) {
    // The plain text search spares the parsing of a URL that has no trace of the prefix. Writing P
    // for the prefix, "a=Px" passes this search but has no item named with P and gives false,
    // while "Px=1" gives true.
    const auto query = url.query();
    if (!query || query->find(VKTActionQueryItemPrefix) == std::string::npos)
        return false;
    const auto items = URLComponents(url).queryItems();
    if (!items)
        return false;
    return std::any_of(items->begin(), items->end(), [](const URLQueryItem& item) {
        return item.name.starts_with(VKTActionQueryItemPrefix);
    });
}

}  // namespace

std::shared_ptr<VKTWebViewComponent> VKTWebViewComponent::make(const std::string& identifier) {
    return make(identifier, VKTWebViewConfiguration::make());
}

std::shared_ptr<VKTWebViewComponent> VKTWebViewComponent::make(
    const std::string& identifier, std::shared_ptr<WKWebViewConfiguration> configuration) {
    return makeAs<VKTWebViewComponent>(identifier, std::move(configuration));
}

std::shared_ptr<VKTWebViewComponent> VKTWebViewComponent::make(
    const std::string& identifier, std::shared_ptr<VKTWebView> webView) {
    return makeAs<VKTWebViewComponent>(identifier, std::move(webView));
}

VKTWebViewComponent::VKTWebViewComponent(const std::string& identifier,
                                         std::shared_ptr<WKWebViewConfiguration> configuration)
    : VKTViewComponent(identifier),
      webView_(VKTWebView::make(CGRectZero, std::move(configuration))) {}

VKTWebViewComponent::VKTWebViewComponent(const std::string& identifier,
                                         std::shared_ptr<VKTWebView> webView)
    : VKTViewComponent(identifier), webView_(std::move(webView)) {}

VKTWebViewComponent::VKTWebViewComponent(const PropertyList::Dictionary& archive,
                                         std::shared_ptr<VKTWebView> webView)
    : VKTViewComponent(archive), webView_(std::move(webView)) {}

std::shared_ptr<VKTWebViewComponent> VKTWebViewComponent::decode(
    const PropertyList::Dictionary& archive) {
    // Every lookup may come back null, so an archive with missing or wrongly typed entries still
    // decodes: the refresh control is then enabled and no page is loaded.
    const auto* enabled = archive.find("isRefreshControlEnabled");
    const bool* isEnabled = enabled ? enabled->boolValue() : nullptr;
    const auto* webViewArchive = archive.find("webView");
    const auto* webViewState = webViewArchive ? webViewArchive->dictionaryValue() : nullptr;
    const auto* urlEntry = webViewState ? webViewState->find("url") : nullptr;
    const auto* urlText = urlEntry ? urlEntry->stringValue() : nullptr;

    // The order matters: setUpWebView hands out weak pointers to the component, so a shared
    // pointer must own it first, and the load comes last so that its first callbacks find the
    // delegates in place.
    auto component = std::make_shared<VKTWebViewComponent>(
        archive, VKTWebView::make(CGRectZero, VKTWebViewConfiguration::make()));
    component->isRefreshControlEnabled_ = isEnabled ? *isEnabled : true;
    component->setUpWebView();
    if (auto url = urlText ? URL::make(*urlText) : std::nullopt)
        component->webView_->load(URLRequest(*url));
    return component;
}

void VKTWebViewComponent::encode(PropertyList::Dictionary& archive) const {
    VKTViewComponent::encode(archive);
    // Of the web view only the address is kept, so decoding loads the page afresh, without its
    // history or form contents. The "webView" entry is written even when empty; decode then finds
    // no "url" in it and loads nothing.
    PropertyList::Dictionary webView;
    if (auto url = webView_->url())
        webView.set("url", url->absoluteString());
    archive.set("webView", std::move(webView));
    archive.set("isRefreshControlEnabled", isRefreshControlEnabled_);
}

VKTWebViewComponent::~VKTWebViewComponent() {
    // A page never loaded has no document to tell, and telling it would start one.
    if (!webView_ || !webView_->url())
        return;
    // Taken now as a string, because the completion may run when the component no longer exists
    // and so must not touch it.
    const std::string tag = description();
    webView_->setDelegate({});
    // The completion keeps the web view until the page has had its "close" event.
    webView_->evaluateJavaScript(
        "window.dispatchEvent(new Event(\"close\"))",
        [webView = webView_, tag](Result<WKWebView::JavaScriptResult> result) {
            VKTLogDebug(tag, [&] {
                return "Dispatched close event with error: " +
                       (result ? std::string("nil") : result.error()->localizedDescription()) + ".";
            });
        });
}

void VKTWebViewComponent::setUpWebView() {
    auto self = componentSelf();
    webView_->setDelegate(std::weak_ptr<VKTWebViewDelegate>(self));
    webView_->setNavigationDelegate(std::weak_ptr<WKNavigationDelegate>(self));
    webView_->scrollView()->setAlwaysBounceVertical(true);
    webView_->scrollView()->setBounces(true);
    webView_->setUIDelegate(std::weak_ptr<WKUIDelegate>(self));
    // The refresh control gets its target here but joins the scroll view only in viewDidLoad or
    // setRefreshControlEnabled. Without the plugin, pulling it notifies nobody.
    if (auto plugin = uiPlugin()) {
        refreshControl_->addTarget(plugin, "dispatchRefreshEvent:", UIControlEvent::valueChanged,
                                   [weakPlugin = std::weak_ptr(plugin)](UIControl& sender) {
                                       if (auto target = weakPlugin.lock())
                                           target->dispatchRefreshEvent(sender);
                                   });
    }
    // Owned by the component it refers to. The appearance callbacks, configure and
    // didStartProvisionalNavigation dereference it without a test, so none of them may run before
    // this line.
    componentsAppearance_ = std::make_unique<ComponentsAppearance>(*this);
    auto center = NotificationCenter::defaultCenter();
    // The notification center outlives the component, so its callbacks hold a weak pointer; a
    // strong one would keep the component alive as long as the observation.
    std::weak_ptr<VKTWebViewComponent> weakSelf = self;
    resourceMissingObservation_ =
        center->addObserver(VKTWebViewProxy::unableToFetchResourceOfflineNotification, nullptr,
                            [weakSelf](const Notification& notification) {
                                if (auto component = weakSelf.lock())
                                    component->offlineResourceMissing(notification);
                            });
    ajaxFailureObservation_ =
        center->addObserver(VKTWebViewProxy::unableToLoadAJAXRequestNotification, nullptr,
                            [weakSelf](const Notification& notification) {
                                if (auto component = weakSelf.lock())
                                    component->ajaxRequestFailed(notification);
                            });
}

std::shared_ptr<VKTWebViewComponentUIPlugin> VKTWebViewComponent::uiPlugin() const {
    // Searched anew on each call, and the first match wins. The result is null when the web view
    // has no such plugin, so callers test it before use.
    for (const auto& plugin : webView_->plugins()) {
        if (auto ui = std::dynamic_pointer_cast<VKTWebViewComponentUIPlugin>(plugin))
            return ui;
    }
    return nullptr;
}

void VKTWebViewComponent::setContentHeight(CGFloat height) {
    // Stored before the notification, since observers receive no argument and must find the new
    // height already in place. Key 0 is the one used both here and in observeContentHeight.
    contentHeight_ = height;
    contentHeightObservers_.notify(0);
}

ObservationToken VKTWebViewComponent::observeContentHeight(std::function<void()> observer) {
    return contentHeightObservers_.add(0, std::move(observer));
}

void VKTWebViewComponent::setRefreshControlEnabled(bool enabled) {
    isRefreshControlEnabled_ = enabled;
    // Before the view is loaded only the flag changes, and viewDidLoad reads it when it attaches
    // the control.
    if (isViewLoaded())
        webView_->scrollView()->setRefreshControl(enabled ? refreshControl_ : nullptr);
}

const std::shared_ptr<UIActivityIndicatorView>& VKTWebViewComponent::activityIndicator() {
    // Made on demand, because a navigation can start, and ask for the spinner, before viewDidLoad
    // puts it on screen; decode, for one, loads a page at once.
    if (!activityIndicator_)
        activityIndicator_ = UIActivityIndicatorView::make(UIActivityIndicatorView::Style::large);
    return activityIndicator_;
}

void VKTWebViewComponent::viewDidLoad() {
    VKTViewComponent::viewDidLoad();
    navigationItem()->setLargeTitleDisplayMode(UINavigationItem::LargeTitleDisplayMode::never);
    // The web view must be in the hierarchy before addEdgeConstraints activates constraints
    // between the two views, since Auto Layout needs a common ancestor.
    view()->addSubview(webView_);
    webView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addEdgeConstraints(webView_);
    if (isRefreshControlEnabled_)
        webView_->scrollView()->setRefreshControl(refreshControl_);
    const auto& indicator = activityIndicator();
    indicator->setAutoresizingMask(
        {UIViewAutoresizing::flexibleWidth, UIViewAutoresizing::flexibleHeight});
    indicator->setFrame(view()->bounds());
    // Added after the web view, so the spinner is drawn above the page.
    view()->addSubview(indicator);
    auto navigation = navigationController();
    const bool barHidden = navigation && navigation->isNavigationBarHidden();
    // Brings isHeaderHidden_ in line with the bar the screen starts under; the header part is
    // reset only if the two differ. Without a navigation controller the bar counts as not hidden.
    if (barHidden != isHeaderHidden_) {
        isHeaderHidden_ = barHidden;
        componentsAppearance_->reset(std::set{ComponentsAppearance::Component::header});
    }
}

void VKTWebViewComponent::addEdgeConstraints(const std::shared_ptr<UIView>& subview) {
    subview->setClipsToBounds(true);
    // The bottom edge has a preferred place and a hard limit: the equality has high, not required,
    // priority, while the inequality is required. With an inset of 34 in a view 800 high the edge
    // sits at 766; a stronger constraint can raise it to 500 but cannot push it to 780.
    auto bottom = subview->bottomAnchor().constraintEqualTo(view()->bottomAnchor(), -bottomInset_);
    bottom->setPriority(UILayoutPriorityDefaultHigh);
    bottom->setActive(true);
    auto most =
        subview->bottomAnchor().constraintLessThanOrEqualTo(view()->bottomAnchor(), -bottomInset_);
    // Kept so that setBottomInset can later change the constants in place; the constraints of each
    // view passed to this method move together.
    bottomConstraints_.insert(bottomConstraints_.end(), {bottom, most});
    NSLayoutConstraint::activate({
        most,
        bottom,
        subview->leadingAnchor().constraintEqualTo(view()->leadingAnchor()),
        subview->trailingAnchor().constraintEqualTo(view()->trailingAnchor()),
    });
    // The two top constraints are alternatives and neither is activated here;
    // updateNavigationBarConstraints turns on one set. With the bar hidden the page starts below
    // the safe area's top, otherwise at the view's own top edge.
    navigationBarHiddenConstraints_.push_back(
        subview->topAnchor().constraintEqualTo(view()->safeAreaLayoutGuide().topAnchor()));
    navigationBarVisibleConstraints_.push_back(
        subview->topAnchor().constraintEqualTo(view()->topAnchor()));
}

void VKTWebViewComponent::setBottomInset(CGFloat inset, std::optional<UIColor> band) {
    // A negative inset counts as 0. The value is kept even when the view is not loaded, and
    // addEdgeConstraints then starts from it.
    bottomInset_ = std::max<CGFloat>(inset, 0);
    for (const auto& constraint : bottomConstraints_)
        constraint->setConstant(-bottomInset_);
    if (!isViewLoaded())
        return;
    if (!bottomBand_) {
        bottomBand_ = UIView::make();
        bottomBand_->setAutoresizingMask(
            {UIViewAutoresizing::flexibleWidth, UIViewAutoresizing::flexibleTopMargin});
        // Index 0 puts the band behind the other subviews, so it shows only where the page leaves
        // the bottom free.
        view()->insertSubview(bottomBand_, 0);
    }
    const CGRect bounds = view()->bounds();
    // In bounds of 400 by 800 with an inset of 34, the band starts at y 766 and is 34 high. The
    // flexible top margin keeps it at the bottom edge when the view changes height.
    bottomBand_->setFrame(
        CGRect::make(0, bounds.size.height - bottomInset_, bounds.size.width, bottomInset_));
    bottomBand_->setBackgroundColor(band ? band : UIColor::whiteColor());
    bottomBand_->setHidden(bottomInset_ <= 0);
    view()->setNeedsLayout();
}

void VKTWebViewComponent::updateNavigationBarConstraints() {
    auto navigation = navigationController();
    // A component without a navigation controller is treated as having a visible bar, so its page
    // reaches the view's top edge.
    const bool hidden = navigation && navigation->isNavigationBarHidden();
    if (hidden) {
        auto skin = VKTSkinManager::shared()->skin();
        const auto* header =
            skin ? skin->container(VKTSkinContainerFormat::Key::mobileHeader) : nullptr;
        // With the bar hidden, the strip above the safe area shows this view's background, so it
        // takes the skin's header colour; without a header in the skin it has no colour.
        view()->setBackgroundColor(header ? header->header.backgroundColor : std::nullopt);
        // The old set goes off before the new one comes on, as both top constraints active
        // together would conflict. The visible branch keeps the same order.
        NSLayoutConstraint::deactivate(navigationBarVisibleConstraints_);
        NSLayoutConstraint::activate(navigationBarHiddenConstraints_);
    } else {
        view()->setBackgroundColor(UIColor::blackColor());
        NSLayoutConstraint::deactivate(navigationBarHiddenConstraints_);
        NSLayoutConstraint::activate(navigationBarVisibleConstraints_);
    }
}

void VKTWebViewComponent::didMove(const std::shared_ptr<UIViewController>& parent) {
    VKTViewComponent::didMove(parent);
    // A container that does not tell its content it appears (a tab's stack filled before the tab
    // shows) would leave the page's top to no constraint, and the page would slide under the
    // status bar.
    if (parent && isViewLoaded())
        updateNavigationBarConstraints();
}

void VKTWebViewComponent::viewWillAppear(bool animated) {
    VKTViewComponent::viewWillAppear(animated);
    // Repeated at each appearance, because the bar belongs to the navigation controller and
    // another screen may have shown or hidden it in the meantime.
    updateNavigationBarConstraints();
    componentsAppearance_->reapply();
}

void VKTWebViewComponent::viewDidAppear(bool animated) {
    // The base call comes first, so isPresented() is already true when the appearance is reapplied
    // and the plugin's events go out.
    VKTViewComponent::viewDidAppear(animated);
    componentsAppearance_->reapply();
    if (auto plugin = uiPlugin()) {
        plugin->dispatchHeightRequested();
        plugin->dispatchDidShow();
    }
}

void VKTWebViewComponent::viewWillDisappear(bool animated) {
    VKTViewComponent::viewWillDisappear(animated);
    // The counterpart of reapply in the two appear callbacks. The base call has already cleared
    // isPresented() and told the observers onHide.
    componentsAppearance_->restore();
}

void VKTWebViewComponent::configure(const VKTJSValue::Dictionary& configuration) {
    VKTViewComponent::configure(configuration);
    auto header = configuration.find("header");
    // A missing "header" is passed on as an empty dictionary, so HeaderConfiguration::make alone
    // decides whether there is a header to apply.
    applyHeaderConfiguration(header != configuration.end() ? header->second.dictionaryValue()
                                                           : VKTJSValue::Dictionary{});
    // Only an object whose values are all texts counts.
    std::map<std::string, std::string> appearance;
    if (auto member = configuration.find("appearance"); member != configuration.end()) {
        for (const auto& [key, value] : member->second.dictionaryValue()) {
            auto text = value.stringValueIfPresent();
            if (!text) {
                // Clearing also drops the texts taken so far: with a = "x" and b = 3 the map ends
                // up empty, not holding a alone.
                appearance.clear();
                break;
            }
            appearance.emplace(key, *text);
        }
    }
    // Called with an empty map too, so a configuration without a usable "appearance" still reaches
    // the appearance object.
    componentsAppearance_->configure(appearance);
}

void VKTWebViewComponent::applyHeaderConfiguration(const VKTJSValue::Dictionary& dictionary) {
    auto header = HeaderConfiguration::make(dictionary);
    // Without a header configuration, the title, the buttons and the bar stay as they were.
    if (!header)
        return;
    auto navigation = navigationController();
    const auto& state = componentsAppearance_->currentState();
    const bool hiddenByAppearance = state.at(ComponentsAppearance::Component::header) ==
                                    ComponentsAppearance::Appearance::hidden;
    // The bar is shared with the other screens of the navigation controller, so it changes only
    // while this one is presented, and a header hidden by the appearance is not overruled by the
    // page's configuration.
    if (isPresented() && navigation && !hiddenByAppearance)
        navigation->setNavigationBarHidden(header->isHidden, false);
    auto item = navigationItem();
    item->setTitle(header->titleText());
    // UIKit would otherwise show the left items in place of the back button, and the user would
    // lose the way back.
    item->setLeftItemsSupplementBackButton(true);
    item->setLeftBarButtonItems(header->leftItems);
    item->setRightBarButtonItems(header->rightItems);
    auto plugin = uiPlugin();
    std::weak_ptr<VKTWebViewComponentUIPlugin> weakPlugin = plugin;
    // Both sides are wired the same way. The handlers hold the plugin weakly, so a button that
    // outlives it does nothing when tapped.
    for (const auto* items : {&header->leftItems, &header->rightItems}) {
        for (const auto& button : *items)
            button->setTarget(plugin, button->action(), [weakPlugin](UIBarButtonItem& sender) {
                if (auto target = weakPlugin.lock())
                    target->dispatchDidSelectItemEvent(sender);
            });
    }
    if (isPresented()) {
        // Comes after the bar was shown or hidden above, because the method reads the bar's actual
        // state. A component not yet presented skips this; viewWillAppear updates its constraints
        // later.
        updateNavigationBarConstraints();
        const bool changed = isHeaderHidden_ != header->isHidden;
        isHeaderHidden_ = header->isHidden;
        if (changed)
            componentsAppearance_->reset(std::set{ComponentsAppearance::Component::header});
    }
}

// Navigation.

namespace {

// One taker serves every web-view component in the process, whichever of them the download came
// from.
VKTWebViewComponent::DownloadTaker& downloadTaker() {
    static NoDestructor<VKTWebViewComponent::DownloadTaker> taker;
    return *taker;
}

}  // namespace

void VKTWebViewComponent::setDownloadTaker(DownloadTaker taker) {
    veltra::checkOnMainThread();
    downloadTaker() = std::move(taker);
}

void VKTWebViewComponent::navigationResponseDidBecomeDownload(
    const WKNavigationDelegate::WebViewPtr&, const WKNavigationResponse&,
    const std::shared_ptr<WKDownload>& download) {
    takeDownload(download);
}

void VKTWebViewComponent::navigationActionDidBecomeDownload(
    const WKNavigationDelegate::WebViewPtr&, const WKNavigationAction&,
    const std::shared_ptr<WKDownload>& download) {
    takeDownload(download);
}

void VKTWebViewComponent::takeDownload(const std::shared_ptr<WKDownload>& download) {
    veltra::checkOnMainThread();
    // With no taker set, the download is not passed to anyone.
    if (const auto& take = downloadTaker())
        take(download);
}

void VKTWebViewComponent::decidePolicyForNavigationAction(
    const WKNavigationDelegate::WebViewPtr&, const WKNavigationAction& action,
    CompletionHandler<void(WKNavigationActionPolicy)> decisionHandler) {
    // A one-shot flag: the spinner starts for the next navigation decided after the flag was set,
    // and later ones leave it alone until it is set again.
    if (shouldShowActivityIndicator_) {
        shouldShowActivityIndicator_ = false;
        activityIndicator()->startAnimating();
    }
    // A link the page saves (an export, a file it made itself) stays a download.
    if (action.shouldPerformDownload()) {
        // Tested before the address is looked at, so a download is neither reloaded without its
        // marker nor handed to another application. Each path of this method calls the decision
        // handler exactly once, as WebKit requires.
        decisionHandler(WKNavigationActionPolicy::download);
        return;
    }
    const auto& url = action.request().url();
    if (!url) {
        decisionHandler(WKNavigationActionPolicy::allow);
        return;
    }
    if (hasActionQueryItem(*url)) {
        // The marked request is dropped and a copy without the marker items is loaded instead.
        // That load comes through this method again, and with no marker left it goes on to the
        // tests below.
        decisionHandler(WKNavigationActionPolicy::cancel);
        webView_->load(removingActionMarkerQueryItems(action.request()));
        return;
    }
    const auto& target = action.targetFrame();
    // Only loads in the main frame can be sent outside. A subframe, or a navigation with no target
    // frame, such as one for a new window, goes on to be allowed.
    if (target && target->isMainFrame()) {
        std::optional<bool> external;
        // The delegate has three answers: true or false settles the matter, and no value leaves it
        // to VKTOpenExternalURLOperation::canOpen, as does having no delegate.
        if (auto owner = delegate())
            external = owner->webViewComponentIsExternal(*this, *url);
        if (!external)
            external = VKTOpenExternalURLOperation::canOpen(*url, *VKTVeltra::shared());
        if (*external) {
            decisionHandler(WKNavigationActionPolicy::cancel);
            openExternally(*url);
            return;
        }
    }
    decisionHandler(WKNavigationActionPolicy::allow);
}

void VKTWebViewComponent::openExternally(const URL& url) {
    auto operation = std::make_shared<VKTOpenExternalURLOperation>(url, componentSelf());
    operation->setAllowsInAppMailComposeController(true);
    operationQueue()->addOperation(operation);
}

void VKTWebViewComponent::didStartProvisionalNavigation(const WKNavigationDelegate::WebViewPtr&,
                                                        const NavigationPtr&) {
    VKTLogInfo(*this, "Started provisional navigation.");
    // Observers hear of the change as the load begins, before it is known whether the new document
    // will arrive.
    forEachObserver([](auto& observer) { observer.onContentChange(); });
    componentsAppearance_->reset();
}

void VKTWebViewComponent::didCommitNavigation(const WKNavigationDelegate::WebViewPtr& webView,
                                              const NavigationPtr&) {
    VKTLogInfo(*this, "Committed navigation.");
    // If the web view reports no address, the previous one stays, so recoverFromTermination still
    // has a page to fall back on.
    if (webView && webView->url())
        committedURL_ = webView->url();
    // A commit shows that the content process works again. The allowance therefore limits
    // terminations between two documents, not over the component's lifetime.
    recoveriesLeft_ = recoveriesBetweenDocuments;
    activityIndicator()->stopAnimating();
}

void VKTWebViewComponent::didFinishNavigation(const WKNavigationDelegate::WebViewPtr&,
                                              const NavigationPtr&) {
    VKTLogInfo(*this, "Finished navigation.");
}

void VKTWebViewComponent::didFailProvisionalNavigation(const WKNavigationDelegate::WebViewPtr&,
                                                       const NavigationPtr&, ErrorPtr error) {
    VKTLogWarning(*this, [&] {
        return "Failed provisional navigation with error " + errorDescription(*error) + ".";
    });
    // A cancelled load has usually been replaced by another, so the method returns before stopping
    // the spinner, which then runs on for the next load.
    if (VKTHTTPError::isCancelledError(*error))
        return;
    activityIndicator()->stopAnimating();
    // The answer became a download: the page stays as it was.
    if (isWebKitError(*error, WebKitErrorCode::frameLoadInterruptedByPolicyChange))
        return;
    // Its browser died as it loaded (killed again as it started, say): loaded again in the next.
    if (endedWithItsBrowser(*error) && recoveriesLeft_ > 0)
        return recoverFromTermination();
    // A session the server no longer knows ends: the screen that follows is the session's, not
    // an error whose retry meets the same refusal.
    if (!VKTHTTPError::isSessionExpiredError(*error))
        presentErrorView(error);
}

void VKTWebViewComponent::didFailNavigation(const WKNavigationDelegate::WebViewPtr&,
                                            const NavigationPtr&, ErrorPtr error) {
    VKTLogWarning(*this,
                  [&] { return "Failed navigation with error " + errorDescription(*error) + "."; });
    // Tested first, so a lost process leads to a reload while the allowance lasts and to the error
    // view after that. The spinner needs no stopping here, as didCommitNavigation has already done
    // it.
    if (endedWithItsBrowser(*error) && recoveriesLeft_ > 0)
        return recoverFromTermination();
    if (!VKTHTTPError::isCancelledError(*error) && !VKTHTTPError::isSessionExpiredError(*error))
        presentErrorView(error);
}

bool VKTWebViewComponent::endedWithItsBrowser(const Error& error) {
    // Codes are unique only within their domain, so both must match.
    return error.domain() == WKErrorDomain &&
           error.code() == static_cast<std::int64_t>(WKErrorCode::webContentProcessTerminated);
}

void VKTWebViewComponent::webViewWebContentProcessDidTerminate(
    const WKNavigationDelegate::WebViewPtr&) {
    // Once the allowance is used up the error view takes over, or a page that ends its process at
    // every load would be reloaded forever. WebKit passes no error to this callback, so one is
    // made.
    if (recoveriesLeft_ == 0) {
        presentErrorView(makeWKError(WKErrorCode::webContentProcessTerminated));
        return;
    }
    recoverFromTermination();
}

void VKTWebViewComponent::recoverFromTermination() {
    // Not guarded here: all three callers first make sure that recoveries are left. With an
    // allowance of two, two terminations without a commit in between are recovered and the third
    // shows the error view.
    --recoveriesLeft_;
    recovering_ = true;
    VKTLogError(*this, "Web content process was terminated ಠ_ಠ. Recovering...");
    // Held weakly, so a component closed during the one-second wait is not kept alive for a reload
    // nobody would see.
    std::weak_ptr<VKTWebViewComponent> weakSelf = componentSelf();
    DispatchQueue::main()->asyncAfter(std::chrono::milliseconds(1000), [weakSelf] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        self->recovering_ = false;
        VKTLogWarning(*self, "Reloading webview after Web content process termination.");
        // Stops here if the reload has begun, or if no document was ever committed and there is no
        // address to load.
        if (self->webView_->reload() || !self->committedURL_)
            return;
        // Nothing to reload (what scripts ran since left no document): the page shown last
        // loads again, so the view never stays blank.
        self->webView_->load(URLRequest(*self->committedURL_));
    });
}

// JavaScript dialogs.

void VKTWebViewComponent::runJavaScriptAlertPanel(const WKUIDelegate::WebViewPtr&,
                                                  const std::string& message, const WKFrameInfo&,
                                                  CompletionHandler<void()> completionHandler) {
    // The page's script stays halted in alert() until the completion handler is called, so the
    // handler goes with the operation, which may have to wait in the queue.
    auto alert = VKTAlertOperation::make(std::nullopt, message, UIAlertController::Style::alert,
                                         componentSelf(), std::move(completionHandler));
    operationQueue()->addOperation(alert);
}

void VKTWebViewComponent::runJavaScriptConfirmPanel(
    const WKUIDelegate::WebViewPtr&, const std::string& message, const WKFrameInfo&,
    CompletionHandler<void(bool)> completionHandler) {
    auto alert = VKTAlertOperation::make(std::nullopt, message, UIAlertController::Style::alert,
                                         componentSelf());
    // One handler answers for both buttons, so the two closures share it through a pointer; moving
    // it into the first would leave nothing for the second.
    auto answer = std::make_shared<CompletionHandler<void(bool)>>(std::move(completionHandler));
    alert->addAction(localized("OK"), UIAlertAction::Style::defaultStyle,
                     [answer](const auto&) { (*answer)(true); });
    alert->addAction(localized("Cancel"), UIAlertAction::Style::cancel,
                     [answer](const auto&) { (*answer)(false); });
    operationQueue()->addOperation(alert);
}

void VKTWebViewComponent::runJavaScriptTextInputPanel(
    const WKUIDelegate::WebViewPtr&, const std::string& prompt,
    const std::optional<std::string>& defaultText, const WKFrameInfo&,
    CompletionHandler<void(std::optional<std::string>)> completionHandler) {
    auto alert = VKTAlertOperation::make(std::nullopt, prompt, UIAlertController::Style::alert,
                                         componentSelf());
    alert->addTextField([placeholder = defaultText.value_or("")](UITextField& field) {
        field.setPlaceholder(placeholder);
    });
    auto answer = std::make_shared<CompletionHandler<void(std::optional<std::string>)>>(
        std::move(completionHandler));
    alert->addAction(
        localized("OK"), UIAlertAction::Style::defaultStyle,
        [answer](const std::shared_ptr<VKTAlertOperation>& operation) {
            // OK passes on the text of the first field, while Cancel below passes no value, which
            // the page receives as null from prompt().
            const auto& fields = operation->textFields();
            (*answer)(fields.empty() ? std::nullopt : std::optional(fields.front()->text()));
        });
    alert->addAction(localized("Cancel"), UIAlertAction::Style::cancel,
                     [answer](const auto&) { (*answer)(std::nullopt); });
    operationQueue()->addOperation(alert);
}

// Presentation.

bool VKTWebViewComponent::present(const std::shared_ptr<VKTViewComponent>& component,
                                  bool modally) {
    // The delegate is asked first, and if it returns true it has dealt with the component;
    // otherwise the component is presented or pushed here.
    if (auto owner = delegate(); owner && owner->webViewComponentPresent(*this, component, modally))
        return true;
    if (modally) {
        VKTLogInfo(*this, [&] {
            return "Presenting " + VKTUnqualifiedTypeName(typeid(*component)) + " modally.";
        });
        // The component gets a navigation controller of its own, so that it can push further
        // components while it is shown modally.
        auto navigation = UINavigationController::make(component);
        navigation->setNavigationBarHidden(true, false);
        navigation->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
        // Qualified because this class's own present, which takes a component and a flag, hides
        // the base's method of that name.
        UIViewController::present(navigation, true);
        return true;
    }
    auto navigation = navigationController();
    // False tells the caller that the component was not shown, as there is no stack to push it on.
    if (!navigation)
        return false;
    VKTLogInfo(*this,
               [&] { return "Pushing " + VKTUnqualifiedTypeName(typeid(*component)) + "."; });
    navigation->pushViewController(component, true);
    return true;
}

void VKTWebViewComponent::dismissComponent(const std::shared_ptr<VKTViewComponent>& component) {
    auto navigation = component->navigationController();
    // Only the component on top of its stack can be dismissed: with A, B, C on the stack, a call
    // for B does nothing and a call for C goes on.
    if (!navigation || navigation->viewControllers().empty() ||
        navigation->viewControllers().back() != component) {
        return;
    }
    // The removal itself is left to the delegate; without one the component stays where it is.
    if (auto owner = delegate())
        owner->webViewComponentDismiss(*this, component);
}
