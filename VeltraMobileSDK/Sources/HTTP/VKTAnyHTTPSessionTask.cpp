#include "VeltraMobileSDK/Sources/HTTP/VKTAnyHTTPSessionTask.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <utility>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/PrivateFiles.h"
#include "Platform/URLLoading/BodyBlocks.h"
#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/HTTP/HTTPDataStream.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTFileResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTMultiPartRequest.h"

namespace {

// Enough of an error page to read the server's failure code from it.
constexpr std::size_t maximumErrorBodySize = 64 * 1024;

VKTAnyHTTPSessionTask::State initialState(const VKTAnyHTTPSessionTask::PlatformTaskPtr& task) {
    veltra::precondition(task != nullptr, "VKTAnyHTTPSessionTask made without a platform task");
    const auto raw = static_cast<int>(task->state());
    if (raw < 0 || raw > 3)
        veltra::fatalError("Unhandled state URLSessionTask.State value");
    return static_cast<VKTAnyHTTPSessionTask::State>(raw);
}

VKTAnyHTTPSessionTask::HTTPErrorPtr wrapped(const ErrorPtr& error) {
    if (auto httpError = std::dynamic_pointer_cast<const VKTHTTPError>(error))
        return httpError;
    return std::make_shared<const VKTHTTPError>(VKTHTTPError::StatusCode::unknown, error);
}

Bytes readPrefix(const std::filesystem::path& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    Bytes bytes(limit);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

// Moves a file, copying across file systems.
void moveFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    if (!ec)
        return;
    if (!copyFilePrivately(from, to, ec, /*replace:*/ true))
        throw fileSystemError(ec);
    std::filesystem::remove(from, ec);
}

}  // namespace

std::string_view VKTAnyHTTPSessionTask::stateName(State state) {
    switch (state) {
        case State::running:
            return "running";
        case State::suspended:
            return "suspended";
        case State::cancelling:
            return "cancelling";
        case State::completed:
            return "completed";
    }
    return "unknown";
}

VKTAnyHTTPSessionTask::VKTAnyHTTPSessionTask(Kind kind, std::shared_ptr<VKTHTTPRequest> request,
                                             PlatformTaskPtr underlyingTask)
    : kind_(kind),
      request_(std::move(request)),
      progress_(Progress::discreteProgress(1000)),
      label_(fmt::format("HTTPSessionTask<{}>",
                         underlyingTask ? underlyingTask->taskIdentifier() : 0)),
      state_(initialState(underlyingTask)),
      wasResumed_(state_.load() != State::suspended),
      underlyingTask_(std::move(underlyingTask)) {
    progress_->addChild(underlyingTask_->progress(), 1000);
}

VKTAnyHTTPSessionTask::~VKTAnyHTTPSessionTask() {
    VKTLogVerbose(description(), "Deinitializing");
}

VKTAnyHTTPSessionTask::HTTPErrorPtr VKTAnyHTTPSessionTask::error() const {
    veltra::MutexLock lock(mutex_);
    if (error_)
        return error_;
    // A success has no error to make: its body is neither read nor copied.
    if (!urlResponse_ || urlResponse_->statusCode() < 400)
        return nullptr;
    auto error = VKTHTTPError::make(*urlResponse_, std::span<const std::uint8_t>(accumulatedData_));
    return std::make_shared<const VKTHTTPError>(std::move(*error));
}

URLSessionTaskMetrics VKTAnyHTTPSessionTask::metrics() const {
    veltra::MutexLock lock(mutex_);
    return metrics_;
}

Bytes VKTAnyHTTPSessionTask::receivedData() const {
    veltra::MutexLock lock(mutex_);
    return accumulatedData_;
}

VKTAnyHTTPSessionTask::PlatformTaskPtr VKTAnyHTTPSessionTask::underlyingTask() const {
    veltra::MutexLock lock(mutex_);
    return underlyingTask_;
}

