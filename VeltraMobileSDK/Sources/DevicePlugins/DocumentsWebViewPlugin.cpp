#include "VeltraMobileSDK/Sources/DevicePlugins/DocumentsWebViewPlugin.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationObservers.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentHandle.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTPickOperation.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTShareOperation.h"
#include "VeltraMobileSDK/Sources/HTTP/SendOperation.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSError.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"

namespace {

void rejectWith(const VKTJSPromise& promise, const ErrorPtr& error) {
    promise.reject(*VKTJSError::from(error));
}

void rejectWithoutParent(const VKTJSPromise& promise) {
    rejectWith(promise, std::make_shared<const CocoaError>(
                            CocoaError::coderReadCorrupt,
                            VKTLocalizedString("Parent view controller is nil.")));
}

// An operation that ended without a value: no outcome is a cancellation, else its failure.
template <class T>
void rejectOutcome(const VKTJSPromise& promise, const std::optional<Result<T>>& outcome) {
    if (!outcome)
        promise.reject(*VKTJSCancelledError::cancelled());
    else
        rejectWith(promise, outcome->error());
}

ErrorPtr caught(std::exception_ptr thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const CocoaError& error) {
        return std::make_shared<const CocoaError>(error);
    } catch (const URLError& error) {
        return std::make_shared<const URLError>(error);
    } catch (const Error& error) {
        return std::make_shared<const Error>(error);
    } catch (const std::exception& other) {
        return makeError("NSCocoaErrorDomain", CocoaError::coderInvalidValue, other.what());
    }
}

}  // namespace

const VKTJSExport& DocumentsWebViewPlugin::exportTable() {
    static const VKTJSExport table =
        VKTJSExport::of<DocumentsWebViewPlugin>(pageName)
            .protocol("DocumentsWebViewPluginExport")
            .method<&DocumentsWebViewPlugin::pick>("pick:promise:")
            .method<&DocumentsWebViewPlugin::pickMultiple>("pickMultiple:promise:")
            .method<&DocumentsWebViewPlugin::send>("send::::promise:")
            .method<&DocumentsWebViewPlugin::share>("share::promise:")
            .method<&DocumentsWebViewPlugin::preview>("preview::promise:");
    return table;
}

DocumentsWebViewPlugin::~DocumentsWebViewPlugin() {
    operationQueue()->cancelAllOperations();
}

void DocumentsWebViewPlugin::pick(const VKTJSValue& options,
                                  std::shared_ptr<VKTJSPromise> promise) {
    startPick(options, false, std::move(promise));
}

void DocumentsWebViewPlugin::pickMultiple(const VKTJSValue& options,
                                          std::shared_ptr<VKTJSPromise> promise) {
    startPick(options, true, std::move(promise));
}

void DocumentsWebViewPlugin::startPick(const VKTJSValue& options, bool multi,
                                       std::shared_ptr<VKTJSPromise> promise) {
    const auto parent = context()->parentViewController();
    if (!parent) {
        rejectWithoutParent(*promise);
        return;
    }
    const PickOptions pickOptions =
        options.isDictionary() ? PickOptions(options.dictionaryValue()) : PickOptions();
    auto operation = std::make_shared<VKTPickOperation>(
        pickOptions, parent, VKTPickOperation::PresentationMode::defaultMode, multi);
    operation->addObserver(VKTAsyncBlockObserver<VKTPickOperation>::withFinishHandler(
        [promise = std::move(promise), multi](const std::shared_ptr<VKTPickOperation>& pick,
                                              const auto&) {
            const auto outcome = pick->result();
            if (!outcome || !outcome->isSuccess()) {
                rejectOutcome(*promise, outcome);
                return;
            }
            const auto& handles = outcome->value();
            if (multi) {
                promise->resolve(VKTDocumentHandle::jsValue(handles));
            } else if (handles.empty()) {
                // Nothing was stored: the page hears of it as a cancellation.
                rejectOutcome(*promise, std::optional<Result<void>>());
            } else {
                promise->resolve(handles.front().jsValue());
            }
        }));
    operationQueue()->addOperation(std::move(operation));
}

void DocumentsWebViewPlugin::send(const VKTJSValue& document, const VKTJSValue& uri,
                                  const VKTJSValue& mimeType, const VKTJSValue& query,
                                  std::shared_ptr<VKTJSPromise> promise) {
    auto self = std::static_pointer_cast<DocumentsWebViewPlugin>(shared_from_this());
    DispatchQueue::global()->async([self, document, uri, mimeType, query,
                                    promise = std::move(promise)]() mutable {
        std::optional<VKTDocumentHandle> handle;
        try {
            handle = VKTDocumentHandle::fromJSValue(document);
        } catch (...) {
            auto error = caught(std::current_exception());
            DispatchQueue::main()->async([promise, error] { rejectWith(*promise, error); });
            return;
        }
        auto operation = std::make_shared<SendOperation>(handle->id, uri.stringValue(),
                                                         VKTWebViewProxy::shared()->httpSession());
        operation->setMimeType(mimeType.isString() ? std::optional(mimeType.stringValue())
                                                   : std::nullopt);
        operation->setQuery(query.isString() ? std::optional(query.stringValue()) : std::nullopt);
        operation->addObserver(VKTAsyncBlockObserver<SendOperation>::withFinishHandler(
            [promise](const std::shared_ptr<SendOperation>& sent, const auto&) {
                const auto outcome = sent->result();
                if (outcome && outcome->isSuccess()) {
                    const auto& response = outcome->value();
                    promise->resolve(
                        VKTJSValue::Dictionary{{"code", response.code}, {"body", response.body}});
                    return;
                }
                rejectOutcome(*promise, outcome);
            }));
        self->operationQueue()->addOperation(std::move(operation));
    });
}

void DocumentsWebViewPlugin::share(const VKTJSValue& location, const VKTJSValue& mimeType,
                                   std::shared_ptr<VKTJSPromise> promise) {
    startShare(location, mimeType, false, std::move(promise));
}

void DocumentsWebViewPlugin::preview(const VKTJSValue& location, const VKTJSValue& mimeType,
                                     std::shared_ptr<VKTJSPromise> promise) {
    startShare(location, mimeType, true, std::move(promise));
}

void DocumentsWebViewPlugin::startShare(const VKTJSValue& location, const VKTJSValue& mimeType,
                                        bool preview, std::shared_ptr<VKTJSPromise> promise) {
    const auto parent = context()->parentViewController();
    if (!parent) {
        rejectWithoutParent(*promise);
        return;
    }
    std::optional<VKTDocumentLocation> read;
    try {
        read = VKTDocumentLocation::fromJSValue(location);
    } catch (...) {
        rejectWith(*promise, caught(std::current_exception()));
        return;
    }
    auto operation = std::make_shared<VKTShareOperation>(std::move(*read), parent);
    if (preview)
        operation->setMode(VKTShareOperation::Mode::preview);
    operation->setMimeType(mimeType.isString() ? std::optional(mimeType.stringValue())
                                               : std::nullopt);
    operation->addObserver(VKTAsyncBlockObserver<VKTShareOperation>::withFinishHandler(
        [promise = std::move(promise)](const std::shared_ptr<VKTShareOperation>& shared,
                                       const auto&) { promise->settle(shared->result()); }));
    operationQueue()->addOperation(std::move(operation));
}
