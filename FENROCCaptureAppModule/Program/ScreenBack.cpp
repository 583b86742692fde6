/*
 * Finds and takes the way out of the screen in front, or just tells which way it would take. An
 * alert is handled first and by itself; otherwise the possible ways are gathered once into a list,
 * back to front, and tried from its end until one works. A web page tells only through a callback
 * whether it has history, so the rest of the list travels with that callback and the search
 * resumes there. Escape joins the same path when no field is being edited. The outcome goes to the
 * reply callback, so callers must not expect it on return.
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

// The page goes back in its history when it has a page before the current one.
constexpr const char* pageBackScript =
    "(function () { var n = window.navigation;"
    " var can = n && 'canGoBack' in n ? n.canGoBack : history.length > 1;"
    " if (can) history.back(); return can; })()";

// Whether the page has a page before the current one, going nowhere.
constexpr const char* pageCanGoBackScript =
    "(function () { var n = window.navigation;"
    " return n && 'canGoBack' in n ? n.canGoBack : history.length > 1; })()";

// Whether one of the page's fields has the focus (Escape then belongs to it).
constexpr const char* pageEditingScript =
    "(function () { var e = document.activeElement;"
    " return !!e && (e.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(e.tagName)); })()";

// The titles of the buttons that close the screen they are on.
bool closesScreen(const std::optional<std::string>& title) {
    // Whole titles are compared, case included: "Done" matches, "done" and "Close all" do not. A
    // missing title is no match, so callers may read the title after a positive result.
    return title && (*title == "Close" || *title == "Done" || *title == "Cancel");
}

// The ways back that the screen in front offers, in drawing order: a presented screen hides what
// it covers.
std::vector<BackStep> backSteps(const std::shared_ptr<UIWindow>& window) {
    std::shared_ptr<UIView> front = window;
    std::shared_ptr<UIViewController> presented;
    for (const auto& subview : window->subviews()) {
        auto controller = subview->owningViewController();
        // The last subview that passes wins, so of two stacked presentations the upper one is
        // searched. A screen already being dismissed is passed over, and a further Back then goes
        // to what lies under it.
        if (controller && controller->view() == subview && isVisible(*subview) &&
            controller->presentingViewController() && !controller->isBeingDismissed()) {
            front = subview;
            presented = std::move(controller);
        }
    }
    std::vector<BackStep> steps;
    // Put in first and therefore tried last, after the ways found inside the sheet. A full-screen
    // presentation has no swipe down and adds no such step.
    if (presented && presented->modalPresentationStyle() != UIModalPresentationStyle::fullScreen &&
        presented->modalPresentationStyle() != UIModalPresentationStyle::overFullScreen)
        steps.push_back({BackStep::Kind::sheet, front, presented});
    // The hit may be the view, something inside it or a container around it. A hit in a separate
    // branch means that something else covers the point and would take the tap instead.
    const auto reachable = [&](CGPoint point, const UIView& view) {
        const auto hit = window->hitTest(point);
        return hit && (hit.get() == &view || hit->isDescendant(view) || view.isDescendant(*hit));
    };
    std::vector<std::shared_ptr<UIView>> views;
    collect(
        front, [](UIView& view) { return isVisible(view); }, views);
    for (const auto& view : views) {
        // Added without knowing whether there is history, as that takes a script; goBack asks when
        // the step's turn comes.
        if (std::dynamic_pointer_cast<WKWebView>(view)) {
            steps.push_back({BackStep::Kind::page, view});
            continue;
        }
        // The view must be the navigation controller's own and the stack must hold at least two
        // screens, since the first one cannot be popped. goBack relies on both checks when it
        // casts and pops.
        if (auto stack =
                std::dynamic_pointer_cast<UINavigationController>(view->owningViewController());
            stack && stack->view() == view && stack->viewControllers().size() > 1) {
            steps.push_back({BackStep::Kind::stack, view});
            continue;
        }
        if (auto* bar = dynamic_cast<UINavigationBar*>(view.get())) {
            for (const auto& button : bar->buttons()) {
                // Converting to no view gives window coordinates, which the hit test and the later
                // tap work in. A button at x 300, 60 wide, is tapped at x 330.
                const CGRect frame = bar->convertRect(button.frame, nullptr);
                const CGPoint middle{frame.origin.x + frame.size.width / 2,
                                     frame.origin.y + frame.size.height / 2};
                // The screen's own back arrow goes back as the screen knows: the engine's
                // screens learn of no pop the stack makes under them.
                if (button.isBack() || !button.isEnabled() || !reachable(middle, *bar))
                    continue;
                std::optional<std::string> title = navigationBarButtonText(button);
                // An icon or a button with another text still counts when its accessibility label
                // names a way back, and the label is then the title reported.
                if (!closesScreen(title))
                    title = button.item->accessibilityLabel();
                if (title == "Back" || closesScreen(title))
                    steps.push_back({BackStep::Kind::control, view, nullptr, middle, *title});
            }
            continue;
        }
        // A button titled so, or a mark (a drawer's close and back) that its label names so.
        auto* button = dynamic_cast<UIButton*>(view.get());
        if (!button || !button->isEnabled())
            continue;
        const auto& label = button->accessibilityLabel();
        // The drawn title goes before the label: a button showing "Cancel" and labelled "Back" is
        // reported as "Cancel". "Back" is accepted from the label alone, not from the drawn title.
        const auto title = closesScreen(button->currentTitle())     ? button->currentTitle()
                           : closesScreen(label) || label == "Back" ? label
                                                                    : std::nullopt;
        if (!title)
            continue;
        const CGRect frame = frameInWindow(*button);
        const CGPoint middle{frame.origin.x + frame.size.width / 2,
                             frame.origin.y + frame.size.height / 2};
        if (reachable(middle, *button))
            steps.push_back({BackStep::Kind::control, view, nullptr, middle, *title});
    }
    // For a sheet holding a stack of two screens, with a page and then a "Done" button drawn over
    // it, the list reads sheet, stack, page, Done, and goBack starts with Done.
    return steps;
}

// A screen that needs no way back: the window's first screen with nothing over it, none of its
// navigation bars given up to a search.
bool isRootScreen(const std::shared_ptr<UIWindow>& window) {
    const auto root = window->rootViewController();
    if (!root || root->presentedViewController())
        return false;
    std::vector<std::shared_ptr<UIView>> bars;
    collect(
        window,
        [](UIView& view) { return isVisible(view) && dynamic_cast<UINavigationBar*>(&view); },
        bars);
    // With no visible bar at all this is true, so a plain first screen counts as a root one. The
    // cast relies on the filter above having let through navigation bars alone.
    return std::none_of(bars.begin(), bars.end(), [](const auto& bar) {
        return !static_cast<const UINavigationBar&>(*bar).showsItems();
    });
}

}  // namespace

// Decides for run() whether a key command is typed or leaves the screen. Other keys return before
// the window is looked up; a "key" that is no text, or a missing window, throws and is answered by
// run().
bool ScreenCommands::Context::escapesToBack(const json::object& command) {
    if (text(command, "key").value_or("") != "escape")
        return false;
    const auto responder = keyWindow()->firstResponder();
    // True also when nothing has the focus, as the cast of no responder gives none. A web view
    // counts even if it takes key input, because only its page knows whether a field is focused;
    // escape() asks it.
    return !dynamic_cast<UIKeyInput*>(responder.get()) ||
           std::dynamic_pointer_cast<WKWebView>(responder);
}

void ScreenCommands::Context::escape(UniqueFunction<void(ScreenAnswer)> reply) {
    std::shared_ptr<UIView> responder;
    try {
        responder = keyWindow()->firstResponder();
    } catch (const Error& error) {
        // Answered here because run() has already moved its reply into the callback and its own
        // catch can no longer use it. back() does the same.
        return reply(failure(static_cast<int>(error.code()), error.localizedDescription()));
    }
    auto page = std::dynamic_pointer_cast<WKWebView>(responder);
    if (!page)
        return back(std::move(reply));
    page->evaluateJavaScript(pageEditingScript, [self = shared_from_this(), page,
                                                 reply = std::move(reply)](auto result) mutable {
        // A failed script or a result that is no boolean counts as not editing, so Escape then
        // goes back. With a focused field the page gets the key and the screen stays.
        if (result && result.value() && result.value()->boolValue() &&
            *result.value()->boolValue()) {
            page->pressKey("Escape");
            return reply(ok());
        }
        self->back(std::move(reply));
    });
}

void ScreenCommands::Context::back(UniqueFunction<void(ScreenAnswer)> reply, bool look) {
    std::shared_ptr<UIWindow> window;
    try {
        window = keyWindow();
    } catch (const Error& error) {
        return reply(failure(static_cast<int>(error.code()), error.localizedDescription()));
    }
    // An alert on its way out no longer blocks the screens under it.
    if (auto alert = shownAlert(window);
        alert && alert->presentingViewController() && !alert->isBeingDismissed()) {
        for (const auto& action : alert->actions()) {
            if (action->style() != UIAlertAction::Style::cancel || !action->isEnabled())
                continue;
            if (look)
                return reply(answer({{"ok", true}, {"back", "alert"}, {"look", true}}));
            // A tap that is not taken moves on to the next enabled cancel action, if there is one.
            if (alert->tapAction(action->title().value_or("")))
                return reply(answer({{"ok", true}, {"back", "alert"}}));
        }
        // The search ends here even when the covered screen has a way back, since that screen is
        // out of reach behind the alert. A look gets this refusal too, without the "root" field.
        return reply(
            failure(409, "The alert in front has no cancel button: choose one of its buttons."));
    }
    goBack(window, backSteps(window), std::move(reply), look);
}

void ScreenCommands::Context::goBack(std::shared_ptr<UIWindow> window, std::vector<BackStep> steps,
                                     UniqueFunction<void(ScreenAnswer)> reply, bool look) {
    // The "look" field tells such an answer from one where the step was taken.
    const auto seen = [](const std::string& way) {
        return answer({{"ok", true}, {"back", way}, {"look", true}});
    };
    while (!steps.empty()) {
        auto step = std::move(steps.back());
        steps.pop_back();
        if (look && step.kind == BackStep::Kind::stack)
            return reply(seen("stack"));
        if (look && step.kind == BackStep::Kind::control)
            return reply(seen(step.title));
        // A sheet that refuses the swipe is not offered, so a look and a real Back agree on it.
        if (look && step.kind == BackStep::Kind::sheet) {
            if (step.controller->presentationController()->canDismissBySwipe())
                return reply(seen("sheet"));
            continue;
        }
        switch (step.kind) {
            case BackStep::Kind::page: {
                // Answers after the page said whether its history had a page to go back to.
                auto page = std::static_pointer_cast<WKWebView>(step.view);
                return page->evaluateJavaScript(
                    look ? pageCanGoBackScript : pageBackScript,
                    [self = shared_from_this(), window, steps = std::move(steps),
                     reply = std::move(reply), look, seen](auto result) mutable {
                        // The script returns what it found before moving, so true means that there
                        // was a page to go back to. An error or any other result counts as false,
                        // and the next step is tried.
                        const bool wentBack = result && result.value() &&
                                              result.value()->boolValue() &&
                                              *result.value()->boolValue();
                        if (wentBack)
                            return reply(look ? seen("page")
                                              : answer({{"ok", true}, {"back", "page"}}));
                        // With sheet, stack and page listed, a page without history leaves sheet
                        // and stack, and the stack is popped.
                        self->goBack(std::move(window), std::move(steps), std::move(reply), look);
                    });
            }
            case BackStep::Kind::stack:
                std::dynamic_pointer_cast<UINavigationController>(step.view->owningViewController())
                    ->popViewController(true);
                return reply(answer({{"ok", true}, {"back", "stack"}}));
            case BackStep::Kind::control:
                // Start and end are the same point with no duration and no rest: a plain tap
                // through the normal touch path, so the button's own action closes the screen. The
                // answer does not wait for that to happen.
                gesture(window, step.point, step.point, 0, 0);
                return reply(answer({{"ok", true}, {"back", step.title}}));
            case BackStep::Kind::sheet:
                // When the sheet refuses, the break leaves only the switch; the loop goes on and,
                // the sheet being the first entry, ends in the refusal below.
                if (step.controller->presentationController()->dismissBySwipe())
                    return reply(answer({{"ok", true}, {"back", "sheet"}}));
                break;
        }
    }
    const char* reason =
        "No way back from this screen: it shows no earlier page, no close button and is no "
        "sheet.";
    if (!look)
        return reply(failure(409, reason));
    // Built by hand because failure() has no room for "root", which lets the caller tell a first
    // screen that needs no way back from one that is stuck.
    reply({409, "application/json",
           json::serialize(json::object{{"error", reason}, {"root", isRootScreen(window)}})});
}
