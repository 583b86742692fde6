/*
 * Carries out the input commands on the key window: touches, taps, swipes, scrolls, typed text and
 * named keys. Finger input ends in send(), which gives the window one event for each phase, while
 * scroll() sets the offset directly and text goes to the first responder or, without one that
 * takes text, to a keypad on the screen. A tap, swipe or scroll first asks resolve() for its
 * point, and a refusal there ends the command before any event is sent. Only touch() keeps state
 * from one command to the next: the finger that is down and the window it landed in.
 */
#include "FENROCCaptureAppModule/Program/ScreenCommandParts.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/UTF8.h"
#include "Platform/Network/NetworkPathSource.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIKeyInput.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UISystemWindow.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UITextView.h"
#include "Platform/UIKit/UITextViewLinks.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/UserNotifications/UNUserNotificationCenter.h"
#include "Platform/WebKit/WKWebView.h"

using namespace screen_commands;

namespace {

UITouchPhase phaseNamed(const std::string& name) {
    if (name == "began")
        return UITouchPhase::began;
    if (name == "moved")
        return UITouchPhase::moved;
    if (name == "ended")
        return UITouchPhase::ended;
    if (name == "cancelled")
        return UITouchPhase::cancelled;
    refuse(400, "\"phase\" is one of \"began\", \"moved\", \"ended\" and \"cancelled\".");
}

// The keys a person presses, by the names the commands give them: what a page calls them, and
// how the others move the insertion point.
struct NamedKey {
    const char* name;
    const char* pageKey;
    UITextMovement movement;
};

// The first five rows never use their movement, as key() handles those names before its last
// branch. A new name also belongs in the refusal text of key() and in the key map of the web page.
constexpr NamedKey namedKeys[] = {
    {"return", "Enter", UITextMovement::end},
    {"backspace", "Backspace", UITextMovement::end},
    {"delete", "Delete", UITextMovement::end},
    {"tab", "Tab", UITextMovement::end},
    {"escape", "Escape", UITextMovement::end},
    {"left", "ArrowLeft", UITextMovement::left},
    {"right", "ArrowRight", UITextMovement::right},
    {"up", "ArrowUp", UITextMovement::up},
    {"down", "ArrowDown", UITextMovement::down},
    {"home", "Home", UITextMovement::start},
    {"end", "End", UITextMovement::end},
};

// The middle of the one shown, enabled and uncovered button that `matches`, as a keypad's key;
// nothing when there is none or more than one.
std::optional<CGPoint> keypadKey(const std::shared_ptr<UIWindow>& window,
                                 const std::function<bool(const UIButton&)>& matches) {
    std::vector<std::shared_ptr<UIView>> found;
    collect(
        window,
        [&](UIView& view) {
            const auto* button = dynamic_cast<UIButton*>(&view);
            return button && button->isEnabled() && isVisible(view) && matches(*button);
        },
        found);
    // Two buttons that match would leave open which one is meant, so they count as no key.
    if (found.size() != 1)
        return std::nullopt;
    const CGRect frame = intersection(frameInWindow(*found.front()), window->bounds());
    const CGPoint middle{frame.origin.x + frame.size.width / 2,
                         frame.origin.y + frame.size.height / 2};
    const auto hit = window->hitTest(middle);
    // Stricter than coveredAt(): a hit on what holds the button does not count.
    if (!hit || (hit != found.front() && !hit->isDescendant(*found.front())))
        return std::nullopt;
    return middle;
}

}  // namespace

// The same UITouch is changed and sent again for each phase, so its receivers can follow one
// finger by the object. All three values have to be set before the event goes out.
void ScreenCommands::Context::send(const std::shared_ptr<UIWindow>& window,
                                   const std::shared_ptr<UITouch>& touch, UITouchPhase phase,
                                   CGPoint at, double time) {
    touch->setPhase(phase);
    touch->setLocationInWindow(at);
    touch->setTimestamp(time);
    window->sendEvent(UIEvent{{touch}});
}

// Sends the whole gesture at once without waiting; only the timestamps spread it over time. A
// plain tap is began and ended at one point, and `rest` adds a stationary event with a later time,
// which marks a hold.
void ScreenCommands::Context::gesture(const std::shared_ptr<UIWindow>& window, CGPoint from,
                                      CGPoint to, double duration, double rest) {
    auto touch = std::make_shared<UITouch>();
    const double start = now();
    send(window, touch, UITouchPhase::began, from, start);
    const bool moves = from.x != to.x || from.y != to.y;
    for (int step = 1; moves && step <= swipeSteps; ++step) {
        // The shares end at exactly 1, so the last move lands on `to`. At share 0.3 a swipe from y
        // 600 to 400 is at y 540, stamped start + 0.3 * duration.
        const double share = double(step) / swipeSteps;
        send(window, touch, UITouchPhase::moved,
             {from.x + (to.x - from.x) * share, from.y + (to.y - from.y) * share},
             start + duration * share);
    }
    if (rest > 0)
        send(window, touch, UITouchPhase::stationary, to, start + duration + rest);
    send(window, touch, UITouchPhase::ended, to, start + duration + rest + tapDuration);
}

