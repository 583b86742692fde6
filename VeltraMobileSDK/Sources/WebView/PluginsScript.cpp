/*
 * Carries calls from the page into plug-ins and answers, events and property changes back out. An
 * incoming message is checked, matched against the parsed descriptions and invoked before the
 * handler returns. Outgoing data is turned into JSON on backgroundQueue_ and evaluated on the main
 * queue, where the readiness flag and the current document are also read and changed. Property
 * changes are recorded on propertyQueue_ as well, so that a page which is not ready, or a later
 * one, can catch up. After a navigation, resetPageReadiness has to run before the new page's
 * releasePendingPropertyChanges.
 */
#include "VeltraMobileSDK/Sources/WebView/PluginsScript.h"

#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/WebView/JavaScriptAssembler.h"
#include "VeltraMobileSDK/Sources/WebView/VKTBridgeAccess.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

namespace {

constexpr const char* resolvePrefix = "window.vkt.plugins.__resolvePromise(";
constexpr const char* rejectPrefix = "window.vkt.plugins.__rejectPromise(";
constexpr const char* dispatchEventPrefix = "window.vkt.plugins.__dispatchEvent(";
constexpr const char* updatePropertyPrefix = "window.vkt.plugins.__updateProperty(";
// The two hooks are accepted for a described plug-in even when its export does not list them.
constexpr const char* addListenerSelector = "didAddEventListener:";
constexpr const char* removeListenerSelector = "didRemoveEventListener:";

// The closing semicolon lets several calls be joined into one script, as
// releasePendingPropertyChanges does.
std::string pageCall(const char* prefix, const std::string& json) {
    return prefix + json + ");";
}

}  // namespace

// The web view is held weakly, so the bridge does not keep it alive; evaluate does nothing once it
// is gone.
PluginsScript::PluginsScript(std::weak_ptr<VKTWebView> webView, JavaScriptParser parser)
    : webView_(std::move(webView)),
      parser_(std::move(parser)),
      backgroundQueue_(DispatchQueue::make("com.veltra.PluginsScriptBackgroundQueue")),
      propertyQueue_(DispatchQueue::make("com.veltra.PluginsScriptPropertyQueue")) {}

std::shared_ptr<PluginsScript> PluginsScript::make(const std::shared_ptr<VKTWebView>& webView,
                                                   JavaScriptParser parser) {
    VKTPreconditionIsMainThread();
    // Describing is a separate step after construction because the observers need
    // weak_from_this(), which is still empty inside the constructor.
    auto script = std::make_shared<PluginsScript>(webView, std::move(parser));
    script->describePlugins(webView->plugins());
    return script;
}

PluginsScript::~PluginsScript() {
    VKTLogVerbose(*this, "Deinitializing");
}

void PluginsScript::describePlugins(const std::vector<std::shared_ptr<VKTWebViewPlugin>>& plugins) {
    for (const auto& plugin : plugins) {
        const VKTJSExport* exports = plugin->jsExport();
        if (!exports)
            continue;
        // Of two plug-ins with the same name the later one wins. Both maps are updated together,
        // which is why dispatch can look up the description with at() once it has found the
        // plug-in.
        pluginsByName_.insert_or_assign(exports->name(), plugin);
        pluginASTsByName_.insert_or_assign(exports->name(), parser_.parseClass(*plugin));
        // The observer holds the script weakly: the script owns the plug-ins, so a strong
        // reference in their observers would close an ownership cycle.
        observations_.push_back(plugin->addValueObserver(
            [weakSelf = weak_from_this()](const VKTWebViewPlugin& changed, const std::string& key,
                                          const std::optional<VKTJSValue>& newValue) {
                if (auto self = weakSelf.lock())
                    self->propertyDidChange(changed, key, newValue);
            }));
    }
}

