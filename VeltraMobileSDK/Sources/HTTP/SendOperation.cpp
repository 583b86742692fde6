#include "VeltraMobileSDK/Sources/HTTP/SendOperation.h"

#include "Platform/Foundation/UTF8.h"
#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTDocumentOpening.h"

VKTAnyCodingValue SendOperationResponse::jsValue() const {
    return VKTAnyCodingValue::Dictionary{{"code", VKTAnyCodingValue(code)},
                                         {"body", VKTAnyCodingValue(body)}};
}

SendOperation::SendOperation(std::string id, std::string uri,
                             std::shared_ptr<VKTHTTPSession> httpSession)
    : id_(std::move(id)), uri_(std::move(uri)), httpSession_(std::move(httpSession)) {}

std::optional<std::string> SendOperation::query() const {
    std::lock_guard lock(mutex_);
    return query_;
}

void SendOperation::setQuery(std::optional<std::string> query) {
    std::lock_guard lock(mutex_);
    query_ = std::move(query);
}

std::optional<std::string> SendOperation::mimeType() const {
    std::lock_guard lock(mutex_);
    return mimeType_;
}

void SendOperation::setMimeType(std::optional<std::string> mimeType) {
    std::lock_guard lock(mutex_);
    mimeType_ = std::move(mimeType);
}

std::optional<Result<SendOperationResponse>> SendOperation::result() const {
    std::lock_guard lock(mutex_);
    return result_;
}

void SendOperation::finish(Result<SendOperationResponse> result) {
    ErrorPtr error = result.isSuccess() ? nullptr : result.error();
    {
        std::lock_guard lock(mutex_);
        result_ = std::move(result);
    }
    finishWithError(std::move(error));
}

void SendOperation::execute() {
    auto opener = VKTDocumentOpening::defaultOpener();
    if (!opener) {
        finish(Result<SendOperationResponse>(
            makeError(VKTDocumentOpening::documentStoreErrorDomain,
                      static_cast<std::int64_t>(VKTDocumentOpening::ErrorCode::internal),
                      "No document store is available.")));
        return;
    }
    auto self = std::static_pointer_cast<SendOperation>(shared_from_this());
    opener->openDocument(id_, [self](Result<URL> opened) {
        if (!opened) {
            self->finish(Result<SendOperationResponse>(opened.error()));
            return;
        }
        self->upload(opened.value());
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
                    self->finish(Result<SendOperationResponse>(result.error()));
                    return;
                }
                const auto& response = result.value();
                const Bytes body = response->body().value_or(Bytes{});
                std::string text(body.begin(), body.end());
                SendOperationResponse answer{response->statusCode(),
                                             isValidUTF8(text) ? std::move(text) : std::string()};
                self->finish(Result<SendOperationResponse>(std::move(answer)));
            });
    } catch (...) {
        finish(Result<SendOperationResponse>(errorFromException(std::current_exception())));
        return;
    }
    setTask(task);
    VKTAnyHTTPSessionTaskOperation::execute();
}
