#include "FENROCCaptureAppModule/Program/ScreenServer.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "FENROCCaptureAppModule/Program/ScreenPage.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/JSONString.h"
#include "Platform/Foundation/ListeningSocket.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/UIKit/UIGraphicsImageRenderer.h"
#include "Platform/UIKit/UIImage.h"

namespace {

// How long a request waits for the main queue to answer; a wait command's own bound is shorter.
constexpr auto answerLimit = std::chrono::seconds(60);
constexpr const char* tooLargeReason = "The request's body is too large.";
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

std::shared_ptr<const std::string> pngOf(const UIImage& picture) {
    const auto png = UIGraphicsImageRenderer::pngData(picture);
    return std::make_shared<const std::string>(png.begin(), png.end());
}

// The region of `picture`, as a picture of its own.
std::shared_ptr<const std::string> pngOf(const UIImage& picture, const PictureRegion& region) {
    const UIImageBitmap& whole = *picture.bitmap();
    UIImageBitmap part{region.width, region.height, {}};
    part.pixels.reserve(region.width * region.height);
    for (std::size_t y = region.y; y < region.y + region.height; ++y) {
        const auto row = whole.pixels.begin() + std::ptrdiff_t(y * whole.width + region.x);
        part.pixels.insert(part.pixels.end(), row, row + std::ptrdiff_t(region.width));
    }
    return pngOf(*UIImage::make(std::move(part), picture.scale()));
}

}  // namespace

struct ScreenServer::State {
    // Set by start() before the server serves, read-only after: not guarded.
    httplib::Server http;
    std::thread thread;
    CommandHandler handler;
    std::string token;
    int port = 0;

    veltra::Mutex mutex;
    std::condition_variable frameChanged;
    veltra::Mutex publishing;                                    // held by the one publishing
    std::shared_ptr<const UIImage> picture GUARDED_BY(mutex);    // the latest
    std::shared_ptr<const std::string> frame GUARDED_BY(mutex);  // its PNG, once asked for
    // The part of the latest picture that changed since the one before, where it lies.
    std::shared_ptr<const std::string> patch GUARDED_BY(mutex);
    PictureRegion patchRegion GUARDED_BY(mutex);
    std::uint64_t frameNumber GUARDED_BY(mutex) = 0;
    std::size_t viewers GUARDED_BY(mutex) = 0;  // open event streams
    std::atomic<bool> stopping{false};
    FramesWanted framesWanted;  // set by start(), read-only after
    // When a picture was last fetched, and how many were published (the same picture again
    // included): what a fetch waits for.
    std::chrono::steady_clock::time_point lastLooked GUARDED_BY(mutex){};
    std::uint64_t published GUARDED_BY(mutex) = 0;

    bool lookedLocked(std::chrono::steady_clock::time_point now) const REQUIRES(mutex) {
        return viewers > 0 || (lastLooked != std::chrono::steady_clock::time_point{} &&
                               now - lastLooked < lookingFor);
    }

