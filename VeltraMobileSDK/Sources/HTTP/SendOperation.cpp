#include "VeltraMobileSDK/Sources/HTTP/SendOperation.h"

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/UTF8.h"
#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"

namespace {

// UTF-8 text of a body, "" when it is none. A body cut at the error copy's bound may end inside
// a character: that part goes, the rest is kept.
std::string bodyText(const Bytes& body, bool mayBeCut) {
    std::string text(body.begin(), body.end());
    if (isValidUTF8(text))
        return text;
    if (mayBeCut) {
        for (std::size_t cut = 1; cut <= 3 && cut < text.size(); ++cut) {
            const std::string kept = text.substr(0, text.size() - cut);
            if (isValidUTF8(kept))
                return kept;
        }
    }
    return {};
}

}  // namespace

VKTAnyCodingValue SendOperationResponse::jsValue() const {
    return VKTAnyCodingValue::Dictionary{{"code", VKTAnyCodingValue(code)},
                                         {"body", VKTAnyCodingValue(body)}};
}

SendOperation::SendOperation(std::string id, std::string uri,
                             std::shared_ptr<VKTHTTPSession> httpSession)
    : id_(std::move(id)), uri_(std::move(uri)), httpSession_(std::move(httpSession)) {}

std::optional<std::string> SendOperation::query() const {
    veltra::MutexLock lock(mutex_);
    return query_;
}

void SendOperation::setQuery(std::optional<std::string> query) {
    veltra::MutexLock lock(mutex_);
    query_ = std::move(query);
}

std::optional<std::string> SendOperation::mimeType() const {
    veltra::MutexLock lock(mutex_);
    return mimeType_;
}

void SendOperation::setMimeType(std::optional<std::string> mimeType) {
    veltra::MutexLock lock(mutex_);
    mimeType_ = std::move(mimeType);
}

std::optional<Result<SendOperationResponse>> SendOperation::result() const {
    veltra::MutexLock lock(mutex_);
    return result_;
}

void SendOperation::finish(Result<SendOperationResponse> result) {
    ErrorPtr error = result.isSuccess() ? nullptr : result.error();
    {
        veltra::MutexLock lock(mutex_);
        result_ = std::move(result);
    }
    finishWithError(std::move(error));
}

void SendOperation::execute() {
    auto self = std::static_pointer_cast<SendOperation>(shared_from_this());
    VKTDocumentStoreCoordinator::defaultCoordinator()->openDocument(
        id_, [self](Result<std::filesystem::path> opened) {
            if (!opened) {
                self->finish(Result<SendOperationResponse>(opened.error()));
                return;
            }
            self->upload(URL::fileURL(opened.value()));
        });
}

void SendOperation::upload(const URL& fileURL) {
    std::shared_ptr<Task> task;
    try {
        auto url = URL::make(uri_);
        if (!url)
            throw URLError(URLError::badURL);
        // A random boundary: a fixed one could occur inside the document.
        auto request = std::make_shared<VKTMultiPartRequest>(
            VKTHTTPRequest::Method::post, *url, VKTMultiPartRequest::randomBoundary(), 60);
        if (auto parameters = query())
            request->append(Bytes(parameters->begin(), parameters->end()), "params", std::nullopt,
                            "application/x-www-form-urlencoded");
        request->append(fileURL, "file", fileURL.lastPathComponent(), mimeType());
        auto self = std::static_pointer_cast<SendOperation>(shared_from_this());
        task = httpSession_->upload<VKTHTTPResponse>(
            request, [self](Result<std::shared_ptr<VKTHTTPResponse>> result) {
                if (!result) {
                    // An error status is the server's answer too: the page gets its code and
                    // body, whatever the status (the session has already signed in again on a
                    // 401 it could answer).
                    const auto* status = dynamic_cast<const VKTHTTPError*>(result.error().get());
                    if (status && status->statusCode().rawValue >= 400) {
                        const Bytes body = status->responseBody().value_or(Bytes{});
                        self->finish(Result<SendOperationResponse>(SendOperationResponse{
                            status->statusCode().rawValue,
                            bodyText(body, body.size() >= VKTHTTPError::maximumResponseBodyCopy)}));
                        return;
                    }
                    self->finish(Result<SendOperationResponse>(result.error()));
                    return;
                }
                const auto& response = result.value();
                const Bytes body = response->body().value_or(Bytes{});
                SendOperationResponse answer{response->statusCode(), bodyText(body, false)};
                self->finish(Result<SendOperationResponse>(std::move(answer)));
            });
    } catch (...) {
        finish(Result<SendOperationResponse>(errorFromException(std::current_exception())));
        return;
    }
    setTask(task);
    VKTAnyHTTPSessionTaskOperation::execute();
}
