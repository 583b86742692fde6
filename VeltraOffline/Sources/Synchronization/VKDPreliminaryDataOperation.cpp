/*
 * Fetches the preliminary data over HTTP, hands the outcome to a completion, and asks the user
 * whether to go on with a download of the estimated size. The fetch is built with either its task
 * or a configuration error, and executing it runs the one or reports the other. Its answer is
 * stored before the operation finishes, because the observer reads it from the operation at that
 * point. The alert takes its data from the private storage, not from the fetch, so the data must
 * be stored there before the alert runs.
 */
#include "VeltraOffline/Sources/Synchronization/VKDPreliminaryDataOperation.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/UIKit/UIAlertController.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraOffline/Sources/ClientStore/VKDPrivateDataStorage.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"

std::shared_ptr<VKDPreliminaryDataOperation> VKDPreliminaryDataOperation::make(
    const std::optional<VKDClientStoreNiceConfiguration>& configuration,
    const std::shared_ptr<VKTHTTPSession>& session) {
    auto operation = std::make_shared<VKDPreliminaryDataOperation>();
    const auto serviceURL = configuration ? configuration->serviceURL() : std::nullopt;
    // A missing configuration or service URL still yields an operation: the error is kept and
    // comes out as a normal finish when it executes, so callers handle one failure path.
    if (!serviceURL) {
        operation->configurationError_ =
            std::make_shared<const VKDClientStoreError>(VKDClientStoreError::create(
                "Cannot send request without `VKDClientStoreConfiguration`.",
                VKDClientStoreErrorCode::notConfigured));
        return operation;
    }
    auto request = std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::get,
                                                    serviceURL->appendingPathComponent(path), 60);
    // The operation is given the task whose handler this is, so a strong capture could keep both
    // alive in a cycle. An answer that arrives after the operation is gone is dropped.
    std::weak_ptr<VKDPreliminaryDataOperation> weak = operation;
    operation->setTask(session->send<VKTJSONResponse<VKDPreliminaryData>>(
        std::move(request),
        [weak](Result<std::shared_ptr<VKTJSONResponse<VKDPreliminaryData>>> result) {
            if (auto self = weak.lock())
                self->complete(std::move(result));
        }));
    return operation;
}

void VKDPreliminaryDataOperation::execute() {
    // No task was set in this case, so the base class must not get to run.
    if (configurationError_)
        return finish({configurationError_});
    VKTHTTPSessionTaskOperation::execute();
}

void VKDPreliminaryDataOperation::complete(
    Result<std::shared_ptr<VKTJSONResponse<VKDPreliminaryData>>> result) {
    if (!result)
        return finish({result.error()});
    // The request can succeed and its body still fail to decode, which is a separate error.
    const auto& body = result.value()->jsonBody();
    if (!body)
        return finish({body.error()});
    {
        // The scope releases the lock before finish(), since an observer told of the finish calls
        // response(), which takes the same lock.
        veltra::MutexLock lock(mutex_);
        response_ = body.value();
    }
    finish();
}

std::optional<VKDPreliminaryData> VKDPreliminaryDataOperation::response() const {
    veltra::MutexLock lock(mutex_);
    return response_;
}

void VKDPreliminaryDataObserver::operationDidStart(const std::shared_ptr<VKTOperation>& operation) {
    if (!std::dynamic_pointer_cast<VKDPreliminaryDataOperation>(operation)) {
        VKTLogError("VKDPreliminaryDataObserver",
                    "Not supported operation added. Only VKDPreliminarySyncDataOperation is "
                    "supported.");
        VKTPreconditionFailure("Not supported operation added.");
    }
}

void VKDPreliminaryDataObserver::operationDidFinish(const std::shared_ptr<VKTOperation>& operation,
                                                    const std::vector<ErrorPtr>& errors) {
    auto preliminary = std::dynamic_pointer_cast<VKDPreliminaryDataOperation>(operation);
    // Without a completion, or once it has been used, a finish is ignored.
    if (!preliminary || !completion_)
        return;
    // Emptying the member before the call means the completion runs at most once, even if a finish
    // is reported again.
    auto completion = std::exchange(completion_, nullptr);
    // Only the first error is passed on. After a failed fetch the response is nothing, as it is
    // stored only on success.
    completion(preliminary->response(), errors.empty() ? nullptr : errors.front());
}

VKDEstimatedSyncSizeAlertOperation::VKDEstimatedSyncSizeAlertOperation(
    std::shared_ptr<UIViewController> context, std::function<void(bool)> completion,
    std::shared_ptr<VKDPrivateDataStorage> privateDataStorage)
    : context_(std::move(context)),
      completion_(std::move(completion)),
      privateDataStorage_(std::move(privateDataStorage)) {}

void VKDEstimatedSyncSizeAlertOperation::execute() {
    // The strong reference keeps the operation alive until the main queue, where the alert has to
    // be presented, runs the block.
    auto self = std::static_pointer_cast<VKDEstimatedSyncSizeAlertOperation>(shared_from_this());
    DispatchQueue::main()->async([self] {
        // Moved out of the operation, so the button handlers hold the completion themselves and do
        // not need the operation to outlive the alert.
        auto completion = std::move(self->completion_);
        auto answer = [completion](bool value) {
            if (completion)
                completion(value);
        };
        const auto data = self->privateDataStorage_->preliminaryData();
        const auto size = data ? data->estimatedSizeText() : std::nullopt;
        // With no data, estimation switched off, no readable size or no controller to present on,
        // there is nothing to ask: the answer is yes and no alert appears.
        if (!data || !data->isEstimationEnabled || !size || !self->context_) {
            answer(true);
            return self->finish();
        }
        auto alert = UIAlertController::make(
            std::nullopt,
            VKTLocalizedFormat("The application needs to download additional resources. The "
                               "estimated size of the download is %@. Do you want to proceed?",
                               {*size}),
            UIAlertController::Style::alert);
        alert->addAction(UIAlertAction::make(VKTLocalizedString("Continue"),
                                             UIAlertAction::Style::defaultStyle,
                                             [answer](auto&) { answer(true); }));
        alert->addAction(UIAlertAction::make(VKTLocalizedString("Cancel"),
                                             UIAlertAction::Style::cancel,
                                             [answer](auto&) { answer(false); }));
        self->context_->present(alert, true);
        // The operation finishes without waiting for a button. The user's choice arrives later
        // through the completion, so work that depends on it must start from there and not from
        // this finish.
        self->finish();
    });
}