    // A page looks at the pictures now. When none did lately, no picture was drawn meanwhile:
    // a new one is asked for, and with `waitForIt` awaited a little, so that the page gets what
    // shows now rather than what showed when the last page stopped looking.
    void look(bool waitForIt) {
        const auto now = std::chrono::steady_clock::now();
        std::uint64_t before = 0;
        bool ask = false;
        {
            veltra::MutexLock lock(mutex);
            const bool idle = !lookedLocked(now);
            lastLooked = now;
            if (!framesWanted)
                return;
            // While pages look the pictures follow the screen, but the first may be on its way.
            if (!idle && (picture || !waitForIt))
                return;
            ask = idle;
            before = published;
        }
        if (ask)
            framesWanted();
        if (!waitForIt)
            return;
        veltra::MutexLock lock(mutex);
        // Without a picture to fall back on, the first one is worth a longer wait: a busy
        // program draws it late, but draws it.
        lock.waitFor(frameChanged, picture ? freshPictureLimit : firstPictureLimit,
                     [&]() REQUIRES(mutex) { return stopping || published != before; });
    }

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
                veltra::MutexLock lock(state_.mutex);
                --state_.viewers;
            }

          private:
            State& state_;
        };
        {
            veltra::MutexLock lock(mutex);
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

std::unique_ptr<ScreenServer> ScreenServer::start(int port, double scale, CommandHandler handler,
                                                  FramesWanted framesWanted) {
    auto state = std::make_shared<State>();
    state->handler = std::move(handler);
    state->framesWanted = std::move(framesWanted);
    state->token = randomToken();
    if (state->token.empty())
        return nullptr;
    auto& http = state->http;
    http.set_payload_max_length(bodyLimit);
    http.new_task_queue = [] { return new httplib::ThreadPool(viewerLimit + answeringThreads); };
    // A port another program listens on stays its: the start fails and says so.
    http.set_socket_options([](socket_t socket) { setListeningSocketOptions(socket); });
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
        s->look(true);
        std::shared_ptr<const UIImage> picture;
        std::shared_ptr<const std::string> frame;
        std::uint64_t number = 0;
        {
            veltra::MutexLock lock(s->mutex);
            picture = s->picture;
            frame = s->frame;
            number = s->frameNumber;
        }
        if (!picture) {
            response.status = 503;
            response.set_header("Retry-After", "1");
            response.set_content(errorBody("The screen has drawn no picture yet: try again."),
                                 "application/json");
            return;
        }
        if (!frame) {
            frame = pngOf(*picture);
            veltra::MutexLock lock(s->mutex);
            if (s->picture == picture)
                s->frame = frame;
        }
        response.set_header("Cache-Control", "no-store");
        // Which picture this is, so that a page draws the next one's changed part only over it.
        response.set_header("X-Frame-Number", std::to_string(number));
        response.set_content(*frame, "image/png");
    });
    http.Get("/patch.png", [s](const httplib::Request& request, httplib::Response& response) {
        if (s->refused(request, response))
            return;
        // A part belongs to the picture the page has: nothing to wait for.
        s->look(false);
        std::shared_ptr<const std::string> patch;
        {
            veltra::MutexLock lock(s->mutex);
            if (request.get_param_value("n") == std::to_string(s->frameNumber))
                patch = s->patch;
        }
        if (!patch) {
            response.status = 404;
            response.set_content(
                errorBody("That picture has no part of its own any more: fetch /frame.png."),
                "application/json");
            return;
        }
        response.set_header("Cache-Control", "no-store");
        response.set_content(*patch, "image/png");
    });
    http.Get("/events", [s](const httplib::Request& request, httplib::Response& response) {
        if (s->refused(request, response))
            return;
        response.set_header("Cache-Control", "no-store");
        s->look(false);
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
                veltra::MutexLock lock(s->mutex);
                lock.waitFor(s->frameChanged, keepAliveInterval, [&]() REQUIRES(s->mutex) {
                    return s->stopping || s->frameNumber != *sent;
                });
                if (s->stopping)
                    return false;
                std::string message = ": still here\n\n";
                if (s->frameNumber != *sent) {
                    *sent = s->frameNumber;
                    // The picture's number; with a part of its own, the number of the picture
                    // it changes and where the part lies.
                    message = "data: " + std::to_string(*sent);
                    if (s->patch) {
                        const PictureRegion region = s->patchRegion;
                        message += " " + std::to_string(*sent - 1) + " " +
                                   std::to_string(region.x) + " " + std::to_string(region.y);
                    }
                    message += "\n\n";
                }
                lock.unlock();
                return sink.write(message.data(), message.size());
            });
    });
    // Read through a content reader: the library parses a form-urlencoded body (what `curl -d`
    // declares) itself and bounds it to 8 KiB. A declared length over bodyLimit the library
    // refuses (413) before the reader sees it; the reader bounds a chunked one.
    http.Post("/command", [s](const httplib::Request& request, httplib::Response& response,
                              const httplib::ContentReader& content) {
        if (s->refused(request, response))
            return;
        std::string body;
        bool tooLarge = false;
        const bool read = content([&](const char* data, std::size_t size) {
            tooLarge = body.size() + size > bodyLimit;
            if (!tooLarge)
                body.append(data, size);
            return !tooLarge;
        });
        if (tooLarge || response.status == 413) {
            response.status = 413;
            response.set_content(errorBody(tooLargeReason), "application/json");
            return;
        }
        if (!read) {
            response.status = 400;
            response.set_content(errorBody("The request's body could not be read."),
                                 "application/json");
            return;
        }
        auto answer = s->runOnMain(std::move(body));
        response.status = answer.status;
        response.set_header("Cache-Control", "no-store");
        response.set_content(answer.body, answer.contentType);
    });
    http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (!response.body.empty())
            return;
        const char* reason = response.status == 413 ? tooLargeReason
                             : response.status == 404
                                 ? "No such page: the screen serves /, /frame.png, /patch.png, "
                                   "/events and /command."
                                 : "The request cannot be answered.";
        response.set_content(errorBody(reason), "application/json");
    });
    state->thread = std::thread([s] { s->http.listen_after_bind(); });
    return std::unique_ptr<ScreenServer>(new ScreenServer(std::move(state)));
}

