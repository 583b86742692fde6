/*
 * Makes view components by registered name, attaches their observers, and passes configuration,
 * named events and error-view changes on to whoever listens. Two process-wide maps hold the
 * component classes and the observer factories; makeComponent reads both, so a later registration
 * changes only components made after it. The error view is one cached object that goes from
 * presentation, through an optional delay, to dismissal, with subclass hooks and observer calls
 * around the steps. The maps have no lock, so registration and creation must stay on the main
 * thread.
 */
#include "VeltraMobileSDK/Sources/ViewComponents/VKTViewComponent.h"

#include <chrono>

#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTTypeName.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTErrorView.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

namespace {

// Used by scheduleErrorViewDismiss; the header's comment gives the same 250 milliseconds, so the
// two change together.
constexpr auto errorViewDismissDelay = std::chrono::milliseconds(250);

// Main thread only, as every registration and creation.
std::map<std::string, VKTViewComponentClass>& componentRegistry() {
    // Built on the first call, so a registration made early in start-up still finds a live map.
    static NoDestructor<std::map<std::string, VKTViewComponentClass>> registry;
    return *registry;
}

std::map<std::string, VKTViewComponentObserver::Factory>& observerRegistry() {
    static NoDestructor<std::map<std::string, VKTViewComponentObserver::Factory>> registry;
    return *registry;
}

std::string describe(const VKTJSValue::Dictionary& dictionary) {
    std::string text = "{";
    for (const auto& [key, value] : dictionary) {
        // Text longer than the opening brace means an entry was already written, so the separator
        // goes before every entry but the first; an empty dictionary gives "{}".
        if (text.size() > 1)
            text += ", ";
        text += key + " = " + value.description();
    }
    return text + "}";
}

}  // namespace

// The map is sorted by name and makeComponent walks it in that order, so a component's observers
// are called in the order of their registered names, not in the order of registration.
void VKTViewComponentObserver::registerClass(Factory factory, const std::string& name) {
    VKTPreconditionIsMainThread();
    if (factory)
        observerRegistry()[name] = std::move(factory);
    else
        observerRegistry().erase(name);
}

// The observer list stays empty here and only makeComponent fills it, so a component built
// directly or decoded from an archive notifies nobody.
VKTViewComponent::VKTViewComponent(std::string identifier)
    : identifier_(std::move(identifier)), operationQueue_(VKTOperationQueue::make()) {
    VKTPreconditionIsMainThread();
}

// Delegates to the constructor above, so a decoded component gets the same thread check and a new
// operation queue; nothing but the identifier is read from the archive.
VKTViewComponent::VKTViewComponent(const PropertyList::Dictionary& archive)
    : VKTViewComponent([&] {
          const auto* identifier = archive.find("identifier");
          const auto* text = identifier ? identifier->stringValue() : nullptr;
          return text ? *text : std::string();
      }()) {}

VKTViewComponent::~VKTViewComponent() = default;

void VKTViewComponent::encode(PropertyList::Dictionary& archive) const {
    VKTPreconditionIsMainThread();
    archive.set("identifier", identifier_);
}

std::string VKTViewComponent::description() const {
    VKTPreconditionIsMainThread();
    // typeid looks at the dynamic type, so a subclass is logged under its own name; during
    // destruction it gives the class whose destructor is running.
    return VKTUnqualifiedTypeName(typeid(*this)) + "<" + identifier_ + ">";
}

std::vector<std::shared_ptr<VKTViewComponent>> VKTViewComponent::childComponents() const {
    VKTPreconditionIsMainThread();
    std::vector<std::shared_ptr<VKTViewComponent>> children;
    for (const auto& [identifier, weakChild] : childComponents_) {
        // Children that are gone are skipped but left in the map, as this method is const;
        // addChildComponent clears them out.
        if (auto child = weakChild.lock())
            children.push_back(std::move(child));
    }
    return children;
}

void VKTViewComponent::addChildComponent(const std::shared_ptr<VKTViewComponent>& child) {
    VKTPreconditionIsMainThread();
    std::erase_if(childComponents_, [](const auto& entry) { return entry.second.expired(); });
    childComponents_[child->identifier()] = child;
}

void VKTViewComponent::configure(const VKTJSValue::Dictionary& configuration) {
    VKTPreconditionIsMainThread();
    VKTLogInfo(*this, "Updating configuration.");
    VKTLogVerbose(*this, [&] { return "New configuration: " + describe(configuration) + "."; });
    // Because subclasses call this method first, observers hear of a configuration before the
    // subclass has applied its own part of it.
    forEachObserver([&](auto& observer) { observer.onConfigure(configuration); });
}

void VKTViewComponent::addListener(std::shared_ptr<VKTViewComponentEventListener> listener,
                                   const std::string& eventName) {
    VKTPreconditionIsMainThread();
    eventListeners_[eventName].push_back(std::move(listener));
}

void VKTViewComponent::removeListener(const std::string& identifier, const std::string& eventName) {
    VKTPreconditionIsMainThread();
    auto list = eventListeners_.find(eventName);
    if (list == eventListeners_.end()) {
        VKTLogDebug(*this, [&] {
            return "No listeners registered for " + eventName + " in " + identifier_;
        });
        return;
    }
    auto& listeners = list->second;
    // Only the first match goes: with listeners a, b, a, removing a leaves b, a. An emptied list
    // keeps its entry in the map.
    auto match = std::find_if(listeners.begin(), listeners.end(), [&](const auto& listener) {
        return listener->identifier() == identifier;
    });
    if (match == listeners.end()) {
        VKTLogDebug(*this, [&] {
            return "No listener with id=" + identifier + " registered for " + eventName + " in " +
                   identifier_;
        });
        return;
    }
    listeners.erase(match);
}

