/*
 * Drives a download through four phases: deciding, writing, finishing, ended. Body data may arrive
 * in any phase; it collects in members until the delegate's answer opens the destination, and
 * flush() then hands it to the DownloadFile. Results from the file's callbacks hop to the main
 * queue and reach the download through weak pointers. Every path shares phase_ and receivedAll_,
 * which decide whether a late or repeated call still counts. The end is told from the commit
 * callback in flush() on success or a failed commit, and from fail() otherwise.
 */
#include "Platform/WebKit/WKDownload.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/WebKit/DevTools/DownloadFile.h"

using webpage::DownloadFile;

namespace {

// Runs `work` on the main thread: at once there, else on its queue.
void onMain(UniqueFunction<void()> work) {
    // A delegate that answers at once on the main thread therefore has destinationDecided() run
    // inside start().
    if (Thread::isMainThread()) {
        work();
    } else {
        DispatchQueue::main()->async(std::move(work));
    }
}

}  // namespace

std::shared_ptr<WKDownload> WKDownload::make(std::optional<URLRequest> originalRequest,
                                             std::weak_ptr<WKWebView> webView,
                                             URLResponsePtr response, Source source) {
    return std::make_shared<WKDownload>(std::move(originalRequest), std::move(webView),
                                        std::move(response), std::move(source));
}

WKDownload::WKDownload(std::optional<URLRequest> originalRequest, std::weak_ptr<WKWebView> webView,
                       URLResponsePtr response, Source source)
    : originalRequest_(std::move(originalRequest)),
      webView_(std::move(webView)),
      response_(std::move(response)),
      source_(std::move(source)) {}

WKDownload::~WKDownload() {
    // Pieces never written: their source must not wait for them.
    for (auto& piece : waiting_) {
        // Pieces can remain here only if start() was never called: running_ holds a started
        // download until its end, and by then the queue is empty.
        if (piece.written)
            piece.written(piece.data.size());
    }
    removeBodyFile();
}

std::int64_t WKDownload::totalUnitCount() const {
    const std::int64_t announced = response_ ? response_->expectedContentLength() : -1;
    // An announced 0 counts as known and is returned. With -1 announced, setProgress(300, 1000)
    // makes this 1000; with neither it stays -1.
    return announced >= 0 ? announced : expected_;
}

std::string WKDownload::suggestedFilename(const URLResponse& response) {
    return response.suggestedFilename().value_or("Unknown");
}

void WKDownload::start() {
    if (phase_ != Phase::deciding)
        return;
    auto delegate = delegate_.lock();
    if (!delegate) {
        // Nobody to say where it goes: the platform drops it.
        fail(URLError::make(URLError::cancelled, url()));
        return;
    }
    // Alive until its end is told, whoever else holds it (the platform keeps a running download).
    running_ = shared_from_this();
    const std::string suggested =
        suggestedFilename_ ? *suggestedFilename_
                           : (response_ ? suggestedFilename(*response_) : std::string("Unknown"));
    // The handler holds the download weakly, so a delegate that keeps it unanswered does not
    // extend the download's life.
    delegate->decideDestinationUsingResponse(
        shared_from_this(), response_, suggested,
        [weak = weak_from_this()](std::optional<URL> destination) mutable {
            onMain([weak, destination = std::move(destination)]() mutable {
                if (auto download = weak.lock())
                    download->destinationDecided(std::move(destination));
            });
        });
}

void WKDownload::destinationDecided(std::optional<URL> destination) {
    // An answer that comes after a cancel, or a second answer, must not open a file.
    if (phase_ != Phase::deciding)
        return;
    if (!destination) {
        fail(URLError::make(URLError::cancelled, url()));
        return;
    }
    auto opened = DownloadFile::open(*destination);
    if (!opened) {
        fail(opened.error());
        return;
    }
    file_ = std::move(opened).value();
    phase_ = Phase::writing;
    // If finishReceiving() or receiveFile() came while the delegate was deciding, this one call
    // goes on to the commit.
    flush();
}

void WKDownload::receive(Bytes data, std::function<void(std::size_t)> written) {
    // A dropped piece is still acknowledged with its full size, or a source that counts unwritten
    // bytes would stall.
    if (phase_ == Phase::ended || phase_ == Phase::finishing || receivedAll_) {
        if (written)
            written(data.size());
        return;
    }
    // Counted on arrival, not when written: two pieces of 4096 bytes received while deciding give
    // 8192 with nothing in the file yet.
    received_ += static_cast<std::int64_t>(data.size());
    waiting_.push_back({std::move(data), std::move(written)});
    flush();
}

void WKDownload::finishReceiving() {
    if (phase_ == Phase::ended || receivedAll_)
        return;
    receivedAll_ = true;
    flush();
}

void WKDownload::failReceiving(ErrorPtr error) {
    if (phase_ == Phase::ended || receivedAll_)
        return;
    // Set before fail() so that stopSource() does not call stop on a source that has already ended
    // by itself.
    receivedAll_ = true;
    fail(error ? std::move(error) : URLError::make(URLError::networkConnectionLost, url()));
}

