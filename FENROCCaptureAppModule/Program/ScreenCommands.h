#pragma once
// The screen's commands, run on the main thread against the key window through the same input
// path a finger takes (UIWindow::sendEvent: hit testing, controls, gesture recognizers) and the
// first responder's text input. A command is a JSON object with an "action":
//   touch {phase, x, y}            one phase of the page's finger ("began", "moved", "ended")
//   tap {id | text | link | x, y}  a finger lifted where it landed; hold {... , seconds} a press
//                                  (a view named by both "id" and "text" must match both;
//                                  "link" names a link of a text view by the text it shows)
//   swipe {id | text | x, y, dx, dy, seconds}   a drag from there by (dx, dy)
//   scroll {id | text | x, y, dx, dy}   the named view, or the scroll view holding it, else the
//                                  scroll view under the point, moves its content
//   type {text}, key {key: "return" | "backspace" | "tab"}   to the first responder
//   back                            the visible navigation stack goes back one page
//   control {name: "background" | "foreground" | "sleep" (seconds) | "network" (on)
//            | "openURL" (url) | "push" (payload) | "captured" (on)
//            | "pagePictures" (on, path: the browser gives no more pictures of the pages at
//              that path while off, as for a page too busy to paint)}
//   wait {id | text, seconds, gone, selected}   until such a view is visible (and, with
//                                  "selected", a tab bar item or control selected or not), or
//                                  with "gone" no longer visible (at most 30 seconds)
//   tree                            the visible views with frames in window coordinates (the
//                                  first responder marked "focused", a scroll view's content size
//                                  and offset), then those of the windows above that take no
//                                  touches
//   shot                            the window as PNG
// Bad commands are answered 400 with the reason, views that are missing 404, hidden, disabled
// or covered 409; nothing acts then.

#include <memory>
#include <string>

#include "FENROCCaptureAppModule/Program/ScreenServer.h"

class ScriptedNetworkPathSource;
class UITouch;
class UIWindow;

class ScreenCommands {
  public:
    struct Device {
        // Moves the device's clock on (the time a sleeping device does not run).
        std::function<void(double seconds)> sleep;
        std::shared_ptr<ScriptedNetworkPathSource> network;
        // Draws the key window (web pages included) into a PNG.
        std::function<void(UniqueFunction<void(std::vector<std::uint8_t>)>)> draw;
        // Called after input acted: pages change without the views knowing.
        std::function<void()> didAct;
        // Windows shown above the key window that take no touches (the touch indicator's
        // circles): the tree lists their views after the key window's.
        std::function<std::vector<std::shared_ptr<UIWindow>>()> windowsAbove;
    };

    explicit ScreenCommands(Device device);
    ~ScreenCommands();

    void run(const std::string& body, UniqueFunction<void(ScreenAnswer)> reply);

  private:
    struct Context;
    std::shared_ptr<Context> context_;
};
