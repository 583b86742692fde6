#pragma once
// A download: an answer the web view does not show, written to a file its delegate chooses. It
// starts as a navigation whose response the navigation delegate turned into a download, and
// takes the body that the page's handler is already loading: nothing is asked of the server
// again. A link the page asks to save, or a navigation the delegate made a download, is one from
// the delegate's decision on, before any answer: a load that fails first fails it. The delegate
// decides the destination; the body then goes to a temporary file beside it, in pieces as it
// arrives, and takes the destination's name only once it is complete. Every download ends exactly
// once: finished, or failed (also when cancelled, with a cancelled URL error, and when its delegate
// chose no destination or is gone). Main thread.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/URL.h"
#include "Platform/URLLoading/URLRequest.h"
#include "Platform/URLLoading/URLResponse.h"

class WKDownload;
class WKWebView;

namespace webpage {
class DownloadFile;
}

class WKDownloadDelegate {
  public:
    using DownloadPtr = std::shared_ptr<WKDownload>;

    virtual ~WKDownloadDelegate() = default;

    // Where the body goes: a file URL of a file that does not exist yet in a folder that does,
    // or nothing to cancel the download. `suggestedFilename` is a plain name, safe to create in
    // any folder. The handler may be called from any thread.
    virtual void decideDestinationUsingResponse(
        const DownloadPtr& download, const URLResponsePtr& response,
        const std::string& suggestedFilename,
        CompletionHandler<void(std::optional<URL>)> completionHandler) = 0;
    // The whole body is at the destination.
    virtual void downloadDidFinish(const DownloadPtr& download) { (void)download; }
    // Nothing is at the destination. A download never resumes here: `resumeData` is always empty.
    virtual void didFailWithError(const DownloadPtr& download, ErrorPtr error,
                                  std::optional<Bytes> resumeData) {
        (void)download, (void)error, (void)resumeData;
    }
};

class WKDownload : public std::enable_shared_from_this<WKDownload> {
  public:
    const std::optional<URLRequest>& originalRequest() const { return originalRequest_; }
    std::shared_ptr<WKWebView> webView() const { return webView_.lock(); }
    // Held weakly, as the platform does: whoever sets it keeps it alive while the download runs.
    std::shared_ptr<WKDownloadDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<WKDownloadDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // Bytes received so far, and those the response announced (-1 when unknown).
    std::int64_t completedUnitCount() const { return received_; }
    std::int64_t totalUnitCount() const;

    // Stops the download; the delegate is told it failed as cancelled. `completionHandler`
    // receives the resume data, which is always nothing. A cancel after the last byte arrived,
    // or after the end, changes nothing.
    void cancel(CompletionHandler<void(std::optional<Bytes>)> completionHandler = nullptr);

    // The web view's side.
    struct Source {
        std::function<void()> stop;       // the body is no longer wanted
        std::shared_ptr<void> keepAlive;  // held until the download ends
    };
    static std::shared_ptr<WKDownload> make(std::optional<URLRequest> originalRequest,
                                            std::weak_ptr<WKWebView> webView,
                                            URLResponsePtr response, Source source);
    // The response, for a download made before it came (when the navigation delegate decided).
    void setResponse(URLResponsePtr response) { response_ = std::move(response); }
    // The name to suggest instead of the response's: the one the page gave its link.
    void setSuggestedFilename(std::string filename) { suggestedFilename_ = std::move(filename); }
    // Asks the delegate for the destination with the response; the body given meanwhile waits.
    void start();
    // A piece of the body; `written` runs, on any thread, once the piece is in the file or was
    // dropped, so that the source may give more.
    void receive(Bytes data, std::function<void(std::size_t)> written);
    void finishReceiving();
    void failReceiving(ErrorPtr error);
    // A body another writer saved whole: the download takes `file` (moving it when it can) and
    // removes it in any case.
    void receiveFile(std::filesystem::path file);
    // How far that writer got, and how much it expects (-1 when unknown).
    void setProgress(std::int64_t received, std::int64_t expected);

    // The suggested file name of a response: its own, else "Unknown".
    static std::string suggestedFilename(const URLResponse& response);

    WKDownload(std::optional<URLRequest> originalRequest, std::weak_ptr<WKWebView> webView,
               URLResponsePtr response, Source source);
    ~WKDownload();

  private:
    enum class Phase { deciding, writing, finishing, ended };
    struct Piece {
        Bytes data;
        std::function<void(std::size_t)> written;
    };

    void destinationDecided(std::optional<URL> destination);
    // Hands what waits to the file's queue.
    void flush();
    // Ends the download as failed with `error`: the source stops, the file goes.
    void fail(ErrorPtr error);
    void stopSource();
    // The response's address, else the request's.
    std::optional<URL> url() const;
    void removeBodyFile();

    const std::optional<URLRequest> originalRequest_;
    const std::weak_ptr<WKWebView> webView_;
    URLResponsePtr response_;
    Source source_;
    std::weak_ptr<WKDownloadDelegate> delegate_;
    Phase phase_ = Phase::deciding;
    std::int64_t received_ = 0;
    std::deque<Piece> waiting_;  // body received before the destination was known
    bool receivedAll_ = false;
    std::optional<std::string> suggestedFilename_;
    std::int64_t expected_ = -1;  // as the writer says, when the response did not
    std::optional<std::filesystem::path> bodyFile_;  // the body, saved whole by another writer
    // Written and committed on a queue of its own, so that the main thread never waits for the
    // disk.
    std::shared_ptr<webpage::DownloadFile> file_;
    // Itself, from its start until its end is told.
    std::shared_ptr<WKDownload> running_;
};