// The system window gets the point only if that window exists and a view in it takes the point;
// otherwise the given window keeps it.
std::shared_ptr<UIWindow> ScreenCommands::Context::windowTaking(
    const std::shared_ptr<UIWindow>& window, CGPoint point) {
    if (auto system = UISystemWindow::existing(); system && system->viewTaking(point))
        return system;
    return window;
}

ScreenAnswer ScreenCommands::Context::touch(const json::object& command) {
    const auto window = keyWindow();
    const auto phase = phaseNamed(text(command, "phase").value_or(""));
    const auto x = number(command, "x"), y = number(command, "y");
    if (!x || !y)
        refuse(400, "A touch needs \"x\" and \"y\".");
    // At most one finger is down: a new one first cancels the one before it, in the window where
    // that one landed.
    if (phase == UITouchPhase::began) {
        if (finger)
            send(fingerWindow ? fingerWindow : window, finger, UITouchPhase::cancelled, {*x, *y},
                 now());
        if (!CGRectContainsPoint(window->bounds(), {*x, *y}))
            refuse(400, "The point lies outside the window.");
        finger = std::make_shared<UITouch>();
        // Chosen once, when the finger lands. Later phases go to the same window even after the
        // finger has left it, which is why only this phase checks the bounds.
        fingerWindow = windowTaking(window, {*x, *y});
    } else if (!finger) {
        refuse(409, "No finger is down: a touch begins first.");
    }
    auto touch = finger;
    auto touched = fingerWindow ? fingerWindow : window;
    // Cleared before the event is sent, so that code run by the event finds no finger down. The
    // local copies above keep the touch and its window alive until then.
    if (phase == UITouchPhase::ended || phase == UITouchPhase::cancelled)
        finger = nullptr, fingerWindow = nullptr;
    send(touched, touch, phase, {*x, *y}, now());
    return ok();
}

ScreenAnswer ScreenCommands::Context::tap(const json::object& command, double hold) {
    const auto window = keyWindow();
    // An alert's button takes the tap before the screens under the alert.
    if (auto alert = alertWithButton(command, window)) {
        // The text can be read without a test, since alertWithButton() returns an alert only for a
        // command that has one.
        if (!alert->tapAction(*text(command, "text")))
            refuse(409, "The alert's button \"" + *text(command, "text") + "\" takes no tap now.");
        return answer({{"ok", true}, {"alert", alert->title().value_or("")}});
    }
    const auto target = resolve(command, window);
    // The status bar lies over the window: a tap there scrolls the one scroll view that
    // allows it to the top. With none to scroll, the tap reaches what lies under the bar (a
    // full-screen page's header, say), which this screen draws no bar over.
    if (!target.view &&
        CGRectContainsPoint(UIApplication::shared()->statusBarFrame(), target.point) &&
        UIScrollView::scrollToTopInWindow(*window))
        return answer({{"ok", true}, {"statusBar", true}, {"scrolledToTop", true}});
    // A finger put on a point lands on what lies on top there: the keyboard's keys too.
    gesture(target.view ? window : windowTaking(window, target.point), target.point, target.point,
            0, hold);
    json::object body{
        {"ok", true}, {"x", coordinate(target.point.x)}, {"y", coordinate(target.point.y)}};
    if (target.view)
        body["view"] = describeView(*target.view);
    return answer(std::move(body));
}

ScreenAnswer ScreenCommands::Context::swipe(const json::object& command) {
    const auto window = keyWindow();
    const auto target = resolve(command, window);
    // A missing distance is 0; with both missing the gesture has no moves and amounts to a tap.
    const double dx = number(command, "dx").value_or(0), dy = number(command, "dy").value_or(0);
    const CGPoint to{target.point.x + dx, target.point.y + dy};
    gesture(window, target.point, to, seconds(command, defaultSwipe, 10), 0);
    return ok();
}

