#pragma once
// What a person would see, written into the application home for a program without a screen: the
// key window drawn whole as a PNG ("veltra-screenshot.png": native views and, inside their frames,
// the pages of the visible web views as the browser last drew them) and the window's laid-out
// view tree as text ("veltra-view-tree.txt"). Written when asked (the screenshot notification,
// which SIGUSR1 posts) and when the start-up reaches the application.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UniqueFunction.h"
#include "Platform/UIKit/UIGraphicsImageRenderer.h"

class UIImage;
class UIWindow;

class ProgramCapture {
  public:
    static constexpr const char* screenshotFileName = "veltra-screenshot.png";
    static constexpr const char* viewTreeFileName = "veltra-view-tree.txt";

    // Captures on every UIApplicationUserDidTakeScreenshotNotification while alive.
    ProgramCapture();

    // Main thread. `done` runs once both files are written (or could not be).
    static void capture(UniqueFunction<void()> done = nullptr);
    // Main thread. Draws the key window whole once its visible pages gave their current pictures,
    // and the windows `above` it (taking no touches, holding no pages) over it; `done` gets the
    // PNG, empty when there is no window or it has no area.
    static void drawKeyWindow(UniqueFunction<void(std::vector<std::uint8_t>)> done,
                              std::vector<std::shared_ptr<UIWindow>> above = {});
    // The screen's next picture (null when there is no window or it has no area), with the part
    // of it that can differ from the one before (nothing: any), drawn at once: its pages as they
    // last gave themselves, each asked for its current picture, whose coming draws the window
    // again. Only what changed since is drawn again, unless `whole`; one caller draws so.
    struct Picture {
        std::shared_ptr<UIImage> image;
        std::optional<PictureRegion> redrawn;
    };
    static void drawKeyWindowPicture(UniqueFunction<void(Picture)> done,
                                     std::vector<std::shared_ptr<UIWindow>> above = {},
                                     bool whole = false);

  private:
    enum class Drawing { png, picture };
    struct Drawn {
        std::vector<std::uint8_t> png;
        Picture picture;
    };
    static void draw(Drawing drawing, UniqueFunction<void(Drawn)> done,
                     std::vector<std::shared_ptr<UIWindow>> above, bool whole = false);

    ObservationToken observer_;
};