std::shared_ptr<WKUserScript> PluginsScript::userScript() const {
    // Assembled at the first request and reused afterwards. The property ids and initial values in
    // the text are therefore the same for each page, and later changes have to be replayed to a
    // new one.
    if (!userScript_) {
        std::vector<std::shared_ptr<JavaScriptClass>> classes;
        for (const auto& [name, javaScriptClass] : pluginASTsByName_)
            classes.push_back(javaScriptClass);
        std::string source = JavaScriptAssembler::script(classes);
        VKTLogVerbose(*this, [&] { return "Assembled web view plugin JS code:\n" + source; });
        userScript_ =
            WKUserScript::make(std::move(source), WKUserScriptInjectionTime::atDocumentStart, true);
    }
    return userScript_;
}

void PluginsScript::userContentController(const std::shared_ptr<WKUserContentController>&,
                                          const WKScriptMessage& message) {
    auto caller = std::make_shared<const WKFrameInfo>(message.frameInfo());
    // This check comes before the message can name the current document or reach a plug-in.
    if (!VKTBridgeAccess::accepts(message)) {
        rejectRefused(message.body(), caller, "The bridge refused the call of this document.");
        return;
    }
    // After a navigation has cleared document_, an accepted call from the main frame is one of the
    // ways it becomes known again.
    if (caller->isMainFrame() && !caller->document().empty())
        document_ = caller;
    if (auto refusal = dispatch(message.body(), caller)) {
        VKTLogWarning(*this, [&] { return "Dropped plugin call: " + *refusal + "."; });
        rejectRefused(message.body(), caller, "The bridge refused the call: " + *refusal + ".");
    }
}

void PluginsScript::rejectRefused(const PropertyList& body,
                                  const std::shared_ptr<const WKFrameInfo>& caller,
                                  const std::string& why) {
    // The body may have any shape here, even one that dispatch refused, so just the call number is
    // read. A body starting with 7 rejects promise 7; one starting with 0, or with something that
    // is no integer, expects no answer and is left alone.
    const auto* list = body.arrayValue();
    const auto* callNumber = list && !list->empty() ? (*list)[0].integerValue() : nullptr;
    if (!callNumber || *callNumber < 1)
        return;
    VKTJSPromise(*callNumber, weak_from_this(), caller).reject(VKTJSError("Error", why));
}

std::optional<std::string> PluginsScript::dispatch(
    const PropertyList& body, const std::shared_ptr<const WKFrameInfo>& caller) {
    const auto* list = body.arrayValue();
    // Elements after the fourth are ignored.
    if (!list || list->size() < 4)
        return "the message is not a list of call number, plugin, selector and arguments";
    const auto* callNumber = (*list)[0].integerValue();
    const auto* pluginName = (*list)[1].stringValue();
    const auto* selector = (*list)[2].stringValue();
    const auto* arguments = (*list)[3].arrayValue();
    if (!callNumber || !pluginName || !selector || !arguments)
        return "the elements of the message have the wrong types";

    // An unknown plug-in is no fault of the page, which may probe for optional plug-ins: its
    // promise is rejected without a warning.
    auto plugin = pluginsByName_.find(*pluginName);
    if (plugin == pluginsByName_.end()) {
        rejectRefused(body, caller, "No plugin " + *pluginName + " in this web view.");
        // Returning no refusal keeps the caller from logging and from rejecting the same promise a
        // second time.
        return std::nullopt;
    }
    const JavaScriptClass& described = *pluginASTsByName_.at(*pluginName);
    const JavaScriptMethod* method = described.methodWithSelector(*selector);
    // Setters are looked up separately because the parser removed property accessors from the
    // methods.
    const JavaScriptProperty* property = method ? nullptr : described.propertyWithSetter(*selector);
    const bool isListenerHook =
        *selector == addListenerSelector || *selector == removeListenerSelector;
    if (!method && !property && !isListenerHook)
        return "plugin " + *pluginName + " does not export " + *selector;

    // A call number of 1 or more asks for an answer, and the promise takes up one of the
    // selector's parameters: two parameters and call number 7 leave one slot for a value.
    const bool wantsPromise = *callNumber >= 1;
    const std::size_t parameters = VKTJSExport::parameterCount(*selector);
    // This must come before the subtraction below, where an unsigned 0 - 1 would wrap around to a
    // huge slot count.
    if (wantsPromise && parameters == 0)
        return *selector + " has no parameter for the promise of call " +
               std::to_string(*callNumber);
    const std::size_t slots = parameters - (wantsPromise ? 1 : 0);
    // A method has to agree with the page on whether a promise is passed; property setters and
    // listener hooks take none.
    if (method ? method->native().takesPromise != wantsPromise : wantsPromise)
        return *selector + (wantsPromise ? " answers no promise" : " answers through a promise");
    // The setter and hook branches read values.front(), so there must be exactly one slot.
    if (!method && slots != 1)
        return *selector + " does not take one value";

    std::vector<VKTJSValue> values;
    values.reserve(slots);
    // The selector, not the page, decides how many values are passed on. With three slots, one
    // argument becomes that value and two undefined ones, while five arguments are cut to the
    // first three.
    for (std::size_t i = 0; i < arguments->size() && i < slots; ++i)
        values.push_back(VKTJSValue::fromPage((*arguments)[i]));
    values.resize(slots, VKTJSValue::undefined());

    VKTWebViewPlugin& target = *plugin->second;
    VKTLogDebug(*this, [&] {
        return "Invoking plugin method " + target.className() + "#" + *selector + ".";
    });
    if (method) {
        // The promise remembers the calling frame, so its settlement returns to that document even
        // if another one is current by then.
        auto promise = wantsPromise
                           ? std::make_shared<VKTJSPromise>(*callNumber, weak_from_this(), caller)
                           : nullptr;
        method->native().invoke(target, std::move(values), std::move(promise));
    } else if (property) {
        if (!property->native().set)
            return "property " + property->name() + " of " + *pluginName + " is not writable";
        property->native().set(target, values.front());
    } else if (*selector == addListenerSelector) {
        target.didAddEventListener(values.front());
    } else {
        target.didRemoveEventListener(values.front());
    }
    return std::nullopt;
}

