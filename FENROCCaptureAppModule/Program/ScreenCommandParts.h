#pragma once
// The parts of the screen's commands (ScreenCommands.h), a file a kind: the views a command names
// and how the tree describes them (ScreenFinding.cpp), touches and keys (ScreenInput.cpp), the
// ways back from a screen (ScreenBack.cpp), and the commands' JSON and the device's controls
// (ScreenCommands.cpp). Main thread only.

#include <boost/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FENROCCaptureAppModule/Program/ScreenCommands.h"
#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/UITouch.h"

class UIAlertController;
class UIView;
class UIViewController;
class UIWindow;
struct UINavigationBarButton;

namespace screen_commands {

namespace json = boost::json;

inline constexpr const char* errorDomain = "veltra.screen";
inline constexpr double tapDuration = 0.05;
inline constexpr double defaultHold = 1.0;
inline constexpr double defaultSwipe = 0.3;
inline constexpr int swipeSteps = 10;
inline constexpr double waitLimit = 30;
inline constexpr auto waitInterval = std::chrono::milliseconds(100);

[[noreturn]] void refuse(int status, std::string reason);

// Whole numbers as integers, which read better than the exponent form of doubles.
json::value coordinate(CGFloat value);

std::string numberText(double value);

ScreenAnswer failure(int status, const std::string& reason);

ScreenAnswer answer(json::object body);

ScreenAnswer ok();

std::optional<std::string> text(const json::object& command, const char* key);

std::optional<double> number(const json::object& command, const char* key);

double seconds(const json::object& command, double fallback, double limit);

std::shared_ptr<UIWindow> keyWindow();

double now();

// Where a command points: a view it named, at the middle of its part on the screen, or a point.
struct Target {
    std::shared_ptr<UIView> view;
    CGPoint point;
    // A tab bar item's or a control's selection; nothing for other views.
    std::optional<bool> selected;
};

bool isVisible(const UIView& view);

bool isEnabled(const UIView& view);

// What a person reads on the view.
std::optional<std::string> visibleText(UIView& view);

void collect(const std::shared_ptr<UIView>& view, const std::function<bool(UIView&)>& matches,
             std::vector<std::shared_ptr<UIView>>& found);

CGRect frameInWindow(const UIView& view);

CGRect intersection(CGRect a, CGRect b);

std::string describeView(const UIView& view);

// What a person reads on a navigation bar's button (the back button's title without its arrow).
std::optional<std::string> navigationBarButtonText(const UINavigationBarButton& button);

// The alert or action sheet shown over the window's screens, if any; its buttons are no views.
std::shared_ptr<UIAlertController> shownAlert(const std::shared_ptr<UIWindow>& window);

// The shown alert's button titled as the command's "text" names (without an "id"), if any.
std::shared_ptr<UIAlertController> alertWithButton(const json::object& command,
                                                   const std::shared_ptr<UIWindow>& window);

// `forTouch`: the view must also be enabled and not covered.
Target resolve(const json::object& command, const std::shared_ptr<UIWindow>& window,
               bool forTouch = true);

// One way back from the screen in front; the last of a list is the frontmost.
struct BackStep {
    enum class Kind { page, stack, control, sheet };
    Kind kind;
    std::shared_ptr<UIView> view;
    std::shared_ptr<UIViewController> controller;  // a sheet's
    CGPoint point{};                               // a close control's middle
    std::string title;
};

}  // namespace screen_commands

struct ScreenCommands::Context : std::enable_shared_from_this<Context> {
    Device device;
    std::shared_ptr<UITouch> finger;         // the page's, while it is down
    std::shared_ptr<UIWindow> fingerWindow;  // the window it landed on, when not the key window

    void send(const std::shared_ptr<UIWindow>& window, const std::shared_ptr<UITouch>& touch,
              UITouchPhase phase, CGPoint at, double time);

    // A finger that lands at `from`, moves to `to` in steps over `duration`, rests for `rest` and
    // lifts.
    void gesture(const std::shared_ptr<UIWindow>& window, CGPoint from, CGPoint to, double duration,
                 double rest);

    // The system's window (the keyboard's keys) where it takes a finger at `point`, else the
    // application's.
    static std::shared_ptr<UIWindow> windowTaking(const std::shared_ptr<UIWindow>& window,
                                                  CGPoint point);

    ScreenAnswer touch(const boost::json::object& command);

    ScreenAnswer tap(const boost::json::object& command, double hold);

    ScreenAnswer swipe(const boost::json::object& command);

    ScreenAnswer scroll(const boost::json::object& command);

    ScreenAnswer type(const boost::json::object& command);

    ScreenAnswer key(const boost::json::object& command);

    // Escape with nothing being edited (no native field, no field of a page) leaves the screen,
    // as Back does; a page is asked whether one of its fields has the focus.
    bool escapesToBack(const boost::json::object& command);

    void escape(UniqueFunction<void(ScreenAnswer)> reply);

    // The system's way back from the screen in front, as a person finds it: the frontmost of a
    // page's history, a navigation stack and a close button of that screen, else a sheet swiped
    // down. An alert takes its cancel action. `look` only says which way it would take; where
    // there is none, its refusal says whether the screen is a root one (nothing presented over
    // the window's first screen, no search on), which needs none.
    void back(UniqueFunction<void(ScreenAnswer)> reply, bool look = false);

    void goBack(std::shared_ptr<UIWindow> window, std::vector<screen_commands::BackStep> steps,
                UniqueFunction<void(ScreenAnswer)> reply, bool look);

    ScreenAnswer control(const boost::json::object& command);

    ScreenAnswer tree();

    // Asks again every interval of the clock until the view shows (or, `gone`, no longer shows)
    // or the time is up.
    void wait(boost::json::object command, bool gone, double deadline,
              UniqueFunction<void(ScreenAnswer)> reply);
};