std::string VKTAnyHTTPSessionTask::description() const {
    return label_;
}

std::shared_ptr<VKTHTTPResponse> VKTAnyHTTPSessionTask::anyResponse() const {
    veltra::MutexLock lock(mutex_);
    return response_;
}

void VKTAnyHTTPSessionTask::onQueue(const std::function<void()>& work, bool reentrant) {
    if (queueThread_.load() == std::this_thread::get_id()) {
        if (!reentrant) {
            veltra::preconditionFailure("a call into " + label_ +
                                        " from its own event or completion handler would deadlock");
        }
        work();
        return;
    }
    veltra::MutexLock lock(queueMutex_);
    struct Occupied {
        std::atomic<std::thread::id>& thread;
        explicit Occupied(std::atomic<std::thread::id>& t) : thread(t) {
            thread = std::this_thread::get_id();
        }
        ~Occupied() { thread = std::thread::id(); }
    } occupied(queueThread_);
    work();
}

bool VKTAnyHTTPSessionTask::refuseInState(std::string_view operation, bool refused) {
    if (refused) {
        VKTLogWarning(description(), [&] {
            return fmt::format("{} called in invalid state {}.", operation, stateName(state()));
        });
    }
    return refused;
}

// --- State changes

void VKTAnyHTTPSessionTask::resume() {
    onQueue([this] {
        if (refuseInState("resume()", state() != State::suspended))
            return;
        wasResumed_ = true;
        state_ = State::running;
        HTTPErrorPtr failure;
        {
            veltra::MutexLock lock(mutex_);
            failure = std::exchange(pendingFailure_, nullptr);
        }
        if (failure) {
            isFinishing_ = true;
            finishStep(failure);
            // The platform then reports the end of the unsent task; the session leaves it be.
            underlyingTask()->cancel();
            return;
        }
        underlyingTask()->resume();
    });
}

void VKTAnyHTTPSessionTask::suspend() {
    onQueue([this] {
        if (refuseInState("suspend()", state() != State::running))
            return;
        state_ = State::suspended;
        underlyingTask()->suspend();
    });
}

void VKTAnyHTTPSessionTask::cancel() {
    cancelTask(true);
}

void VKTAnyHTTPSessionTask::cancelIfUnfinished() {
    cancelTask(false);
}

void VKTAnyHTTPSessionTask::cancelTask(bool warnWhenOver) {
    // From inside its own finish (a completion handler) a cancel is harmless; from anywhere
    // else a finished task says that it was cancelled too late, unless its owner knew it might.
    if (isFinishing_ && queueThread_.load() == std::this_thread::get_id())
        return;
    if (kind_ == Kind::stream)
        cancelRequested_ = true;
    onQueue(
        [this, warnWhenOver] {
            const State current = state();
            const bool over = current != State::running && current != State::suspended;
            if (over && !warnWhenOver)
                return;
            if (refuseInState("cancel()", over))
                return;
            state_ = State::cancelling;
            underlyingTask()->cancel();
        },
        true);
}

void VKTAnyHTTPSessionTask::cancelProducingResumeData(
    CompletionHandler<void(std::optional<Bytes>)> completion) {
    onQueue([&] {
        state_ = State::cancelling;
        auto task = underlyingTask();
        if (auto download = std::dynamic_pointer_cast<URLSessionDownloadTask>(task)) {
            download->cancel(CompletionHandler<void(std::optional<Bytes>)>(
                [completion = std::move(completion)](std::optional<Bytes> data) mutable {
                    if (completion)
                        completion(std::move(data));
                }));
            return;
        }
        task->cancel();
        if (completion)
            completion(std::nullopt);
    });
}

void VKTAnyHTTPSessionTask::failWhenResumed(HTTPErrorPtr error) {
    veltra::MutexLock lock(mutex_);
    pendingFailure_ = std::move(error);
}

// --- Queued events