void PluginsScript::resolve(const VKTJSPromise& promise, const std::optional<VKTJSValue>& value) {
    // A missing value is sent as null, so the page receives a pair of promise id and value in
    // either case.
    send(resolvePrefix, {promise.id(), value.value_or(VKTJSValue::null())}, promise.caller());
}

void PluginsScript::reject(const VKTJSPromise& promise, const VKTJSError& error) {
    send(rejectPrefix, {promise.id(), error.serialized()}, promise.caller());
}

void PluginsScript::dispatchEvent(const VKTJSEvent& event, const VKTWebViewPlugin& plugin) {
    const VKTJSExport* exports = plugin.jsExport();
    if (!exports)
        return;
    // No target is given, so the event goes to whichever document is current when the script is
    // evaluated, not when the event was raised.
    send(dispatchEventPrefix, {exports->name(), event.serialized()});
}

void PluginsScript::send(std::string prefix, VKTJSValue::Array arguments,
                         std::shared_ptr<const WKFrameInfo> target) {
    // Call 7 resolved with "ok" ends up as the resolve prefix, then [7,"ok"], then the closing
    // bracket. The weak reference lets the script go away while work is queued; the answer is then
    // dropped.
    backgroundQueue_->async([weakSelf = weak_from_this(), prefix = std::move(prefix),
                             arguments = std::move(arguments),
                             target = std::move(target)]() mutable {
        std::string script = std::move(prefix);
        VKTJSValue(std::move(arguments)).writeJSON(script);
        script += ");";
        DispatchQueue::main()->async([weakSelf, script = std::move(script), target] {
            if (auto self = weakSelf.lock())
                self->evaluate(script, target);
        });
    });
}

