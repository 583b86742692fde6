#include "FENROCCaptureAppModule/Program/ScreenServer.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "FENROCCaptureAppModule/Program/ScreenPage.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/JSONString.h"

namespace {

// How long a request waits for the main queue to answer; a wait command's own bound is shorter.
constexpr auto answerLimit = std::chrono::seconds(60);
constexpr auto answerSlice = std::chrono::milliseconds(100);
// An event stream with no new picture still says something now and then, so that a closed page
// frees its thread (and its place among the viewers) soon.
constexpr auto keepAliveInterval = std::chrono::seconds(2);
// Each page that shows the screen holds one thread for its event stream; the other threads answer
// pictures and commands, also while every viewer's place is taken.
constexpr std::size_t answeringThreads = 24;

std::string randomToken() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return {};
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    for (const unsigned char byte : bytes) {
        token += digits[byte >> 4];
        token += digits[byte & 0xF];
    }
    return token;
}

std::string errorBody(std::string_view reason) {
    return "{\"error\":" + jsonString(reason) + "}";
}

}  // namespace

struct ScreenServer::State {
    httplib::Server http;
    std::thread thread;
    CommandHandler handler;
    std::string token;
    int port = 0;

    std::mutex mutex;
    std::condition_variable frameChanged;
    std::shared_ptr<const std::string> frame;  // the latest PNG
    std::uint64_t frameNumber = 0;
    std::size_t viewers = 0;  // open event streams
    std::atomic<bool> stopping{false};

    // Refuses a request without the token, for another host (a name that resolves here) or from
    // a page of another origin: answered, and true.
    bool refused(const httplib::Request& request, httplib::Response& response) const {
        const std::string self = "127.0.0.1:" + std::to_string(port);
        const std::string host = request.get_header_value("Host");
        const std::string origin = request.get_header_value("Origin");
        const std::string given = request.get_param_value("token");
        std::string reason;
        if (host != self && host != "localhost:" + std::to_string(port))
            reason = "This screen answers requests for " + self + " only.";
        else if (!origin.empty() && origin != "http://" + host)
            reason = "Requests from other origins are refused.";
        else if (given.size() != token.size() ||
                 CRYPTO_memcmp(given.data(), token.data(), token.size()) != 0)
            reason = "A missing or wrong token: use the URL the program printed.";
        if (reason.empty())
            return false;
        response.status = 403;
        response.set_content(errorBody(reason), "application/json");
        return true;
    }

    // A place among the viewers, given back when the last copy of the stream's provider goes
    // (the page went, or the server stops); none while every place is taken.
    std::shared_ptr<const void> takeViewerPlace() {
        class Place {
          public:
            explicit Place(State& state) : state_(state) {}
            Place(const Place&) = delete;
            Place& operator=(const Place&) = delete;
            ~Place() {
                std::lock_guard lock(state_.mutex);
                --state_.viewers;
            }

          private:
            State& state_;
        };
        {
            std::lock_guard lock(mutex);
            if (viewers >= viewerLimit)
                return nullptr;
            ++viewers;
        }
        return std::make_shared<const Place>(*this);
    }

    ScreenAnswer runOnMain(std::string body) {
        auto promise = std::make_shared<std::promise<ScreenAnswer>>();
        auto answer = promise->get_future();
        DispatchQueue::main()->async([handler = handler, body = std::move(body), promise] {
            handler(body,
                    [promise](ScreenAnswer answer) { promise->set_value(std::move(answer)); });
        });
        // In slices, so that a server that stops does not wait for a main queue that ended.
        const auto deadline = std::chrono::steady_clock::now() + answerLimit;
        while (answer.wait_for(answerSlice) != std::future_status::ready) {
            if (stopping.load() || std::chrono::steady_clock::now() >= deadline)
                return {503, "application/json",
                        errorBody("The application did not answer in time.")};
        }
        try {
            return answer.get();
        } catch (const std::future_error&) {
            return {503, "application/json", errorBody("The application is ending.")};
        }
    }
};