void VKTAnyHTTPSessionTask::handle(const PlatformResponse& response) {
    onQueue([&] { handleResponseStep(response); });
}

void VKTAnyHTTPSessionTask::handle(const Bytes& data) {
    onQueue([&] { handleDataStep(data); });
}

void VKTAnyHTTPSessionTask::handle(Bytes&& data) {
    if (kind_ != Kind::stream)
        return handle(std::as_const(data));
    onQueue([&] {
        if (refuseInState("_handle(data:)", state() == State::completed))
            return;
        writeToStream(std::move(data));
    });
}

void VKTAnyHTTPSessionTask::handle(const URL& fileURL) {
    onQueue([&] { handleFileURLStep(fileURL); });
}

void VKTAnyHTTPSessionTask::updateMetrics(const URLSessionTaskMetrics& metrics) {
    onQueue([&] { updateMetricsStep(metrics); });
}

void VKTAnyHTTPSessionTask::retry(const PlatformTaskPtr& newTask) {
    onQueue([&] { retryStep(newTask); });
}

void VKTAnyHTTPSessionTask::finish(const HTTPErrorPtr& error) {
    onQueue([&] {
        isFinishing_ = true;
        finishStep(error);
    });
}

// --- Steps

void VKTAnyHTTPSessionTask::handleResponseStep(const PlatformResponse& response) {
    if (refuseInState("_handle(response:)", state() == State::completed))
        return;
    {
        veltra::MutexLock lock(mutex_);
        urlResponse_ = response;
        // The body comes in blocks: room for an announced length within the request's bound
        // spares regrowing, which would hold the body twice for a moment.
        const auto expected = response->expectedContentLength();
        if ((kind_ == Kind::data || kind_ == Kind::upload) && expected > 0 &&
            expected <= maximumBodySize())
            accumulatedData_.reserve(static_cast<std::size_t>(expected));
    }
    if (kind_ == Kind::stream)
        handleStreamResponse(response);
}

void VKTAnyHTTPSessionTask::handleDataStep(const Bytes& data) {
    if (refuseInState("_handle(data:)", state() == State::completed))
        return;
    if (kind_ == Kind::stream) {
        writeToStream(data);
        return;
    }
    if (kind_ == Kind::upload) {
        bool hasResponse = false;
        {
            veltra::MutexLock lock(mutex_);
            hasResponse = urlResponse_ != nullptr;
        }
        if (!hasResponse) {
            if (auto response =
                    std::dynamic_pointer_cast<const HTTPURLResponse>(underlyingTask()->response()))
                handleResponseStep(response);
        }
    }
    veltra::MutexLock lock(mutex_);
    // Grown in place up to its bound: a body of no announced length is never copied to grow.
    bodyblocks::makeRoom(accumulatedData_, data.size(), maximumBodySize());
    accumulatedData_.insert(accumulatedData_.end(), data.begin(), data.end());
}

std::int64_t VKTAnyHTTPSessionTask::maximumBodySize() const {
    return request_ ? request_->maximumBodySize().value_or(VKTHTTPSession::defaultMaximumBodySize)
                    : VKTHTTPSession::defaultMaximumBodySize;
}

void VKTAnyHTTPSessionTask::handleFileURLStep(const URL& fileURL) {
    if (refuseInState("_handle(fileURL:)", state() == State::completed))
        return;
    if (kind_ == Kind::download)
        saveDownloadedFile(fileURL);
}

void VKTAnyHTTPSessionTask::updateMetricsStep(const URLSessionTaskMetrics& metrics) {
    if (refuseInState("_updateMetrics(_:)", state() == State::completed))
        return;
    veltra::MutexLock lock(mutex_);
    metrics_ = metrics;
}