ScreenServer::~ScreenServer() {
    {
        veltra::MutexLock lock(state_->mutex);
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

void ScreenServer::publishFrame(std::shared_ptr<const UIImage> picture,
                                std::optional<PictureRegion> redrawn) {
    if (!picture || !picture->bitmap())
        return;
    veltra::MutexLock publishing(state_->publishing);
    std::shared_ptr<const UIImage> before;
    {
        veltra::MutexLock lock(state_->mutex);
        before = state_->picture;
    }
    std::optional<PictureRegion> region;
    std::shared_ptr<const std::string> patch;
    if (before) {
        region = changedRegion(*before->bitmap(), *picture->bitmap(), redrawn);
        // The same picture again is no new frame: the page would only fetch it anew.
        if (!region) {
            {
                veltra::MutexLock lock(state_->mutex);
                ++state_->published;
            }
            state_->frameChanged.notify_all();
            return;
        }
        const auto& bitmap = *picture->bitmap();
        // A part of most of the picture is sent whole.
        if (2 * region->width * region->height < bitmap.width * bitmap.height)
            patch = pngOf(*picture, *region);
    }
    {
        veltra::MutexLock lock(state_->mutex);
        state_->picture = std::move(picture);
        state_->frame = nullptr;
        state_->patch = std::move(patch);
        state_->patchRegion = region.value_or(PictureRegion{});
        ++state_->frameNumber;
        ++state_->published;
    }
    state_->frameChanged.notify_all();
}

bool ScreenServer::looked() const {
    veltra::MutexLock lock(state_->mutex);
    return state_->lookedLocked(std::chrono::steady_clock::now());
}

std::optional<PictureRegion> changedRegion(const UIImageBitmap& before, const UIImageBitmap& after,
                                           std::optional<PictureRegion> within) {
    if (before.width != after.width || before.height != after.height)
        return PictureRegion{0, 0, after.width, after.height};
    const PictureRegion all{0, 0, after.width, after.height};
    PictureRegion look = within.value_or(all);
    look.x = std::min(look.x, all.width);
    look.y = std::min(look.y, all.height);
    look.width = std::min(look.width, all.width - look.x);
    look.height = std::min(look.height, all.height - look.y);
    if (look.width == 0 || look.height == 0)
        return std::nullopt;
    const std::size_t width = after.width;
    const auto row = [&](const UIImageBitmap& bitmap, std::size_t y) {
        return bitmap.pixels.data() + y * width + look.x;
    };
    const auto rowDiffers = [&](std::size_t y) {
        return std::memcmp(row(before, y), row(after, y), look.width * sizeof(UIImagePixel)) != 0;
    };
    const std::size_t end = look.y + look.height;
    std::size_t top = look.y;
    while (top < end && !rowDiffers(top))
        ++top;
    if (top == end)
        return std::nullopt;
    std::size_t bottom = end;
    while (!rowDiffers(bottom - 1))
        --bottom;
    std::size_t left = look.width, right = 0;
    for (std::size_t y = top; y < bottom; ++y) {
        const UIImagePixel* a = row(before, y);
        const UIImagePixel* b = row(after, y);
        for (std::size_t x = 0; x < left; ++x) {
            if (!(a[x] == b[x])) {
                left = x;
                break;
            }
        }
        for (std::size_t x = look.width; x > right; --x) {
            if (!(a[x - 1] == b[x - 1])) {
                right = x;
                break;
            }
        }
    }
    return PictureRegion{look.x + left, top, right - left, bottom - top};
}