void PluginsScript::propertyDidChange(const VKTWebViewPlugin& plugin, const std::string& key,
                                      const std::optional<VKTJSValue>& newValue) {
    const VKTJSExport* exports = plugin.jsExport();
    if (!exports)
        return;
    auto described = pluginASTsByName_.find(exports->name());
    if (described == pluginASTsByName_.end())
        return;
    // Changes of keys that are not exported properties end here.
    const JavaScriptProperty* property = described->second->propertyNamed(key);
    if (!property)
        return;
    // The page knows the property by its generated id, not by its name.
    VKTJSValue::Array arguments{property->id(), newValue.value_or(VKTJSValue::null())};
    backgroundQueue_->async([weakSelf = weak_from_this(), id = property->id(),
                             arguments = std::move(arguments)]() mutable {
        std::string json = VKTJSValue(std::move(arguments)).jsonText();
        DispatchQueue::main()->async([weakSelf, id = std::move(id), json = std::move(json)] {
            auto self = weakSelf.lock();
            if (!self)
                return;
            // Readiness is read on the main queue, at the moment of delivery, and handed on as a
            // copy, because the recording block runs on another queue. A change that was under way
            // when the page was reset thus counts as waiting.
            const bool ready = self->webViewReady_;
            if (ready)
                self->evaluate(pageCall(updatePropertyPrefix, json), nullptr);
            // The block holds the shared update record rather than the script, so it can run after
            // the script is gone. Delivered changes are recorded in latest too, since the next
            // document needs them.
            self->propertyQueue_->async([updates = self->propertyUpdates_, id, json, ready] {
                // One entry is kept for each property: values 1, 2 and 3 set before the page asks
                // reach it as a single update to 3.
                updates->latest.insert_or_assign(id, json);
                if (!ready)
                    updates->pending.insert_or_assign(id, json);
            });
        });
    });
}

void PluginsScript::releasePendingPropertyChanges(CompletionHandler<void(std::string)> completion) {
    VKTPreconditionIsMainThread();
    // The synchronous call waits for recordings queued earlier, so changes already seen as not
    // ready are included, and empties the waiting set in the same step. It must not be made from
    // propertyQueue_ itself, which would wait for its own end.
    auto pending = propertyQueue_->sync(
        [updates = propertyUpdates_] { return std::exchange(updates->pending, {}); });
    std::string script;
    // The updates follow the order of the property ids, not the order in which the values changed.
    // With nothing waiting, the completion gets an empty script.
    for (const auto& [id, json] : pending)
        script += pageCall(updatePropertyPrefix, json);
    completion(std::move(script));
    // Set after the page has been handed the older values. Deliveries run on the main queue too,
    // so a change that arrives meanwhile is evaluated after this method and is not overwritten by
    // the script.
    webViewReady_ = true;
}

void PluginsScript::releasePendingPropertyChanges(const WKFrameInfo& frame,
                                                  CompletionHandler<void(std::string)> completion) {
    // The frame must already have been accepted as trusted; the test here is for a main frame with
    // a known document. Otherwise the current document stays as it was.
    if (frame.isMainFrame() && !frame.document().empty())
        document_ = std::make_shared<const WKFrameInfo>(frame);
    releasePendingPropertyChanges(std::move(completion));
}

void PluginsScript::resetPageReadiness() {
    VKTPreconditionIsMainThread();
    webViewReady_ = false;
    document_ = nullptr;
    // Not set back to false: after the first reset, scripts without a known document are no longer
    // evaluated.
    navigated_ = true;
    // If a property was described as 1 and has since become 5, the new page starts with 1 again,
    // so the 5 must wait for it even though the old page already had it. Being queued from the
    // main thread, this copy comes before a later release reads the set.
    propertyQueue_->async([updates = propertyUpdates_] { updates->pending = updates->latest; });
}

void PluginsScript::evaluate(const std::string& script,
                             const std::shared_ptr<const WKFrameInfo>& target) {
    auto webView = webView_.lock();
    if (!webView)
        return;
    // An answer whose document is gone is dropped by the web view; one without a known document
    // goes to the trusted document the main frame shows, and nowhere while it is not known.
    const auto& document = target && !target->document().empty() ? target : document_;
    if (document) {
        webView->evaluateJavaScript(script, *document);
    } else if (!navigated_) {
        // Before the first reset, a script without a known document goes to whatever the web view
        // shows.
        webView->evaluateJavaScript(script);
    }
}