void VKTAnyHTTPSessionTask::retryStep(const PlatformTaskPtr& newTask) {
    if (refuseInState("_retry(with:)", state() != State::running))
        return;
    {
        veltra::MutexLock lock(mutex_);
        accumulatedData_.clear();
        error_.reset();
        underlyingTask_ = newTask;
    }
    if (kind_ == Kind::download) {
        // The first attempt's file (an error page) goes.
        savedFileURL_.reset();
        if (temporaryFolder_)
            std::exchange(temporaryFolder_, nullptr)->remove();
    }
    // The exchange starts over: counting on from the first attempt would pass 100 %.
    progress_->setCompletedUnitCount(0);
    progress_->addChild(newTask->progress(), 1000);
    newTask->resume();
}

void VKTAnyHTTPSessionTask::finishStep(const HTTPErrorPtr& error) {
    switch (kind_) {
        case Kind::data:
        case Kind::upload:
            finishInMemory(error);
            break;
        case Kind::stream:
            finishStream(error);
            break;
        case Kind::download:
            finishDownload(error);
            break;
    }
}

// --- Completion

void VKTAnyHTTPSessionTask::setStoredError(HTTPErrorPtr error) {
    veltra::MutexLock lock(mutex_);
    error_ = std::move(error);
}

void VKTAnyHTTPSessionTask::complete(Result<std::shared_ptr<VKTHTTPResponse>> result) {
    // A task sent without a handler (a log-off's fire-and-forget requests) completes quietly;
    // only a second completion is a fault.
    if (completed_.exchange(true)) {
        VKTLogWarning(description(), "Tried to invoke completion handler more than once.");
        return;
    }
    takeCompletionHandler(std::move(result));
}

void VKTAnyHTTPSessionTask::completeWithFailure(const HTTPErrorPtr& error) {
    setStoredError(error);
    complete(ErrorPtr(error));
}

void VKTAnyHTTPSessionTask::finishInMemory(const HTTPErrorPtr& error) {
    if (refuseInState("_finish(error:)", state() == State::completed))
        return;
    PlatformResponse response;
    Bytes body;
    {
        veltra::MutexLock lock(mutex_);
        response = urlResponse_;
        // The body moves into the response: a large body is never held twice.
        if (!error && response)
            body = std::exchange(accumulatedData_, Bytes{});
    }
    // The request's temporary files go before the caller hears of the outcome, which may look
    // for them at once.
    releaseTemporaryFiles();
    // Whoever the outcome reaches (an operation that finishes, a waiting thread) finds the task
    // completed.
    state_ = State::completed;
    deliverOutcome(error, response != nullptr,
                   [&] { return makeResponse(response, std::move(body)); });
}

void VKTAnyHTTPSessionTask::deliverOutcome(
    const HTTPErrorPtr& error, bool hasResponse,
    const std::function<std::shared_ptr<VKTHTTPResponse>()>& makeTypedResponse) {
    if (error) {
        completeWithFailure(error);
        return;
    }
    if (!hasResponse) {
        completeWithFailure(std::make_shared<const VKTHTTPError>(
            VKTHTTPError::StatusCode::unknown,
            VKTLocalizedString("Finished task with no response and no error!")));
        return;
    }
    std::shared_ptr<VKTHTTPResponse> typed;
    try {
        typed = makeTypedResponse();
    } catch (...) {
        completeWithFailure(wrapped(errorFromException(std::current_exception())));
        return;
    }
    {
        veltra::MutexLock lock(mutex_);
        response_ = typed;
    }
    complete(typed);
}

void VKTAnyHTTPSessionTask::releaseTemporaryFiles() {
    if (auto multipart = std::dynamic_pointer_cast<VKTMultiPartRequest>(request_))
        multipart->removeTemporaryFile();
}

// --- Stream tasks

