#include "VeltraMobileClient/VeltraMobileClient/Location/RecorderWebViewPlugin.h"

#include <boost/json.hpp>

#include <fstream>
#include <sstream>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Dispatch.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/RecorderRegistry.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ClientBundle.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSEvent.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSPromise.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValueJSON.h"

namespace VeltraMobileClient {

namespace {

using ErrorType = RecorderError::ErrorType;

VKTJSError pageError(const RecorderError& error) {
    return VKTJSError(error.name(), error.message());
}

VKTJSError internalError() {
    return pageError(RecorderError(ErrorType::internal));
}

std::optional<VKTJSValue> recorderDescription(const Recorder& recorder) {
    const auto info = recorder.recorderInfo();
    if (!info)
        return std::nullopt;
    return VKTJSValueFromJSON(*info);
}

std::string identifierText(const VKTJSValue& identifier) {
    if (!identifier.isString()) {
        throw RecorderError(ErrorType::illegalArgument,
                            "Expected identifier parameter of string type.");
    }
    return identifier.stringValue();
}

}  // namespace

RecorderWebViewPlugin::RecorderWebViewPlugin(std::shared_ptr<VKTWebViewPluginContext> context)
    : VKTWebViewPlugin(std::move(context)), recorderRegistry_(RecorderRegistry::shared()) {}

const VKTJSExport& RecorderWebViewPlugin::exportTable() {
    using P = RecorderWebViewPlugin;
    static const VKTJSExport table = VKTJSExport::of<P>("locationrecorder")
                                         .protocol("LocationRecorderWebViewPluginExport")
                                         .method<&P::create>("create:::promise:")
                                         .method<&P::get>("get:promise:")
                                         .method<&P::getAll>("getAllWithPromise:")
                                         .method<&P::setAttributes>("setAttributes::promise:")
                                         .method<&P::start>("start:promise:")
                                         .method<&P::pause>("pause:promise:")
                                         .method<&P::resume>("resume:promise:")
                                         .method<&P::stop>("stop:promise:")
                                         .method<&P::remove>("remove:promise:");
    return table;
}

std::vector<VKTWebViewPluginScript> RecorderWebViewPlugin::customScripts() const {
    const auto bundle = clientBundle();
    if (!bundle)
        return {};
    const auto path = bundle->pathForResource("RecorderLegacyAPI", "js");
    if (!path)
        return {};
    std::ifstream file(*path, std::ios::binary);
    std::ostringstream text;
    if (!file || !(text << file.rdbuf()))
        return {};
    return {VKTWebViewPluginScript::withSource(text.str())};
}

std::shared_ptr<Recorder> RecorderWebViewPlugin::findRecorder(const VKTJSValue& identifier) const {
    const auto id = identifierText(identifier);
    std::shared_ptr<Recorder> found;
    recorderRegistry_->syncQueue()->sync([&] { found = recorderRegistry_->recorder(id); });
    if (!found)
        throw RecorderError(ErrorType::illegalOperation, "Non-existent recorder identifier.");
    return found;
}

void RecorderWebViewPlugin::create(const VKTJSValue& identifier, const VKTJSValue& configuration,
                                   const VKTJSValue& attributes,
                                   std::shared_ptr<VKTJSPromise> promise) {
    try {
        const auto id = identifierText(identifier);
        std::optional<Recorder::Config> config;
        if (!configuration.isUndefined() && !configuration.isNull()) {
            if (configuration.isDictionary())
                config = Recorder::Config::fromJSON(VKTJSValueToJSON(configuration));
            if (!config)
                throw RecorderError(ErrorType::illegalArgument, "Invalid configuration parameter.");
        }
        std::optional<std::string> attributesText;
        if (!attributes.isUndefined() && !attributes.isNull()) {
            if (!attributes.isString())
                throw RecorderError(ErrorType::illegalArgument, "Invalid attributes parameter.");
            attributesText = attributes.stringValue();
        }
        std::shared_ptr<Recorder> recorder;
        std::optional<RecorderError> failure;
        recorderRegistry_->syncQueue()->sync([&] {
            try {
                recorder = recorderRegistry_->createRecorder(id, config);
            } catch (const RecorderError& error) {
                failure = error;
            }
        });
        if (failure)
            throw *failure;
        if (attributesText)
            recorder->setAttributes(attributesText);
        recorder->listeners()->add(std::dynamic_pointer_cast<RecorderWebViewPlugin>(
            std::static_pointer_cast<VKTWebViewPlugin>(shared_from_this())));
        if (const auto value = recorderDescription(*recorder)) {
            promise->resolve(*value);
        } else {
            promise->reject(internalError());
        }
    } catch (const RecorderError& error) {
        promise->reject(pageError(error));
    } catch (const std::exception&) {
        promise->reject(internalError());
    }
}

void RecorderWebViewPlugin::get(const VKTJSValue& identifier,
                                std::shared_ptr<VKTJSPromise> promise) {
    try {
        if (const auto value = recorderDescription(*findRecorder(identifier))) {
            promise->resolve(*value);
        } else {
            promise->reject(internalError());
        }
    } catch (const RecorderError& error) {
        promise->reject(pageError(error));
    }
}

void RecorderWebViewPlugin::getAll(std::shared_ptr<VKTJSPromise> promise) {
    VKTJSValue::Dictionary all;
    recorderRegistry_->syncQueue()->sync([&] {
        recorderRegistry_->allRecorders([&](const std::vector<std::shared_ptr<Recorder>>& list) {
            for (const auto& recorder : list)
                all[recorder->id()] = recorderDescription(*recorder).value_or(VKTJSValue::null());
        });
    });
    promise->resolve(VKTJSValue(std::move(all)));
}

void RecorderWebViewPlugin::setAttributes(const VKTJSValue& identifier,
                                          const VKTJSValue& attributes,
                                          std::shared_ptr<VKTJSPromise> promise) {
    try {
        if (!attributes.isString())
            throw RecorderError(ErrorType::illegalArgument, "Invalid attributes parameter.");
        findRecorder(identifier)->setAttributes(attributes.stringValue());
        promise->resolve();
    } catch (const RecorderError& error) {
        promise->reject(pageError(error));
    }
}

void RecorderWebViewPlugin::start(const VKTJSValue& identifier,
                                  std::shared_ptr<VKTJSPromise> promise) {
    perform(Recorder::Action::start, identifier, promise);
}

void RecorderWebViewPlugin::pause(const VKTJSValue& identifier,
                                  std::shared_ptr<VKTJSPromise> promise) {
    perform(Recorder::Action::pause, identifier, promise);
}

void RecorderWebViewPlugin::resume(const VKTJSValue& identifier,
                                   std::shared_ptr<VKTJSPromise> promise) {
    perform(Recorder::Action::resume, identifier, promise);
}

void RecorderWebViewPlugin::stop(const VKTJSValue& identifier,
                                 std::shared_ptr<VKTJSPromise> promise) {
    perform(Recorder::Action::stop, identifier, promise);
}

void RecorderWebViewPlugin::remove(const VKTJSValue& identifier,
                                   std::shared_ptr<VKTJSPromise> promise) {
    perform(Recorder::Action::remove, identifier, promise);
}

void RecorderWebViewPlugin::perform(Recorder::Action action, const VKTJSValue& identifier,
                                    const std::shared_ptr<VKTJSPromise>& promise) {
    std::shared_ptr<Recorder> recorder;
    try {
        recorder = findRecorder(identifier);
    } catch (const RecorderError& error) {
        promise->reject(pageError(error));
        return;
    }
    recorder->perform(
        action, std::nullopt, [promise] { promise->resolve(); },
        [promise](const RecorderError& error) { promise->reject(pageError(error)); });
}

void RecorderWebViewPlugin::recorderDidChangeState(Recorder& recorder, RecorderState state,
                                                   const std::optional<RecorderError>& reason) {
    VKTJSValue::Dictionary detail{{"identifier", VKTJSValue(recorder.id())},
                                  {"status", VKTJSValue(pageStatus(state))}};
    if (reason) {
        detail["error"] = VKTJSValue(VKTJSValue::Dictionary{
            {"name", VKTJSValue(reason->name())}, {"message", VKTJSValue(reason->message())}});
    }
    std::weak_ptr<VKTWebViewPlugin> weakSelf = weak_from_this();
    DispatchQueue::main()->async([weakSelf, detail = std::move(detail)] {
        if (auto self = weakSelf.lock())
            self->dispatchEvent(VKTJSCustomEvent(statusChangedEvent, VKTJSValue(detail)));
    });
}

}  // namespace VeltraMobileClient
