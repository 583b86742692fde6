/*
 * Supplies the ways the benchmark sends its GETs, through the HTTP session, the platform's URL
 * session and raw libcurl handles, and the loopback server that answers them. A child process
 * points its requests at its parent's server through parentServer() and takes its raw header
 * fields from headerFieldsFile(). Both must be set before the first request, since URLs and the
 * header list are built once and kept in function statics. Callbacks write to the locals of the
 * function that sent the request, which waits on the latch before it reads them.
 */
#include "bench/SDKHTTPWays.h"

#include <atomic>
#include <fstream>

namespace sdkhttpbench {

namespace {

// `total` is the counter given as CURLOPT_WRITEDATA. libcurl fails the transfer when the returned
// size differs from the size it handed over, so the whole block is reported as taken.
std::size_t discard(char*, std::size_t size, std::size_t count, void* total) {
    *static_cast<std::size_t*>(total) += size * count;
    return size * count;
}

}  // namespace

LocalServer& server() {
    static auto* instance = [] {
        // A serving thread per connection, so that no connection waits for a thread: the
        // connections of one benchmark stay open (and keep their threads) for the server's
        // keep-alive time while the next benchmark opens its own.
        auto* made = new LocalServer(LocalServer::Scheme::http, 4 * concurrency);
        // With a charset the server sends the body as it is (httplib compresses an exact
        // "application/json" only), as servers do below their compression threshold: compressing
        // 30 bytes with brotli took the server longer than the whole raw request otherwise.
        made->on("GET", "/small",
                 LocalServer::reply(200, R"({"qyID":42,"qyLabel":"case"})",
                                    "application/json; charset=utf-8"));
        made->on("GET", "/large", [](const LocalServer::Request&, LocalServer::Response& response) {
            // Shared with the provider, which still needs the chunk after this handler has
            // returned.
            const auto chunk = std::make_shared<std::string>(streamChunk, 'x');
            response.set_content_provider(
                streamedBytes, "application/octet-stream",
                [chunk](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    // The smallest of the three bounds keeps the body at exactly streamedBytes:
                    // with 100 bytes left and a longer chunk, at most 100 are written.
                    return sink.write(chunk->data(),
                                      std::min({length, chunk->size(), streamedBytes - offset}));
                });
        });
        return made;
    }();
    return *instance;
}

// Empty means that this process serves its own requests.
std::string& parentServer() {
    static std::string base;
    return base;
}

std::string serverURL(std::string_view path) {
    // The two are simply joined, so the parent's base must not end in a slash: paths bring their
    // own.
    return parentServer().empty() ? server().url(path) : parentServer() + std::string(path);
}

std::shared_ptr<URLSessionConfiguration> configuration() {
    auto configuration = URLSessionConfiguration::ephemeralConfiguration();
    // Without a cache, a repeated GET of the same URL has to reach the server.
    configuration->setURLCache(nullptr);
    configuration->setHTTPMaximumConnectionsPerHost(concurrency);
    return configuration;
}

std::shared_ptr<VKTHTTPSession> session() {
    static auto made = std::make_shared<VKTHTTPSession>(configuration());
    return made;
}

std::shared_ptr<VKTHTTPRequest> smallRequest() {
    static const URL url = *URL::make(serverURL("/small"));
    return std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::get, url, 30);
}

bool getThroughTheHTTPSession(MainQueueLatch& latch) {
    bool succeeded = false;
    session()
        ->send<VKTHTTPResponse>(smallRequest(),
                                [&](Result<std::shared_ptr<VKTHTTPResponse>> result) {
                                    succeeded = static_cast<bool>(result);
                                    latch.arrive();
                                })
        ->resume();
    return latch.wait() && succeeded;
}

bool getThroughTheURLSession(MainQueueLatch& latch) {
    static const URL url = *URL::make(serverURL("/small"));
    static const auto platform = URLSession::make(configuration());
    bool succeeded = false;
    platform
        ->dataTask(URLRequest(url),
                   [&](std::optional<Bytes>, URLResponsePtr, ErrorPtr error) {
                       // Only an error counts as failure here; the response's status is not looked
                       // at.
                       succeeded = !error;
                       latch.arrive();
                   })
        ->resume();
    return latch.wait() && succeeded;
}

std::string& headerFieldsFile() {
    static std::string path;
    return path;
}

// The first call without a file sends a request of its own and reads back what the server
// received, so no other request may reach the server meanwhile. The list is never freed: libcurl
// does not copy it, and every raw handle points to it.
curl_slist* sessionHeaderFields() {
    static curl_slist* const fields = [] {
        curl_slist* list = nullptr;
        if (!headerFieldsFile().empty()) {
            std::ifstream lines(headerFieldsFile());
            for (std::string line; std::getline(lines, line);)
                list = curl_slist_append(list, line.c_str());
            return list;
        }
        MainQueueLatch latch;
        session()
            ->send<VKTHTTPResponse>(
                smallRequest(), [&](Result<std::shared_ptr<VKTHTTPResponse>>) { latch.arrive(); })
            ->resume();
        latch.wait();
        const auto sent = server().lastRequest();
        for (const auto& [name, value] : sent ? sent->headers : httplib::Headers{}) {
            // libcurl writes its own Host, and the REMOTE_ and LOCAL_ entries are added by httplib
            // on the server's side, never sent by the session.
            if (name == "Host" || name == "Connection" || name.starts_with("REMOTE_") ||
                name.starts_with("LOCAL_"))
                continue;
            list = curl_slist_append(list, (name + ": " + value).c_str());
        }
        return list;
    }();
    return fields;
}

// The caller owns the handle, and `received` must outlive its transfers. libcurl copies the URL,
// so `url` need not.
CURL* rawHandle(const std::string& url, std::size_t* received) {
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, sessionHeaderFields());
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, received);
    return handle;
}

// Each answer starts the next request, which keeps `inFlight` going. With count 100 and inFlight
// 50, the first 50 answers start the other 50, later calls of startOne find `started` at 100 or
// more and return, and the 100th answer releases the latch. A failed request counts as answered
// too, so the total is still reached. `count` must be at least 1, as only an answer releases the
// latch.
bool concurrentGETsThroughTheHTTPSession(MainQueueLatch& latch, std::size_t count, int inFlight) {
    std::atomic<bool> failed{false};
    std::atomic<std::size_t> started{0};
    std::atomic<std::size_t> answered{0};
    std::function<void()> startOne = [&] {
        if (started.fetch_add(1) >= count)
            return;
        session()
            ->send<VKTHTTPResponse>(smallRequest(),
                                    [&](Result<std::shared_ptr<VKTHTTPResponse>> result) {
                                        if (!result)
                                            failed = true;
                                        if (answered.fetch_add(1) + 1 == count)
                                            latch.arrive();
                                        else
                                            startOne();
                                    })
            ->resume();
    };
    for (int i = 0; i < inFlight; ++i)
        startOne();
    return latch.wait() && !failed;
}

}  // namespace sdkhttpbench