void VKTAnyHTTPSessionTask::handleStreamResponse(const PlatformResponse& response) {
    if (error()) {
        VKTLogVerbose(description(),
                      "Streams will not be created due to error identified on early stage.");
        return;
    }
    // Sized by what the reader gets: a content-coded body may be much longer than announced.
    const auto expected =
        decodedBodyLength(response->expectedContentLength(), response->value("Content-Encoding"));
    const std::size_t bufferSize =
        expected < 1 ? defaultStreamBufferSize
                     : std::min(static_cast<std::size_t>(expected), maximumStreamBufferSize);
    auto stream = std::make_shared<HTTPDataStream>(bufferSize);
    {
        veltra::MutexLock lock(mutex_);
        dataStream_ = stream;
    }
    std::shared_ptr<VKTHTTPResponse> typed;
    HTTPErrorPtr failure;
    try {
        typed = makeStreamResponse(response, stream->inputStream());
    } catch (...) {
        failure = wrapped(errorFromException(std::current_exception()));
    }
    if (!typed) {
        underlyingTask()->cancel();
        finishStep(failure);
        return;
    }
    {
        veltra::MutexLock lock(mutex_);
        response_ = typed;
    }
    stream->outputStream()->open();
    complete(typed);
}

void VKTAnyHTTPSessionTask::writeToStream(Bytes data) {
    if (!dataStream_) {
        if (error()) {
            veltra::MutexLock lock(mutex_);
            accumulatedData_.insert(accumulatedData_.end(), data.begin(), data.end());
        } else {
            VKTLogWarning(description(), "No output stream to write to.");
        }
        return;
    }
    if (streamBroken_ || cancelRequested_ || data.empty())
        return;
    if (!heldBlocks_.empty() || !dataStream_->hasRoom()) {
        holdForReader(std::move(data));
        return;
    }
    passToReader(std::move(data));
}

void VKTAnyHTTPSessionTask::passToReader(Bytes data) {
    const auto& output = dataStream_->outputStream();
    // The block goes to the reader as it is, not copied.
    if (output->writeBlock(std::move(data)) > 0)
        return;
    // The reader went away or the stream failed: the rest cannot be delivered, so the exchange
    // stops and the reader is told rather than left with a short body.
    streamBroken_ = true;
    ErrorPtr cause = output->streamError();
    if (!cause)
        cause = std::make_shared<const URLError>(URLError::cannotWriteToFile);
    dataStream_->inputStream()->setError(wrapped(cause));
    VKTLogWarning(description(), "Could not write the response body to its stream.");
    underlyingTask()->cancel();
}

void VKTAnyHTTPSessionTask::holdForReader(Bytes data) {
    heldBlocks_.push_back(std::move(data));
    waitForReader();
}

void VKTAnyHTTPSessionTask::waitForReader() {
    if (!pausedForReader_) {
        pausedForReader_ = true;
        underlyingTask()->suspend();
    }
    // Heard on the reader's thread, which must not wait for this task's queue either.
    dataStream_->whenRoom([weakSelf = weak_from_this()] {
        DispatchQueue::global()->async([weakSelf] {
            if (auto self = weakSelf.lock())
                self->onQueue([&] { self->passHeldBlocks(); });
        });
    });
}

void VKTAnyHTTPSessionTask::passHeldBlocks() {
    if (!dataStream_)
        return;
    // A cancel that came after the task completed (with success, or the blocks would be gone)
    // changes nothing of its body.
    const auto givenUp = [this] {
        return streamBroken_ || (cancelRequested_ && state() != State::completed);
    };
    while (!heldBlocks_.empty() && !givenUp()) {
        if (!dataStream_->hasRoom()) {
            waitForReader();
            return;
        }
        Bytes next = std::move(heldBlocks_.front());
        heldBlocks_.pop_front();
        passToReader(std::move(next));
    }
    heldBlocks_.clear();
    if (closeWhenPassed_) {
        closeStream();
        return;
    }
    if (pausedForReader_) {
        pausedForReader_ = false;
        // A caller's own suspend() stays in force.
        if (state() == State::running)
            underlyingTask()->resume();
    }
}

