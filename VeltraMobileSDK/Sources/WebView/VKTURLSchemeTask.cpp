/*
 * Routes every answer to the wrapped platform task through one private helper, which runs the
 * answer as a callable and catches the platform's refusal. The arguments are moved on, so a
 * refused answer is lost and not retried.
 */
#include "VeltraMobileSDK/Sources/WebView/VKTURLSchemeTask.h"

#include "Platform/OSLog/OSLog.h"

// Only WKURLSchemeTaskException is caught; any other exception still reaches the caller. The
// caller gets no sign of a refusal, so code after a didFinish() call runs either way.
template <class Answer>
void VKTURLSchemeTask::guarded(Answer&& answer) {
    try {
        answer();
    } catch (const WKURLSchemeTaskException& exception) {
        NSLog(exception.reason());
    }
}

void VKTURLSchemeTask::didPerformRedirection(URLResponsePtr response, URLRequest newRequest) {
    guarded([&] {
        underlyingTask_->didPerformRedirection(std::move(response), std::move(newRequest));
    });
}

void VKTURLSchemeTask::willPerformRedirection(URLResponsePtr response, URLRequest proposedRequest,
                                              WKURLSchemeTask::RedirectDecision decision) {
    guarded([&] {
        underlyingTask_->willPerformRedirection(std::move(response), std::move(proposedRequest),
                                                std::move(decision));
    });
}

void VKTURLSchemeTask::didReceiveResponse(URLResponsePtr response) {
    guarded([&] { underlyingTask_->didReceiveResponse(std::move(response)); });
}

void VKTURLSchemeTask::didReceiveData(Bytes data) {
    guarded([&] { underlyingTask_->didReceiveData(std::move(data)); });
}

void VKTURLSchemeTask::didFinish() {
    guarded([&] { underlyingTask_->didFinish(); });
}

void VKTURLSchemeTask::didFailWithError(ErrorPtr error) {
    guarded([&] { underlyingTask_->didFailWithError(std::move(error)); });
}