ScreenAnswer ScreenCommands::Context::scroll(const json::object& command) {
    const auto window = keyWindow();
    const auto target = resolve(command, window);
    // These move the content offset, not a finger: a positive dy shows what lies further down,
    // while in swipe() it drags the finger down.
    const double dx = number(command, "dx").value_or(0), dy = number(command, "dy").value_or(0);
    std::shared_ptr<UIScrollView> scrollView;
    // A named view scrolls itself or the scroll view holding it, even where a field that
    // scrolls itself lies over its middle; a point scrolls what lies under it.
    for (auto view = target.view ? target.view : window->hitTest(target.point); view && !scrollView;
         view = view->superview()) {
        // A page met on the way up ends the walk: it does its own scrolling and wants the point in
        // its own coordinates.
        if (auto page = std::dynamic_pointer_cast<WKWebView>(view)) {
            page->scrollPage(window->convertPoint(target.point, page.get()), {dx, dy});
            return ok();
        }
        // A scroll view with scrolling turned off is passed over, and the walk goes on to what
        // holds it.
        auto candidate = std::dynamic_pointer_cast<UIScrollView>(view);
        if (candidate && candidate->isScrollEnabled())
            scrollView = std::move(candidate);
    }
    if (!scrollView)
        refuse(409, "Nothing scrolls at that point.");
    const CGSize content = scrollView->contentSize();
    const CGSize size = scrollView->bounds().size;
    // Keeps the offset within the content: 2000 high in a view 800 high gives a limit of 1200, so
    // 1000 + 500 ends at 1200. Content smaller than the view gives a negative limit, which is
    // raised to 0 because std::clamp needs an upper bound no lower than its lower one.
    const auto clamp = [](CGFloat value, CGFloat limit) {
        return std::clamp<CGFloat>(value, 0, std::max<CGFloat>(0, limit));
    };
    const CGPoint offset = scrollView->contentOffset();
    scrollView->setContentOffset({clamp(offset.x + dx, content.width - size.width),
                                  clamp(offset.y + dy, content.height - size.height)});
    return ok();
}

ScreenAnswer ScreenCommands::Context::type(const json::object& command) {
    const auto typed = text(command, "text");
    if (!typed)
        refuse(400, "Give the \"text\" to type.");
    if (!isValidUTF8(*typed))
        refuse(400, "The text is not UTF-8.");
    const auto window = keyWindow();
    auto* input = dynamic_cast<UIKeyInput*>(window->firstResponder().get());
    if (input) {
        input->insertText(*typed);
        return ok();
    }
    // Without a field, a keypad on the screen (the PIN pad) takes the keys it shows.
    std::vector<CGPoint> keys;
    // All keys are found before the first is pressed, so a text with one missing key presses none.
    // The loop goes byte by byte, so a character of several UTF-8 bytes matches no key.
    for (const char character : *typed) {
        const auto key = keypadKey(window, [&](const UIButton& button) {
            return button.currentTitle() == std::string(1, character);
        });
        if (!key)
            refuse(409, "Nothing takes typed text: tap a text field first.");
        keys.push_back(*key);
    }
    for (const auto& key : keys)
        gesture(window, key, key, 0, 0);
    return answer({{"ok", true}, {"keypad", true}});
}

ScreenAnswer ScreenCommands::Context::key(const json::object& command) {
    const auto window = keyWindow();
    const auto name = text(command, "key").value_or("");
    const auto* named = std::find_if(std::begin(namedKeys), std::end(namedKeys),
                                     [&](const NamedKey& key) { return name == key.name; });
    if (named == std::end(namedKeys))
        refuse(400,
               "\"key\" is one of \"return\", \"backspace\", \"delete\", \"tab\", "
               "\"escape\", \"left\", \"right\", \"up\", \"down\", \"home\" and \"end\".");
    // Held for the whole method, as `input` and `page` are raw pointers into this object.
    auto responder = window->firstResponder();
    auto* input = dynamic_cast<UIKeyInput*>(responder.get());
    // A page takes its keys itself.
    if (auto* page = dynamic_cast<WKWebView*>(responder.get())) {
        page->pressKey(named->pageKey);
        return ok();
    }
    // Only without a text input; a focused field deletes its own text further down.
    if (name == "backspace" && !input) {
        // The keypad's key that deletes (the PIN pad's), when one shows.
        if (const auto key = keypadKey(window, [](const UIButton& button) {
                return button.accessibilityLabel() == "Delete";
            })) {
            gesture(window, *key, *key, 0, 0);
            return answer({{"ok", true}, {"keypad", true}});
        }
    }
    // Handled before the check for a text input, so that tab also works when nothing has the
    // focus.
    if (name == "tab") {
        // The next visible field that takes the keyboard, after the current one.
        std::vector<std::shared_ptr<UIView>> fields;
        collect(
            window, [](UIView& view) { return view.canBecomeFirstResponder() && isVisible(view); },
            fields);
        if (fields.empty())
            refuse(409, "No field takes the keyboard.");
        // Fields come in tree order and wrap around: of A, B and C, C leads back to A, and a
        // responder that is not among them leads to A too.
        auto at = std::find(fields.begin(), fields.end(), responder);
        auto next =
            at == fields.end() || std::next(at) == fields.end() ? fields.begin() : std::next(at);
        (*next)->becomeFirstResponder();
        return ok();
    }
    if (!input || !responder)
        refuse(409, "Nothing takes typed text: tap a text field first.");
    if (name == "backspace") {
        input->deleteBackward();
    } else if (name == "delete") {
        input->deleteForward();
    } else if (name == "return") {
        // As the software keyboard's return key.
        UIKeyboard::pressReturn();
    } else if (name == "escape") {
        // Editing ends; the keyboard goes down.
        responder->resignFirstResponder();
    } else {
        // Only the arrows, home and end get here, the rows whose movement counts.
        input->moveInsertionPoint(named->movement);
    }
    return ok();
}