void WKDownload::receiveFile(std::filesystem::path file) {
    if (phase_ == Phase::ended || receivedAll_) {
        // The file belongs to the download from the call on, so it is removed even when it comes
        // too late to be used.
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return;
    }
    receivedAll_ = true;
    bodyFile_ = std::move(file);
    flush();
}

void WKDownload::setProgress(std::int64_t received, std::int64_t expected) {
    if (phase_ == Phase::ended)
        return;
    // These are totals that replace the old ones, not increments: 500 and then 800 means 800.
    received_ = received;
    expected_ = expected;
}

void WKDownload::removeBodyFile() {
    if (auto file = std::exchange(bodyFile_, std::nullopt)) {
        std::error_code ignored;
        std::filesystem::remove(*file, ignored);
    }
}

void WKDownload::flush() {
    if (phase_ != Phase::writing)
        return;
    // Emptying bodyFile_ passes the file on, so removeBodyFile() will not delete it while it is
    // being taken.
    if (auto body = std::exchange(bodyFile_, std::nullopt)) {
        file_->take(std::move(*body), [weak = weak_from_this()](ErrorPtr failure) mutable {
            if (!failure)
                return;
            DispatchQueue::main()->async([weak, failure = std::move(failure)]() mutable {
                if (auto download = weak.lock())
                    download->fail(std::move(failure));
            });
        });
    }
    while (!waiting_.empty()) {
        Piece piece = std::move(waiting_.front());
        waiting_.pop_front();
        // A failed write ends the download at once: the rest of the body is not wanted.
        file_->append(
            std::move(piece.data), [weak = weak_from_this(), written = std::move(piece.written)](
                                       std::size_t count, ErrorPtr failure) mutable {
                // Called straight from the append callback, after a failed write too, so the
                // source need not wait for the main queue.
                if (written)
                    written(count);
                if (!failure)
                    return;
                DispatchQueue::main()->async([weak, failure = std::move(failure)]() mutable {
                    if (auto download = weak.lock())
                        download->fail(std::move(failure));
                });
            });
    }
    if (!receivedAll_)
        return;
    // Asked for after all the data has been handed over. From here cancel() changes nothing and
    // receive() drops its pieces.
    phase_ = Phase::finishing;
    file_->commit([weak = weak_from_this()](ErrorPtr error) mutable {
        DispatchQueue::main()->async([weak, error = std::move(error)]() mutable {
            auto download = weak.lock();
            // A write failure queued earlier may have ended the download already; its commit
            // result is then ignored, so the delegate hears of one end only.
            if (!download || download->phase_ != Phase::finishing)
                return;
            download->phase_ = Phase::ended;
            download->file_.reset();
            download->source_ = {};
            auto delegate = download->delegate_.lock();
            if (error) {
                if (delegate)
                    delegate->didFailWithError(download, std::move(error), std::nullopt);
            } else if (delegate) {
                delegate->downloadDidFinish(download);
            }
            download->running_.reset();
        });
    });
}

void WKDownload::cancel(CompletionHandler<void(std::optional<Bytes>)> completionHandler) {
    // The handler below runs before the delegate hears of the failure, because fail() only queues
    // that call.
    if (phase_ == Phase::deciding || phase_ == Phase::writing)
        fail(URLError::make(URLError::cancelled, url()));
    if (completionHandler)
        completionHandler(std::nullopt);
}

void WKDownload::fail(ErrorPtr error) {
    if (phase_ == Phase::ended)
        return;
    // Set first, because stop and the written callbacks may call back into this object and must
    // find it ended.
    phase_ = Phase::ended;
    // Must precede clearing source_, which would discard the stop function.
    stopSource();
    source_ = {};
    for (auto& piece : waiting_) {
        if (piece.written)
            piece.written(piece.data.size());
    }
    waiting_.clear();
    removeBodyFile();
    // Held until told: one that failed before its start may have nobody else.
    auto tell = [download = shared_from_this(), error = std::move(error)]() mutable {
        if (auto delegate = download->delegate_.lock())
            delegate->didFailWithError(download, std::move(error), std::nullopt);
        download->running_.reset();
    };
    // Told once the temporary file is gone, so that the folder shows no trace of it.
    if (auto file = std::exchange(file_, nullptr)) {
        file->discard([keep = shared_from_this(), tell = std::move(tell)]() mutable {
            DispatchQueue::main()->async(std::move(tell));
        });
        return;
    }
    // Queued even without a file to discard, so the delegate is never called from inside start()
    // or cancel().
    DispatchQueue::main()->async(std::move(tell));
}

std::optional<URL> WKDownload::url() const {
    if (response_ && response_->url())
        return response_->url();
    return originalRequest_ ? originalRequest_->url() : std::nullopt;
}

void WKDownload::stopSource() {
    if (receivedAll_)
        return;
    // Taken out before the call, so a stop that leads back here cannot run twice.
    if (auto stop = std::exchange(source_.stop, nullptr))
        stop();
}
