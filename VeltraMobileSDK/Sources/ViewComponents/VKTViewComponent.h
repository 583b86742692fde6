#pragma once
// View components: the native screens of the web portal. A component has an identifier (the
// window name when a page opened it), can be made by a registered name, is configured with the
// page's dictionary, keeps the components it opened weakly, calls its listeners when it
// dispatches a named event, tells its observers about its life, and covers its content with an
// error view when the content cannot be shown. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/PropertyList.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTViewController.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValue.h"

class VKTErrorView;
class VKTViewComponent;
class WKWebViewConfiguration;

class VKTViewComponentEvent {
  public:
    VKTViewComponentEvent(std::string name, std::optional<VKTJSValue> data)
        : name_(std::move(name)), data_(std::move(data)) {}
    virtual ~VKTViewComponentEvent() = default;

    const std::string& name() const { return name_; }
    const std::optional<VKTJSValue>& data() const { return data_; }

  private:
    std::string name_;
    std::optional<VKTJSValue> data_;
};

class VKTViewComponentEventListener {
  public:
    virtual ~VKTViewComponentEventListener() = default;
    virtual std::string identifier() const = 0;
    virtual void invoke(const std::optional<VKTJSValue>& payload) = 0;
};

class VKTBlockComponentEventListener : public VKTViewComponentEventListener {
  public:
    using Handler = std::function<void(const std::optional<VKTJSValue>&)>;

    VKTBlockComponentEventListener(std::string identifier, Handler handler)
        : identifier_(std::move(identifier)), handler_(std::move(handler)) {}

    std::string identifier() const override { return identifier_; }
    void invoke(const std::optional<VKTJSValue>& payload) override {
        if (handler_)
            handler_(payload);
    }

  private:
    std::string identifier_;
    Handler handler_;
};

// Watches one component (held weakly) through its life-cycle hooks; the hooks are empty here.
class VKTViewComponentObserver {
  public:
    explicit VKTViewComponentObserver(std::weak_ptr<VKTViewComponent> component)
        : observedComponent_(std::move(component)) {}
    virtual ~VKTViewComponentObserver() = default;

    std::shared_ptr<VKTViewComponent> observedComponent() const {
        return observedComponent_.lock();
    }

    virtual void onConfigure(const VKTJSValue::Dictionary& configuration) { (void)configuration; }
    virtual void onMove(const std::shared_ptr<VKTViewComponent>& parent) { (void)parent; }
    virtual void onShow() {}
    virtual void onHide() {}
    virtual void onContentChange() {}
    virtual void onError() {}

    using Factory =
        std::function<std::shared_ptr<VKTViewComponentObserver>(std::weak_ptr<VKTViewComponent>)>;
    // Main thread. A factory sets or replaces the observer class of that name; null removes it.
    static void registerClass(Factory factory, const std::string& name);
    template <class T>
    static void registerClass(const std::string& name) {
        registerClass(
            [](std::weak_ptr<VKTViewComponent> component) {
                return std::make_shared<T>(std::move(component));
            },
            name);
    }

  private:
    std::weak_ptr<VKTViewComponent> observedComponent_;
};

// How the registry makes a component class: from an identifier, and for web-view components also
// with the configuration of the web view that a page window must use.
struct VKTViewComponentClass {
    std::function<std::shared_ptr<VKTViewComponent>(const std::string& identifier)> make;
    std::function<std::shared_ptr<VKTViewComponent>(
        const std::string& identifier, std::shared_ptr<WKWebViewConfiguration> configuration)>
        makeWithWebViewConfiguration;

    template <class T>
    static VKTViewComponentClass of() {
        VKTViewComponentClass result;
        result.make = [](const std::string& identifier) { return T::make(identifier); };
        if constexpr (requires(std::shared_ptr<WKWebViewConfiguration> configuration) {
                          T::make(std::string(), configuration);
                      }) {
            result.makeWithWebViewConfiguration =
                [](const std::string& identifier,
                   std::shared_ptr<WKWebViewConfiguration> configuration) {
                    return T::make(identifier, std::move(configuration));
                };
        }
        return result;
    }
};

class VKTViewComponent : public VKTViewController {
  public:
    static constexpr std::string_view vktTypeName = "VKTViewComponent";

