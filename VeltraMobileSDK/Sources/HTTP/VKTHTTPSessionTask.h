#pragma once
// The typed session tasks: VKTHTTPSessionTask<T, U> sends a request of class T (a VKTHTTPRequest)
// and answers a response of class U (a VKTHTTPResponse) or a VKTHTTPError to its completion
// handler, exactly once, on the task's queue. The upload form takes its response early from the
// platform task; the stream form hands U (a VKTBodyStreamResponse) over as soon as the response
// arrives and lets the body follow through U's stream; the download form saves the body to a
// file for U (a VKTFileResponse).

#include <concepts>
#include <memory>
#include <type_traits>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTAnyHTTPSessionTask.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTBodyStreamResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTFileResponse.h"

template <class T, class U>
class VKTHTTPSessionTask : public VKTAnyHTTPSessionTask {
    static_assert(std::derived_from<T, VKTHTTPRequest>);
    static_assert(std::derived_from<U, VKTHTTPResponse>);

  public:
    using Response = U;
    using CompletionHandler = ::CompletionHandler<void(Result<std::shared_ptr<U>>)>;

    VKTHTTPSessionTask(std::shared_ptr<T> request, PlatformTaskPtr underlyingTask,
                       CompletionHandler completionHandler, Kind kind = Kind::data)
        : VKTAnyHTTPSessionTask(kind, request, std::move(underlyingTask)),
          request_(std::move(request)),
          completionHandler_(std::move(completionHandler)) {}

    const std::shared_ptr<T>& request() const { return request_; }
    // The typed response, once made.
    std::shared_ptr<U> response() const { return std::static_pointer_cast<U>(anyResponse()); }

  protected:
    std::shared_ptr<VKTHTTPResponse> makeResponse(const PlatformResponse& response,
                                                  std::optional<Bytes> body) const override {
        return std::make_shared<U>(response, std::move(body));
    }
    std::shared_ptr<VKTHTTPResponse> makeStreamResponse(
        const PlatformResponse& response, std::shared_ptr<InputStream> stream) const override {
        return makeIfConstructible(response, std::move(stream));
    }
    std::shared_ptr<VKTHTTPResponse> makeFileResponse(const PlatformResponse& response,
                                                      std::optional<URL> fileURL) const override {
        return makeIfConstructible(response, std::move(fileURL));
    }
    bool takeCompletionHandler(Result<std::shared_ptr<VKTHTTPResponse>> result) override {
        auto handler = std::exchange(completionHandler_, nullptr);
        if (!handler)
            return false;
        if (result.isSuccess()) {
            handler(Result<std::shared_ptr<U>>(std::static_pointer_cast<U>(result.value())));
        } else {
            handler(Result<std::shared_ptr<U>>(result.error()));
        }
        return true;
    }

  private:
    // U from a stream or a file, when U has such a constructor.
    template <class Body>
    static std::shared_ptr<VKTHTTPResponse> makeIfConstructible(const PlatformResponse& response,
                                                                Body body) {
        if constexpr (std::is_constructible_v<U, const PlatformResponse&, Body>) {
            return std::make_shared<U>(response, std::move(body));
        } else {
            throw URLError(URLError::unknown);
        }
    }

    std::shared_ptr<T> request_;
    CompletionHandler completionHandler_;
};

template <class T, class U>
class VKTHTTPSessionUploadTask : public VKTHTTPSessionTask<T, U> {
  public:
    using Base = VKTHTTPSessionTask<T, U>;
    VKTHTTPSessionUploadTask(std::shared_ptr<T> request,
                             typename Base::PlatformTaskPtr underlyingTask,
                             typename Base::CompletionHandler completionHandler)
        : Base(std::move(request), std::move(underlyingTask), std::move(completionHandler),
               VKTAnyHTTPSessionTask::Kind::upload) {}
};

template <class T, class U>
class VKTHTTPSessionStreamTask : public VKTHTTPSessionTask<T, U> {
    static_assert(std::derived_from<U, VKTBodyStreamResponse>);

  public:
    using Base = VKTHTTPSessionTask<T, U>;
    VKTHTTPSessionStreamTask(std::shared_ptr<T> request,
                             typename Base::PlatformTaskPtr underlyingTask,
                             typename Base::CompletionHandler completionHandler)
        : Base(std::move(request), std::move(underlyingTask), std::move(completionHandler),
               VKTAnyHTTPSessionTask::Kind::stream) {}
};

template <class T, class U>
class VKTHTTPSessionDownloadTask : public VKTHTTPSessionTask<T, U> {
    static_assert(std::derived_from<U, VKTFileResponse>);

  public:
    using Base = VKTHTTPSessionTask<T, U>;
    VKTHTTPSessionDownloadTask(std::shared_ptr<T> request,
                               typename Base::PlatformTaskPtr underlyingTask,
                               typename Base::CompletionHandler completionHandler)
        : Base(std::move(request), std::move(underlyingTask), std::move(completionHandler),
               VKTAnyHTTPSessionTask::Kind::download) {}

    // The callback receives resume data when the download can go on later, else nothing.
    void cancel(::CompletionHandler<void(std::optional<Bytes>)> byProducingResumeData) {
        this->cancelProducingResumeData(std::move(byProducingResumeData));
    }
    using Base::cancel;
};