void VKTAnyHTTPSessionTask::closeStream() {
    closeWhenPassed_ = false;
    dataStream_->outputStream()->close();
    {
        veltra::MutexLock lock(mutex_);
        dataStream_.reset();
    }
    // Released last: it may hold the last reference to this task.
    auto self = std::exchange(untilPassed_, nullptr);
}

void VKTAnyHTTPSessionTask::finishStream(const HTTPErrorPtr& given) {
    if (refuseInState("_finish(error:)", state() == State::completed))
        return;
    // A body whose writes were given up (a cancel, a gone reader) is short, even when the
    // transfer had already ended before the cancel reached it: that is no success.
    HTTPErrorPtr error = given;
    if (!error && (cancelRequested_ || streamBroken_)) {
        error = std::make_shared<const VKTHTTPError>(
            std::make_shared<const URLError>(URLError::cancelled));
    }
    setStoredError(error);
    releaseTemporaryFiles();
    state_ = State::completed;
    if (anyResponse()) {
        if (dataStream_) {
            if (error) {
                heldBlocks_.clear();
                dataStream_->inputStream()->setError(error);
            }
            // The end follows the blocks still waiting for the reader; the session lets the
            // task go now, so it keeps itself until they went.
            if (heldBlocks_.empty()) {
                closeStream();
            } else {
                closeWhenPassed_ = true;
                untilPassed_ = shared_from_this();
            }
        }
    } else {
        completeWithFailure(error ? error
                                  : std::make_shared<const VKTHTTPError>(
                                        VKTHTTPError::StatusCode::unknown, UserInfo{}));
    }
}

// --- Download tasks

void VKTAnyHTTPSessionTask::saveDownloadedFile(const URL& fileURL) {
    auto response = std::dynamic_pointer_cast<const HTTPURLResponse>(underlyingTask()->response());
    try {
        if (!temporaryFolder_) {
            temporaryFolder_ = std::make_shared<VKTTemporaryItem>(httpSessionTemporaryDirectory() /
                                                                  makeUUIDString());
        }
        std::error_code ec;
        std::filesystem::create_directories(temporaryFolder_->path(), ec);
        if (ec)
            throw fileSystemError(ec);
        const auto destination = temporaryFolder_->path() / fileURL.lastPathComponent();
        moveFile(fileURL.path(), destination);
        savedFileURL_ = URL::fileURL(destination);
        veltra::MutexLock lock(mutex_);
        urlResponse_ = response;
        // An error page is no download: keep enough of it to say what went wrong.
        if (response && response->statusCode() >= 400)
            accumulatedData_ = readPrefix(destination, maximumErrorBodySize);
    } catch (...) {
        finishStep(wrapped(errorFromException(std::current_exception())));
    }
}

void VKTAnyHTTPSessionTask::finishDownload(const HTTPErrorPtr& error) {
    auto response = std::dynamic_pointer_cast<const HTTPURLResponse>(underlyingTask()->response());
    HTTPErrorPtr failure = error;
    if (!failure && response && response->statusCode() >= 400) {
        veltra::MutexLock lock(mutex_);
        auto statusError = VKTHTTPError::make(*response, accumulatedData_);
        failure = std::make_shared<const VKTHTTPError>(std::move(*statusError));
    }
    // A file nobody will receive goes before the caller hears of the outcome, which may look
    // for it at once.
    if ((failure || !response) && temporaryFolder_)
        std::exchange(temporaryFolder_, nullptr)->remove();
    releaseTemporaryFiles();
    state_ = State::completed;
    deliverOutcome(failure, response != nullptr, [&] {
        auto typed = makeFileResponse(response, savedFileURL_);
        if (auto fileResponse = std::dynamic_pointer_cast<VKTFileResponse>(typed))
            fileResponse->adoptTemporaryItem(std::exchange(temporaryFolder_, nullptr));
        return typed;
    });
    // Nor is one whose response could not be made.
    if (temporaryFolder_)
        std::exchange(temporaryFolder_, nullptr)->remove();
}