ScreenServer::ScreenServer(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<ScreenServer> ScreenServer::start(int port, double scale, CommandHandler handler) {
    auto state = std::make_shared<State>();
    state->handler = std::move(handler);
    state->token = randomToken();
    if (state->token.empty())
        return nullptr;
    auto& http = state->http;
    http.set_payload_max_length(bodyLimit);
    http.new_task_queue = [] { return new httplib::ThreadPool(viewerLimit + answeringThreads); };
    if (port == 0) {
        state->port = http.bind_to_any_port("127.0.0.1");
        if (state->port <= 0)
            return nullptr;
    } else {
        if (!http.bind_to_port("127.0.0.1", port))
            return nullptr;
        state->port = port;
    }
    State* s = state.get();  // the server, and with it every handler, ends before the state
    http.Get("/", [s, scale](const httplib::Request& request, httplib::Response& response) {
        if (s->refused(request, response))
            return;
        response.set_header("Cache-Control", "no-store");
        response.set_content(screenPage(s->token, scale), "text/html; charset=utf-8");
    });
    http.Get("/frame.png", [s](const httplib::Request& request, httplib::Response& response) {
        if (s->refused(request, response))
            return;
        std::shared_ptr<const std::string> frame;
        {
            std::lock_guard lock(s->mutex);
            frame = s->frame;
        }
        if (!frame) {
            response.status = 404;
            response.set_content(errorBody("Nothing is on the screen yet."), "application/json");
            return;
        }
        response.set_header("Cache-Control", "no-store");
        response.set_content(*frame, "image/png");
    });
    http.Get("/events", [s](const httplib::Request& request, httplib::Response& response) {
        if (s->refused(request, response))
            return;
        response.set_header("Cache-Control", "no-store");
        auto place = s->takeViewerPlace();
        if (!place) {
            response.status = 503;
            response.set_content(errorBody("The screen shows on " + std::to_string(viewerLimit) +
                                           " pages at most: close one of them, then reload "
                                           "this page."),
                                 "application/json");
            return;
        }
        auto sent = std::make_shared<std::uint64_t>(0);
        response.set_chunked_content_provider(
            "text/event-stream", [s, sent, place](std::size_t, httplib::DataSink& sink) {
                std::unique_lock lock(s->mutex);
                s->frameChanged.wait_for(lock, keepAliveInterval,
                                         [&] { return s->stopping || s->frameNumber != *sent; });
                if (s->stopping)
                    return false;
                std::string message = ": still here\n\n";
                if (s->frameNumber != *sent) {
                    *sent = s->frameNumber;
                    message = "data: " + std::to_string(*sent) + "\n\n";
                }
                lock.unlock();
                return sink.write(message.data(), message.size());
            });
    });
    http.Post("/command", [s](const httplib::Request& request, httplib::Response& response) {
        if (s->refused(request, response))
            return;
        auto answer = s->runOnMain(request.body);
        response.status = answer.status;
        response.set_header("Cache-Control", "no-store");
        response.set_content(answer.body, answer.contentType);
    });
    http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (!response.body.empty())
            return;
        const char* reason = response.status == 413 ? "The request's body is too large."
                             : response.status == 404
                                 ? "No such page: the screen serves /, /frame.png, /events and "
                                   "/command."
                                 : "The request cannot be answered.";
        response.set_content(errorBody(reason), "application/json");
    });
    state->thread = std::thread([s] { s->http.listen_after_bind(); });
    return std::unique_ptr<ScreenServer>(new ScreenServer(std::move(state)));
}

ScreenServer::~ScreenServer() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->frameChanged.notify_all();
    state_->http.stop();
    if (state_->thread.joinable())
        state_->thread.join();
}

int ScreenServer::port() const {
    return state_->port;
}

std::string ScreenServer::url() const {
    return "http://127.0.0.1:" + std::to_string(state_->port) + "/?token=" + state_->token;
}

void ScreenServer::publishFrame(std::vector<std::uint8_t> png) {
    auto frame = std::make_shared<const std::string>(png.begin(), png.end());
    {
        std::lock_guard lock(state_->mutex);
        // The same picture again is no new frame: the page would only fetch it anew.
        if (state_->frame && *state_->frame == *frame)
            return;
        state_->frame = std::move(frame);
        ++state_->frameNumber;
    }
    state_->frameChanged.notify_all();
}
