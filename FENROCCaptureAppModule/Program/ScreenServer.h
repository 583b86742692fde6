#pragma once
// The program's screen: one loopback HTTP server (127.0.0.1 only) that serves a page showing the
// latest picture of the key window, pushes a message to the page whenever a new picture is
// published (server-sent events), and takes commands as JSON (the page's touches and keys, and
// scripts' taps, typing and device controls). Every request needs the random token that the URL
// carries; requests from other origins or for other hosts are refused, bodies are bounded. A new
// picture that differs from the last in part is also offered as that part alone ("/patch.png"),
// which the page draws over the picture it shows; the whole picture's PNG is made only when asked
// for.
// Commands run on the main queue; the server's own threads only wait for their answers.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/UniqueFunction.h"
#include "Platform/UIKit/UIGraphicsImageRenderer.h"

class UIImage;
struct UIImageBitmap;

struct ScreenAnswer {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
};

class ScreenServer {
  public:
    // Runs on the main queue with the request's body; `reply` must be called exactly once, on any
    // thread, at once or later.
    using CommandHandler =
        std::function<void(std::string body, UniqueFunction<void(ScreenAnswer)> reply)>;

    static constexpr std::size_t bodyLimit = 64 * 1024;
    // How many pages show the screen at once; the next one is refused (503) with the reason
    // until one of them goes.
    static constexpr std::size_t viewerLimit = 16;

    // Called on one of the server's threads when a page starts looking at the pictures while no
    // page did lately: pictures are drawn only while one looks (drawing the window as it changes
    // is most of an idle program's work), so a new one is wanted soon.
    using FramesWanted = std::function<void()>;

    // Listens on 127.0.0.1:`port` (0: a free port); null when it cannot. The page shows pictures
    // drawn at `scale` pixels per point at their size in points.
    static std::unique_ptr<ScreenServer> start(int port, double scale, CommandHandler handler,
                                               FramesWanted framesWanted = {});
    ~ScreenServer();
    ScreenServer(const ScreenServer&) = delete;
    ScreenServer& operator=(const ScreenServer&) = delete;

    int port() const;
    // The page's address, token included.
    std::string url() const;
    // One thread at a time: the picture the page shows from now on; the page hears of it unless
    // it is the picture it shows already. `redrawn`: the only part in which it can differ from
    // the picture published before, which is then compared there alone.
    void publishFrame(std::shared_ptr<const UIImage> picture,
                      std::optional<PictureRegion> redrawn = std::nullopt);

    // Whether a page looks at the pictures: an event stream is open, or a picture was fetched
    // lately (`lookingFor`).
    bool looked() const;
    static constexpr auto lookingFor = std::chrono::seconds(10);
    // How long a picture fetched while no page looked waits for the picture of now, and how
    // long one fetched before any was drawn waits for the first.
    static constexpr auto freshPictureLimit = std::chrono::seconds(3);
    static constexpr auto firstPictureLimit = std::chrono::seconds(15);

  private:
    struct State;
    explicit ScreenServer(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

// The smallest rectangle that holds every pixel in which `after` differs from `before`, looking
// only `within` the region when one is given: nothing when none does, the whole of `after` when
// their sizes differ.
std::optional<PictureRegion> changedRegion(const UIImageBitmap& before, const UIImageBitmap& after,
                                           std::optional<PictureRegion> within = std::nullopt);