    // Main thread only.
    explicit VKTViewComponent(std::string identifier);
    // Decoding from a keyed archive: a missing or non-text "identifier" gives the empty one.
    explicit VKTViewComponent(const PropertyList::Dictionary& archive);
    ~VKTViewComponent() override;
    static std::shared_ptr<VKTViewComponent> make(const std::string& identifier) {
        return std::make_shared<VKTViewComponent>(identifier);
    }
    static std::shared_ptr<VKTViewComponent> decode(const PropertyList::Dictionary& archive) {
        return std::make_shared<VKTViewComponent>(archive);
    }
    // Writes the identifier under "identifier"; subclasses call this first.
    virtual void encode(PropertyList::Dictionary& archive) const;

    const std::string& identifier() const { return identifier_; }
    const std::shared_ptr<VKTOperationQueue>& operationQueue() const { return operationQueue_; }
    const std::shared_ptr<VKTErrorView>& errorView() const { return errorView_; }
    void setErrorView(std::shared_ptr<VKTErrorView> view) { errorView_ = std::move(view); }
    const std::vector<std::shared_ptr<VKTViewComponentObserver>>& observers() const {
        return observers_;
    }
    // The live components opened from this one, in no defined order.
    std::vector<std::shared_ptr<VKTViewComponent>> childComponents() const;
    // Keeps the child weakly under its identifier, replacing an earlier child of that name.
    void addChildComponent(const std::shared_ptr<VKTViewComponent>& child);

    // Logs and tells every observer; subclasses call this first.
    virtual void configure(const VKTJSValue::Dictionary& configuration);

    // Appended to the listeners of the event, duplicates allowed.
    void addListener(std::shared_ptr<VKTViewComponentEventListener> listener,
                     const std::string& eventName);
    // Removes the first listener of the event with that identifier.
    void removeListener(const std::string& identifier, const std::string& eventName);
    std::size_t listenerCount(const std::string& eventName) const {
        auto list = eventListeners_.find(eventName);
        return list == eventListeners_.end() ? 0 : list->second.size();
    }
    // Calls the listeners of the event's name, as they were when the dispatch began.
    void dispatch(const VKTViewComponentEvent& event);

    // Shows the error view (made when there is none) and cancels a pending dismissal.
    void presentErrorView(const ErrorPtr& error);
    // Dismisses the error view 250 milliseconds from now.
    void scheduleErrorViewDismiss();
    // Dismisses the error view now; nothing without one.
    void dismissErrorView();

    // Main thread. A class sets or replaces the entry of that name; std::nullopt removes it.
    static void registerClass(std::optional<VKTViewComponentClass> componentClass,
                              const std::string& name);
    template <class T>
    static void registerClass(const std::string& name) {
        registerClass(VKTViewComponentClass::of<T>(), name);
    }
    // Main thread. Nothing when the name is not registered. The new component has one observer of
    // each registered observer class and is configured before it is returned.
    static std::shared_ptr<VKTViewComponent> makeComponent(
        const std::string& name, const std::string& identifier,
        const VKTJSValue::Dictionary& configuration,
        std::shared_ptr<WKWebViewConfiguration> webViewConfiguration = nullptr);

    UIStatusBarStyle preferredStatusBarStyle() override;
    // The unqualified class name followed by "<identifier>".
    std::string description() const;

  protected:
    // Hooks of the error view's presentation; empty here.
    virtual void willPresentErrorView(const std::shared_ptr<VKTErrorView>& errorView,
                                      const ErrorPtr& error) {
        (void)errorView, (void)error;
    }
    virtual void didPresentErrorView(const std::shared_ptr<VKTErrorView>& errorView,
                                     const ErrorPtr& error) {
        (void)errorView, (void)error;
    }
    virtual void willDismissErrorView(const std::shared_ptr<VKTErrorView>& errorView) {
        (void)errorView;
    }
    virtual void didDismissErrorView(const std::shared_ptr<VKTErrorView>& errorView) {
        (void)errorView;
    }

    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    template <class F>
    void forEachObserver(F&& call) {
        for (const auto& observer : std::vector(observers_))
            call(*observer);
    }

  private:
    std::string identifier_;
    std::shared_ptr<VKTOperationQueue> operationQueue_;
    std::shared_ptr<VKTErrorView> errorView_;
    std::shared_ptr<DispatchWorkItem> errorViewDismissItem_;
    std::map<std::string, std::weak_ptr<VKTViewComponent>> childComponents_;
    std::map<std::string, std::vector<std::shared_ptr<VKTViewComponentEventListener>>>
        eventListeners_;
    std::vector<std::shared_ptr<VKTViewComponentObserver>> observers_;
};