void VKTViewComponent::dispatch(const VKTViewComponentEvent& event) {
    veltra::checkOnMainThread();
    auto list = eventListeners_.find(event.name());
    if (list == eventListeners_.end())
        return;
    // Listeners added or removed by a listener do not change this pass.
    const auto listeners = list->second;
    // The copy holds shared pointers, so a listener that removes itself inside invoke stays alive
    // until the pass ends.
    for (const auto& listener : listeners)
        listener->invoke(event.data());
}

void VKTViewComponent::presentErrorView(const ErrorPtr& error) {
    VKTPreconditionIsMainThread();
    // A dismissal still waiting from the previous error would otherwise take this presentation
    // away.
    if (errorViewDismissItem_)
        errorViewDismissItem_->cancel();
    if (!errorView_)
        errorView_ = VKTErrorView::make();
    // The local pointer keeps the view alive even if an observer or a hook replaces errorView_
    // through setErrorView.
    auto errorView = errorView_;
    forEachObserver([](auto& observer) { observer.onError(); });
    willPresentErrorView(errorView, error);
    // A second error while the view is showing runs the hooks again but does not add the view
    // twice.
    if (!errorView->superview()) {
        view()->addSubview(errorView);
        errorView->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    didPresentErrorView(errorView, error);
}

void VKTViewComponent::scheduleErrorViewDismiss() {
    VKTPreconditionIsMainThread();
    // The closure holds the component strongly, so the hooks and onShow still run if its last
    // outside owner lets go during the delay.
    auto self = std::static_pointer_cast<VKTViewComponent>(shared_from_this());
    errorViewDismissItem_ = DispatchQueue::main()->asyncAfter(errorViewDismissDelay,
                                                              [self] { self->dismissErrorView(); });
}

void VKTViewComponent::dismissErrorView() {
    VKTPreconditionIsMainThread();
    auto errorView = errorView_;
    if (!errorView)
        return;
    willDismissErrorView(errorView);
    errorView->removeFromSuperview();
    didDismissErrorView(errorView);
    forEachObserver([](auto& observer) { observer.onShow(); });
    // Cleared last, so the hooks and observers can still reach the view through errorView(); the
    // next error makes a new one.
    errorView_.reset();
}

void VKTViewComponent::registerClass(std::optional<VKTViewComponentClass> componentClass,
                                     const std::string& name) {
    VKTPreconditionIsMainThread();
    if (componentClass)
        componentRegistry()[name] = std::move(*componentClass);
    else
        componentRegistry().erase(name);
}

std::shared_ptr<VKTViewComponent> VKTViewComponent::makeComponent(
    const std::string& name, const std::string& identifier,
    const VKTJSValue::Dictionary& configuration,
    std::shared_ptr<WKWebViewConfiguration> webViewConfiguration) {
    VKTPreconditionIsMainThread();
    auto entry = componentRegistry().find(name);
    if (entry == componentRegistry().end())
        return nullptr;
    const VKTViewComponentClass componentClass = entry->second;
    // The web view configuration counts only if the class has the second factory, which
    // VKTViewComponentClass::of sets when T::make accepts one; otherwise the component is made
    // from the identifier alone.
    std::shared_ptr<VKTViewComponent> component =
        webViewConfiguration && componentClass.makeWithWebViewConfiguration
            ? componentClass.makeWithWebViewConfiguration(identifier,
                                                          std::move(webViewConfiguration))
            : componentClass.make(identifier);
    if (!component)
        return nullptr;
    std::vector<std::shared_ptr<VKTViewComponentObserver>> observers;
    for (const auto& [observerName, factory] : observerRegistry())
        observers.push_back(factory(component));
    // Stored before configure runs, or the observers would miss onConfigure for the first
    // configuration.
    component->observers_ = std::move(observers);
    component->configure(configuration);
    return component;
}

UIStatusBarStyle VKTViewComponent::preferredStatusBarStyle() {
    VKTPreconditionIsMainThread();
    auto skin = VKTSkinManager::shared()->skin();
    const auto* header =
        skin ? skin->container(VKTSkinContainerFormat::Key::mobileHeader) : nullptr;
    // A bright header tint implies a dark header, which needs light status bar text. A brightness
    // of 0.8 gives lightContent; exactly 0.5, or no skin, header or tint, gives the default.
    if (header && header->header.tintColor && brightness(*header->header.tintColor) > 0.5)
        return UIStatusBarStyle::lightContent;
    return UIStatusBarStyle::defaultStyle;
}

void VKTViewComponent::viewDidAppear(bool animated) {
    VKTViewController::viewDidAppear(animated);
    forEachObserver([](auto& observer) { observer.onShow(); });
}

void VKTViewComponent::viewWillDisappear(bool animated) {
    // Sent before the base call clears the flag, so isPresented() is still true in onHide, as it
    // is in onShow.
    forEachObserver([](auto& observer) { observer.onHide(); });
    VKTViewController::viewWillDisappear(animated);
}
