#include "VeltraMobileClient/VeltraMobileClient/Theme/Fonts/FontsDownloadOperation.h"

#include <limits>

#include "Platform/URLLoading/URLRequest.h"
#include "Platform/URLLoading/URLResponse.h"
#include "Platform/URLLoading/URLSession.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTURLAdditions.h"

namespace {

std::string joinedIds(const std::vector<VKAFontDefinition>& fonts) {
    std::string ids;
    for (const auto& font : fonts)
        ids += (ids.empty() ? "" : ",") + font.id;
    return ids;
}

}  // namespace

std::int64_t FontsDownloadOperation::totalSize(const std::vector<VKAFontDefinition>& fonts) {
    std::int64_t total = 0;
    for (const auto& font : fonts) {
        const std::int64_t size = std::max<std::int64_t>(font.size, 0);
        total = size > std::numeric_limits<std::int64_t>::max() - total
                    ? std::numeric_limits<std::int64_t>::max()
                    : total + size;
    }
    return total;
}

namespace {

class FontsDownloadError : public Error {
  public:
    FontsDownloadError() : Error("FontsDownloadError", 0) {}
};

}  // namespace

FontsDownloadOperation::FontsDownloadOperation(const std::vector<VKAFontDefinition>& fonts,
                                               const URL& url)
    : requestURL_(appendingQueryItems(url, {{"ids", joinedIds(fonts)}})),
      estimatedDataSize_(totalSize(fonts)) {}

std::optional<std::vector<DownloadResult>> FontsDownloadOperation::result() const {
    std::lock_guard lock(mutex_);
    return result_;
}

void FontsDownloadOperation::execute() {
    URLRequest request(requestURL_, URLRequest::CachePolicy::useProtocolCachePolicy,
                       timeoutSeconds);
    const std::weak_ptr<FontsDownloadOperation> weak =
        std::static_pointer_cast<FontsDownloadOperation>(self());
    auto task = URLSession::shared()->dataTask(
        request, [weak](std::optional<Bytes> data, URLResponsePtr response, ErrorPtr error) {
            auto self = weak.lock();
            if (!self)
                return;
            const std::string body = data ? std::string(data->begin(), data->end()) : std::string();
            if (self->progressHandler_ && self->estimatedDataSize_ > 0)
                self->progressHandler_(static_cast<float>(body.size()) /
                                       static_cast<float>(self->estimatedDataSize_));
            const auto* http = dynamic_cast<const HTTPURLResponse*>(response.get());
            if (error || !http || http->statusCode() != 200)
                return self->complete(std::nullopt);
            const auto boundary =
                MultipartResponseParser::boundary(http->value("Content-Type").value_or(""));
            if (!boundary)
                return self->complete(std::nullopt);
            std::vector<DownloadResult> results;
            for (const auto& part : MultipartResponseParser::parse(body, *boundary)) {
                if (auto result = DownloadResult::make(part))
                    results.push_back(std::move(*result));
            }
            self->complete(std::move(results));
        });
    {
        std::lock_guard lock(mutex_);
        task_ = task;
    }
    task->resume();
}

void FontsDownloadOperation::complete(std::optional<std::vector<DownloadResult>> result) {
    const bool failed = !result;
    {
        std::lock_guard lock(mutex_);
        result_ = std::move(result);
        task_.reset();
    }
    if (failed)
        finishWithError(std::make_shared<FontsDownloadError>());
    else
        finish();
}

void FontsDownloadOperation::cancel() {
    std::shared_ptr<URLSessionDataTask> task;
    {
        std::lock_guard lock(mutex_);
        task = task_;
    }
    if (task)
        task->cancel();
    VKTOperation::cancel();
}
