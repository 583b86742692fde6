#include "FENROCCaptureAppModule/Program/ScreenCommands.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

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

namespace json = boost::json;

namespace {

constexpr const char* errorDomain = "veltra.screen";
constexpr double tapDuration = 0.05;
constexpr double defaultHold = 1.0;
constexpr double defaultSwipe = 0.3;
constexpr int swipeSteps = 10;
constexpr double waitLimit = 30;
constexpr auto waitInterval = std::chrono::milliseconds(100);

[[noreturn]] void refuse(int status, std::string reason) {
    throw Error(errorDomain, status, {{NSLocalizedDescriptionKey, std::move(reason)}});
}

// Whole numbers as integers, which read better than the exponent form of doubles.
json::value coordinate(CGFloat value) {
    if (value == std::floor(value) && std::abs(value) < 1e9)
        return static_cast<std::int64_t>(value);
    return value;
}

std::string numberText(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

ScreenAnswer failure(int status, const std::string& reason) {
    return {status, "application/json", json::serialize(json::object{{"error", reason}})};
}

ScreenAnswer answer(json::object body) {
    return {200, "application/json", json::serialize(body)};
}

ScreenAnswer ok() {
    return answer({{"ok", true}});
}

std::optional<std::string> text(const json::object& command, const char* key) {
    const auto* value = command.if_contains(key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        refuse(400, std::string("\"") + key + "\" must be a text.");
    return std::string(value->get_string());
}

std::optional<double> number(const json::object& command, const char* key) {
    const auto* value = command.if_contains(key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        refuse(400, std::string("\"") + key + "\" must be a number.");
    const double number = value->to_number<double>();
    if (!std::isfinite(number))
        refuse(400, std::string("\"") + key + "\" must be a finite number.");
    return number;
}

double seconds(const json::object& command, double fallback, double limit) {
    const double value = number(command, "seconds").value_or(fallback);
    if (value < 0 || value > limit)
        refuse(400, "\"seconds\" must lie between 0 and " + std::to_string(int(limit)) + ".");
    return value;
}

std::shared_ptr<UIWindow> keyWindow() {
    auto window = UIApplication::shared()->keyWindow();
    if (!window)
        refuse(409, "No window is on the screen yet.");
    window->layoutIfNeeded();
    return window;
}

double now() {
    return std::chrono::duration<double>(Clock::current()->now().time_since_epoch()).count();
}

bool isVisible(const UIView& view) {
    for (const UIView* current = &view; current;) {
        if (current->isHidden() || current->alpha() < 0.01)
            return false;
        auto parent = current->superview();
        current = parent.get();
    }
    return true;
}

bool isEnabled(const UIView& view) {
    if (const auto* control = dynamic_cast<const UIControl*>(&view))
        return control->isEnabled();
    if (const auto* field = dynamic_cast<const UITextField*>(&view))
        return field->isEnabled();
    return true;
}

// What a person reads on the view.
std::optional<std::string> visibleText(UIView& view) {
    if (auto* label = dynamic_cast<UILabel*>(&view))
        return label->displayedText().string();
    if (auto* button = dynamic_cast<UIButton*>(&view))
        return button->currentTitle();
    if (auto* field = dynamic_cast<UITextField*>(&view))
        return field->displayedText();
    if (auto* text = dynamic_cast<UITextView*>(&view))
        return text->text();
    return view.accessibilityLabel();
}

void collect(const std::shared_ptr<UIView>& view, const std::function<bool(UIView&)>& matches,
             std::vector<std::shared_ptr<UIView>>& found) {
    if (matches(*view))
        found.push_back(view);
    for (const auto& subview : view->subviews())
        collect(subview, matches, found);
}

CGRect frameInWindow(const UIView& view) {
    return view.convertRect(view.bounds(), nullptr);
}

CGRect intersection(CGRect a, CGRect b) {
    const CGFloat left = std::max(a.origin.x, b.origin.x);
    const CGFloat top = std::max(a.origin.y, b.origin.y);
    const CGFloat right = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const CGFloat bottom = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return CGRect::make(left, top, std::max<CGFloat>(0, right - left),
                        std::max<CGFloat>(0, bottom - top));
}

std::string describeView(const UIView& view) {
    if (!view.accessibilityIdentifier().empty())
        return view.kind() + " \"" + view.accessibilityIdentifier() + "\"";
    return view.kind();
}

// Where a command points: a view it named, at the middle of its part on the screen, or a point.
struct Target {
    std::shared_ptr<UIView> view;
    CGPoint point;
    // A tab bar item's or a control's selection; nothing for other views.
    std::optional<bool> selected;
};

// A tab bar item's title names the middle of its part of the bar.
std::optional<Target> tabBarItem(const std::shared_ptr<UIWindow>& window,
                                 const std::string& title) {
    std::vector<std::shared_ptr<UIView>> bars;
    collect(
        window, [](UIView& view) { return dynamic_cast<UITabBar*>(&view) && isVisible(view); },
        bars);
    for (const auto& view : bars) {
        const auto& bar = static_cast<UITabBar&>(*view);
        const auto& items = bar.items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i]->title() != title)
                continue;
            const CGRect frame = frameInWindow(bar);
            const CGFloat width = frame.size.width / static_cast<CGFloat>(items.size());
            return Target{view,
                          {frame.origin.x + width * (static_cast<CGFloat>(i) + 0.5),
                           frame.origin.y + std::min<CGFloat>(frame.size.height / 2, 24)},
                          bar.selectedItemIndex() == i};
        }
    }
    return std::nullopt;
}

// What a person reads on a navigation bar's button (the back button's title without its arrow).
std::optional<std::string> navigationBarButtonText(const UINavigationBarButton& button) {
    if (button.isBack())
        return button.backTitle;
    return button.item->title();
}

// The shown navigation bars' buttons, which are no views, named by "id" and "text" as views are.
std::optional<Target> navigationBarButton(const std::shared_ptr<UIWindow>& window,
                                          const std::optional<std::string>& id,
                                          const std::optional<std::string>& label,
                                          const std::string& name) {
    std::vector<std::shared_ptr<UIView>> bars;
    collect(
        window,
        [](UIView& view) { return dynamic_cast<UINavigationBar*>(&view) && isVisible(view); },
        bars);
    // The innermost bar is the one in front.
    for (auto bar = bars.rbegin(); bar != bars.rend(); ++bar) {
        for (const auto& button : static_cast<UINavigationBar&>(**bar).buttons()) {
            if (id && (button.isBack() || button.item->accessibilityIdentifier() != *id))
                continue;
            if (label && navigationBarButtonText(button) != *label)
                continue;
            const CGRect frame = (*bar)->convertRect(button.frame, nullptr);
            if (!button.isEnabled())
                refuse(409, "The bar button with " + name + " is disabled.");
            return Target{
                *bar,
                {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2},
                std::nullopt};
        }
    }
    return std::nullopt;
}

// A point, in the window, on the link of each shown text view whose link shows `shown`. The
// glyphs' places are the text layout's own, so it looks along the lines for one on the link.
std::vector<Target> textViewLinks(const std::shared_ptr<UIWindow>& window,
                                  const std::string& shown) {
    std::vector<std::shared_ptr<UIView>> views;
    collect(
        window,
        [&](UIView& view) {
            const auto* text = dynamic_cast<UITextView*>(&view);
            return text && isVisible(view) && text->text().find(shown) != std::string::npos;
        },
        views);
    std::vector<Target> found;
    for (const auto& view : views) {
        const auto onLink = pointOnLinkShowing(static_cast<const UITextView&>(*view), shown);
        if (onLink && CGRectContainsPoint(window->bounds(), *onLink))
            found.push_back({view, *onLink, std::nullopt});
    }
    return found;
}

// The alert or action sheet shown over the window's screens, if any; its buttons are no views.
std::shared_ptr<UIAlertController> shownAlert(const std::shared_ptr<UIWindow>& window) {
    std::vector<std::shared_ptr<UIViewController>> pending{window->rootViewController()};
    while (!pending.empty()) {
        auto controller = pending.back();
        pending.pop_back();
        if (!controller)
            continue;
        if (auto alert = std::dynamic_pointer_cast<UIAlertController>(controller))
            return alert;
        pending.push_back(controller->presentedViewController());
        for (const auto& child : controller->children())
            pending.push_back(child);
    }
    return nullptr;
}

// The shown alert's button titled as the command's "text" names (without an "id"), if any.
std::shared_ptr<UIAlertController> alertWithButton(const json::object& command,
                                                   const std::shared_ptr<UIWindow>& window) {
    const auto label = text(command, "text");
    if (!label || command.contains("id"))
        return nullptr;
    auto alert = shownAlert(window);
    // Shown: presented and not on its way out.
    if (!alert || !alert->presentingViewController() || alert->isBeingDismissed())
        return nullptr;
    for (const auto& action : alert->actions())
        if (action->title() == *label && action->isEnabled())
            return alert;
    return nullptr;
}

// `forTouch`: the view must also be enabled and not covered.
Target resolve(const json::object& command, const std::shared_ptr<UIWindow>& window,
               bool forTouch = true) {
    const CGRect bounds = window->bounds();
    const auto id = text(command, "id");
    const auto label = text(command, "text");
    if (const auto link = text(command, "link"); link && !id && !label) {
        const auto targets = textViewLinks(window, *link);
        if (targets.empty())
            refuse(404, "No shown text view has the link \"" + *link + "\".");
        // Of several (a screen under the one in front), the one a finger reaches.
        for (const auto& target : targets) {
            const auto hit = window->hitTest(target.point);
            if (!forTouch || (hit && (hit == target.view || hit->isDescendant(*target.view))))
                return target;
        }
        refuse(409, "The link \"" + *link + "\" is covered.");
    }
    if (!id && !label) {
        const auto x = number(command, "x"), y = number(command, "y");
        if (!x || !y)
            refuse(400,
                   "Name the view by \"id\" or \"text\", a text view's link by \"link\", or "
                   "give the point's \"x\" and \"y\".");
        const CGPoint point{*x, *y};
        if (!CGRectContainsPoint(bounds, point))
            refuse(400, "The point (" + numberText(*x) + ", " + numberText(*y) +
                            ") lies outside the window (" + numberText(bounds.size.width) + " x " +
                            numberText(bounds.size.height) + " points).");
        return {nullptr, point};
    }
    std::string name = id ? "the identifier \"" + *id + "\"" : "";
    if (label)
        name += (id ? " and " : "") + std::string("the text \"") + *label + "\"";
    std::vector<std::shared_ptr<UIView>> found;
    collect(
        window,
        [&](UIView& view) {
            return (!id || view.accessibilityIdentifier() == *id) &&
                   (!label || visibleText(view).value_or("") == *label);
        },
        found);
    std::vector<std::shared_ptr<UIView>> shown;
    std::copy_if(found.begin(), found.end(), std::back_inserter(shown), [&](const auto& view) {
        const CGRect visible = intersection(frameInWindow(*view), bounds);
        return isVisible(*view) && visible.size.width > 0 && visible.size.height > 0;
    });
    if (shown.empty()) {
        if (label && !id) {
            if (auto item = tabBarItem(window, *label))
                return *item;
        }
        if (auto button = navigationBarButton(window, id, label, name))
            return *button;
        if (found.empty())
            refuse(404, "No view has " + name + ".");
        refuse(409, "The view with " + name + " is hidden or off the screen.");
    }
    const auto targetOf = [&](const std::shared_ptr<UIView>& view) {
        const CGRect visible = intersection(frameInWindow(*view), bounds);
        const CGPoint middle{visible.origin.x + visible.size.width / 2,
                             visible.origin.y + visible.size.height / 2};
        std::optional<bool> selected;
        if (const auto* control = dynamic_cast<const UIControl*>(view.get()))
            selected = control->isSelected();
        return Target{view, middle, selected};
    };
    if (!forTouch)
        return targetOf(shown.front());
    // Whatever takes the touch there must be the view, a part of it or what holds it. Of several
    // such views (a screen under the one in front), the one a finger reaches.
    const auto reaches = [&](const Target& target) {
        const auto hit = window->hitTest(target.point);
        return hit && (hit == target.view || hit->isDescendant(*target.view) ||
                       target.view->isDescendant(*hit));
    };
    for (const auto& view : shown) {
        auto target = targetOf(view);
        if (isEnabled(*view) && reaches(target))
            return target;
    }
    const auto& first = shown.front();
    if (!isEnabled(*first))
        refuse(409, "The view with " + name + " is disabled.");
    const auto hit = window->hitTest(targetOf(first).point);
    refuse(409, "The view with " + name + " is covered by " +
                    (hit ? describeView(*hit) : std::string("nothing that takes touches")) + ".");
}

json::array frameArray(CGRect frame) {
    return {coordinate(frame.origin.x), coordinate(frame.origin.y), coordinate(frame.size.width),
            coordinate(frame.size.height)};
}

// `focused`: the first responder of the view's window, which the tree marks.
void describeTree(const std::shared_ptr<UIView>& view, const UIView* focused, json::array& out) {
    if (!isVisible(*view))
        return;
    json::object entry{{"kind", view->kind()}, {"frame", frameArray(frameInWindow(*view))}};
    if (view.get() == focused)
        entry["focused"] = true;
    if (!view->accessibilityIdentifier().empty())
        entry["id"] = view->accessibilityIdentifier();
    if (auto shown = visibleText(*view))
        entry["text"] = *shown;
    if (auto* control = dynamic_cast<UIControl*>(view.get())) {
        entry["enabled"] = control->isEnabled();
        entry["selected"] = control->isSelected();
    } else if (!isEnabled(*view)) {
        entry["enabled"] = false;
    }
    if (const auto* scroll = view->asScrollView()) {
        entry["contentSize"] = json::array{coordinate(scroll->contentSize().width),
                                           coordinate(scroll->contentSize().height)};
        entry["contentOffset"] = json::array{coordinate(scroll->contentOffset().x),
                                             coordinate(scroll->contentOffset().y)};
    }
    if (auto* bar = dynamic_cast<UITabBar*>(view.get())) {
        json::array items;
        for (const auto& item : bar->items())
            items.push_back(json::value(item->title().value_or("")));
        entry["items"] = std::move(items);
        entry["selectedItem"] = bar->selectedItemIndex();
    }
    out.push_back(std::move(entry));
    // A navigation bar's buttons are no views; they follow the bar as entries of their own.
    if (auto* bar = dynamic_cast<UINavigationBar*>(view.get())) {
        for (const auto& button : bar->buttons()) {
            json::object item{{"kind", "UIBarButtonItem"},
                              {"frame", frameArray(bar->convertRect(button.frame, nullptr))},
                              {"enabled", button.isEnabled()}};
            if (button.isBack())
                item["back"] = true;
            else if (!button.item->accessibilityIdentifier().empty())
                item["id"] = button.item->accessibilityIdentifier();
            if (auto shown = navigationBarButtonText(button))
                item["text"] = *shown;
            out.push_back(std::move(item));
        }
    }
    for (const auto& subview : view->subviews())
        describeTree(subview, focused, out);
}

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
    if (found.size() != 1)
        return std::nullopt;
    const CGRect frame = intersection(frameInWindow(*found.front()), window->bounds());
    const CGPoint middle{frame.origin.x + frame.size.width / 2,
                         frame.origin.y + frame.size.height / 2};
    const auto hit = window->hitTest(middle);
    if (!hit || (hit != found.front() && !hit->isDescendant(*found.front())))
        return std::nullopt;
    return middle;
}

// The page goes back in its history when it has a page before the current one.
constexpr const char* pageBackScript =
    "(function () { var n = window.navigation;"
    " var can = n && 'canGoBack' in n ? n.canGoBack : history.length > 1;"
    " if (can) history.back(); return can; })()";

// Whether one of the page's fields has the focus (Escape then belongs to it).
constexpr const char* pageEditingScript =
    "(function () { var e = document.activeElement;"
    " return !!e && (e.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(e.tagName)); })()";

// The titles of the buttons that close the screen they are on.
bool closesScreen(const std::optional<std::string>& title) {
    return title && (*title == "Close" || *title == "Done" || *title == "Cancel");
}

// One way back from the screen in front; the last of a list is the frontmost.
struct BackStep {
    enum class Kind { page, stack, control, sheet };
    Kind kind;
    std::shared_ptr<UIView> view;
    std::shared_ptr<UIViewController> controller;  // a sheet's
    CGPoint point{};                               // a close control's middle
    std::string title;
};

// The ways back that the screen in front offers, in drawing order: a presented screen hides what
// it covers.
std::vector<BackStep> backSteps(const std::shared_ptr<UIWindow>& window) {
    std::shared_ptr<UIView> front = window;
    std::shared_ptr<UIViewController> presented;
    for (const auto& subview : window->subviews()) {
        auto controller = subview->owningViewController();
        if (controller && controller->view() == subview && isVisible(*subview) &&
            controller->presentingViewController() && !controller->isBeingDismissed()) {
            front = subview;
            presented = std::move(controller);
        }
    }
    std::vector<BackStep> steps;
    if (presented && presented->modalPresentationStyle() != UIModalPresentationStyle::fullScreen &&
        presented->modalPresentationStyle() != UIModalPresentationStyle::overFullScreen)
        steps.push_back({BackStep::Kind::sheet, front, presented});
    const auto reachable = [&](CGPoint point, const UIView& view) {
        const auto hit = window->hitTest(point);
        return hit && (hit.get() == &view || hit->isDescendant(view) || view.isDescendant(*hit));
    };
    std::vector<std::shared_ptr<UIView>> views;
    collect(
        front, [](UIView& view) { return isVisible(view); }, views);
    for (const auto& view : views) {
        if (std::dynamic_pointer_cast<WKWebView>(view)) {
            steps.push_back({BackStep::Kind::page, view});
            continue;
        }
        if (auto stack =
                std::dynamic_pointer_cast<UINavigationController>(view->owningViewController());
            stack && stack->view() == view && stack->viewControllers().size() > 1) {
            steps.push_back({BackStep::Kind::stack, view});
            continue;
        }
        if (auto* bar = dynamic_cast<UINavigationBar*>(view.get())) {
            for (const auto& button : bar->buttons()) {
                const CGRect frame = bar->convertRect(button.frame, nullptr);
                const CGPoint middle{frame.origin.x + frame.size.width / 2,
                                     frame.origin.y + frame.size.height / 2};
                if (!button.isBack() && button.isEnabled() &&
                    closesScreen(navigationBarButtonText(button)) && reachable(middle, *bar))
                    steps.push_back({BackStep::Kind::control, view, nullptr, middle,
                                     *navigationBarButtonText(button)});
            }
            continue;
        }
        if (auto* button = dynamic_cast<UIButton*>(view.get());
            button && button->isEnabled() && closesScreen(button->currentTitle())) {
            const CGRect frame = frameInWindow(*button);
            const CGPoint middle{frame.origin.x + frame.size.width / 2,
                                 frame.origin.y + frame.size.height / 2};
            if (reachable(middle, *button))
                steps.push_back(
                    {BackStep::Kind::control, view, nullptr, middle, *button->currentTitle()});
        }
    }
    return steps;
}

}  // namespace

struct ScreenCommands::Context : std::enable_shared_from_this<Context> {
    Device device;
    std::shared_ptr<UITouch> finger;         // the page's, while it is down
    std::shared_ptr<UIWindow> fingerWindow;  // the window it landed on, when not the key window

    void send(const std::shared_ptr<UIWindow>& window, const std::shared_ptr<UITouch>& touch,
              UITouchPhase phase, CGPoint at, double time) {
        touch->setPhase(phase);
        touch->setLocationInWindow(at);
        touch->setTimestamp(time);
        window->sendEvent(UIEvent{{touch}});
    }

    // A finger that lands at `from`, moves to `to` in steps over `duration`, rests for `rest` and
    // lifts.
    void gesture(const std::shared_ptr<UIWindow>& window, CGPoint from, CGPoint to, double duration,
                 double rest) {
        auto touch = std::make_shared<UITouch>();
        const double start = now();
        send(window, touch, UITouchPhase::began, from, start);
        const bool moves = from.x != to.x || from.y != to.y;
        for (int step = 1; moves && step <= swipeSteps; ++step) {
            const double share = double(step) / swipeSteps;
            send(window, touch, UITouchPhase::moved,
                 {from.x + (to.x - from.x) * share, from.y + (to.y - from.y) * share},
                 start + duration * share);
        }
        if (rest > 0)
            send(window, touch, UITouchPhase::stationary, to, start + duration + rest);
        send(window, touch, UITouchPhase::ended, to, start + duration + rest + tapDuration);
    }

    // The system's window (the keyboard's keys) where it takes a finger at `point`, else the
    // application's.
    static std::shared_ptr<UIWindow> windowTaking(const std::shared_ptr<UIWindow>& window,
                                                  CGPoint point) {
        if (auto system = UISystemWindow::existing(); system && system->viewTaking(point))
            return system;
        return window;
    }

    ScreenAnswer touch(const json::object& command) {
        const auto window = keyWindow();
        const auto phase = phaseNamed(text(command, "phase").value_or(""));
        const auto x = number(command, "x"), y = number(command, "y");
        if (!x || !y)
            refuse(400, "A touch needs \"x\" and \"y\".");
        if (phase == UITouchPhase::began) {
            if (finger)
                send(fingerWindow ? fingerWindow : window, finger, UITouchPhase::cancelled,
                     {*x, *y}, now());
            if (!CGRectContainsPoint(window->bounds(), {*x, *y}))
                refuse(400, "The point lies outside the window.");
            finger = std::make_shared<UITouch>();
            fingerWindow = windowTaking(window, {*x, *y});
        } else if (!finger) {
            refuse(409, "No finger is down: a touch begins first.");
        }
        auto touch = finger;
        auto touched = fingerWindow ? fingerWindow : window;
        if (phase == UITouchPhase::ended || phase == UITouchPhase::cancelled)
            finger = nullptr, fingerWindow = nullptr;
        send(touched, touch, phase, {*x, *y}, now());
        return ok();
    }

    ScreenAnswer tap(const json::object& command, double hold) {
        const auto window = keyWindow();
        // An alert's button takes the tap before the screens under the alert.
        if (auto alert = alertWithButton(command, window)) {
            if (!alert->tapAction(*text(command, "text")))
                refuse(409,
                       "The alert's button \"" + *text(command, "text") + "\" takes no tap now.");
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
        gesture(target.view ? window : windowTaking(window, target.point), target.point,
                target.point, 0, hold);
        json::object body{
            {"ok", true}, {"x", coordinate(target.point.x)}, {"y", coordinate(target.point.y)}};
        if (target.view)
            body["view"] = describeView(*target.view);
        return answer(std::move(body));
    }

    ScreenAnswer swipe(const json::object& command) {
        const auto window = keyWindow();
        const auto target = resolve(command, window);
        const double dx = number(command, "dx").value_or(0), dy = number(command, "dy").value_or(0);
        const CGPoint to{target.point.x + dx, target.point.y + dy};
        gesture(window, target.point, to, seconds(command, defaultSwipe, 10), 0);
        return ok();
    }

    ScreenAnswer scroll(const json::object& command) {
        const auto window = keyWindow();
        const auto target = resolve(command, window);
        const double dx = number(command, "dx").value_or(0), dy = number(command, "dy").value_or(0);
        std::shared_ptr<UIScrollView> scrollView;
        // A named view scrolls itself or the scroll view holding it, even where a field that
        // scrolls itself lies over its middle; a point scrolls what lies under it.
        for (auto view = target.view ? target.view : window->hitTest(target.point);
             view && !scrollView; view = view->superview()) {
            if (auto page = std::dynamic_pointer_cast<WKWebView>(view)) {
                page->scrollPage(window->convertPoint(target.point, page.get()), {dx, dy});
                return ok();
            }
            auto candidate = std::dynamic_pointer_cast<UIScrollView>(view);
            if (candidate && candidate->isScrollEnabled())
                scrollView = std::move(candidate);
        }
        if (!scrollView)
            refuse(409, "Nothing scrolls at that point.");
        const CGSize content = scrollView->contentSize();
        const CGSize size = scrollView->bounds().size;
        const auto clamp = [](CGFloat value, CGFloat limit) {
            return std::clamp<CGFloat>(value, 0, std::max<CGFloat>(0, limit));
        };
        const CGPoint offset = scrollView->contentOffset();
        scrollView->setContentOffset({clamp(offset.x + dx, content.width - size.width),
                                      clamp(offset.y + dy, content.height - size.height)});
        return ok();
    }

    ScreenAnswer type(const json::object& command) {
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

    ScreenAnswer key(const json::object& command) {
        const auto window = keyWindow();
        const auto name = text(command, "key").value_or("");
        const auto* named = std::find_if(std::begin(namedKeys), std::end(namedKeys),
                                         [&](const NamedKey& key) { return name == key.name; });
        if (named == std::end(namedKeys))
            refuse(400,
                   "\"key\" is one of \"return\", \"backspace\", \"delete\", \"tab\", "
                   "\"escape\", \"left\", \"right\", \"up\", \"down\", \"home\" and \"end\".");
        auto responder = window->firstResponder();
        auto* input = dynamic_cast<UIKeyInput*>(responder.get());
        // A page takes its keys itself.
        if (auto* page = dynamic_cast<WKWebView*>(responder.get())) {
            page->pressKey(named->pageKey);
            return ok();
        }
        if (name == "backspace" && !input) {
            // The keypad's key that deletes (the PIN pad's), when one shows.
            if (const auto key = keypadKey(window, [](const UIButton& button) {
                    return button.accessibilityLabel() == "Delete";
                })) {
                gesture(window, *key, *key, 0, 0);
                return answer({{"ok", true}, {"keypad", true}});
            }
        }
        if (name == "tab") {
            // The next visible field that takes the keyboard, after the current one.
            std::vector<std::shared_ptr<UIView>> fields;
            collect(
                window,
                [](UIView& view) { return view.canBecomeFirstResponder() && isVisible(view); },
                fields);
            if (fields.empty())
                refuse(409, "No field takes the keyboard.");
            auto at = std::find(fields.begin(), fields.end(), responder);
            auto next = at == fields.end() || std::next(at) == fields.end() ? fields.begin()
                                                                            : std::next(at);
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
            input->moveInsertionPoint(named->movement);
        }
        return ok();
    }

    // Escape with nothing being edited (no native field, no field of a page) leaves the screen,
    // as Back does; a page is asked whether one of its fields has the focus.
    bool escapesToBack(const json::object& command) {
        if (text(command, "key").value_or("") != "escape")
            return false;
        const auto responder = keyWindow()->firstResponder();
        return !dynamic_cast<UIKeyInput*>(responder.get()) ||
               std::dynamic_pointer_cast<WKWebView>(responder);
    }

    void escape(UniqueFunction<void(ScreenAnswer)> reply) {
        std::shared_ptr<UIView> responder;
        try {
            responder = keyWindow()->firstResponder();
        } catch (const Error& error) {
            return reply(failure(static_cast<int>(error.code()), error.localizedDescription()));
        }
        auto page = std::dynamic_pointer_cast<WKWebView>(responder);
        if (!page)
            return back(std::move(reply));
        page->evaluateJavaScript(
            pageEditingScript,
            [self = shared_from_this(), page, reply = std::move(reply)](auto result) mutable {
                if (result && result.value() && result.value()->boolValue() &&
                    *result.value()->boolValue()) {
                    page->pressKey("Escape");
                    return reply(ok());
                }
                self->back(std::move(reply));
            });
    }

    // The system's way back from the screen in front, as a person finds it: the frontmost of a
    // page's history, a navigation stack and a close button of that screen, else a sheet swiped
    // down. An alert takes its cancel action.
    void back(UniqueFunction<void(ScreenAnswer)> reply) {
        std::shared_ptr<UIWindow> window;
        try {
            window = keyWindow();
        } catch (const Error& error) {
            return reply(failure(static_cast<int>(error.code()), error.localizedDescription()));
        }
        if (auto alert = shownAlert(window);
            alert && alert->presentingViewController() && !alert->isBeingDismissed()) {
            for (const auto& action : alert->actions()) {
                if (action->style() == UIAlertAction::Style::cancel && action->isEnabled() &&
                    alert->tapAction(action->title().value_or("")))
                    return reply(answer({{"ok", true}, {"back", "alert"}}));
            }
            return reply(failure(
                409, "The alert in front has no cancel button: choose one of its buttons."));
        }
        goBack(window, backSteps(window), std::move(reply));
    }

    void goBack(std::shared_ptr<UIWindow> window, std::vector<BackStep> steps,
                UniqueFunction<void(ScreenAnswer)> reply) {
        while (!steps.empty()) {
            auto step = std::move(steps.back());
            steps.pop_back();
            switch (step.kind) {
                case BackStep::Kind::page: {
                    // Answers after the page said whether its history had a page to go back to.
                    auto page = std::static_pointer_cast<WKWebView>(step.view);
                    return page->evaluateJavaScript(
                        pageBackScript,
                        [self = shared_from_this(), window, steps = std::move(steps),
                         reply = std::move(reply)](auto result) mutable {
                            const bool wentBack = result && result.value() &&
                                                  result.value()->boolValue() &&
                                                  *result.value()->boolValue();
                            if (wentBack)
                                return reply(answer({{"ok", true}, {"back", "page"}}));
                            self->goBack(std::move(window), std::move(steps), std::move(reply));
                        });
                }
                case BackStep::Kind::stack:
                    std::dynamic_pointer_cast<UINavigationController>(
                        step.view->owningViewController())
                        ->popViewController(true);
                    return reply(answer({{"ok", true}, {"back", "stack"}}));
                case BackStep::Kind::control:
                    gesture(window, step.point, step.point, 0, 0);
                    return reply(answer({{"ok", true}, {"back", step.title}}));
                case BackStep::Kind::sheet:
                    if (step.controller->presentationController()->dismissBySwipe())
                        return reply(answer({{"ok", true}, {"back", "sheet"}}));
                    break;
            }
        }
        reply(failure(409,
                      "No way back from this screen: it shows no earlier page, no close button "
                      "and is no sheet."));
    }

    ScreenAnswer control(const json::object& command) {
        const auto name = text(command, "name").value_or("");
        auto application = UIApplication::shared();
        if (name == "background") {
            if (application->applicationState() == UIApplicationState::background)
                refuse(409, "The application is in the background already.");
            application->resignActive();
            application->enterBackground();
        } else if (name == "foreground") {
            if (application->applicationState() != UIApplicationState::background)
                refuse(409, "The application is not in the background.");
            application->enterForeground();
            application->becomeActive();
        } else if (name == "sleep") {
            const double duration = seconds(command, 0, 7 * 24 * 3600);
            device.sleep(duration);
        } else if (name == "network") {
            const auto* on = command.if_contains("on");
            if (!on || !on->is_bool())
                refuse(400, "\"on\" must be true or false.");
            // Connections are cut before the monitors hear of it, as a radio turned off would.
            device.network->setRefusesConnections(!on->get_bool());
            device.network->setPath(on->get_bool() ? ScriptedNetworkPathSource::online()
                                                   : ScriptedNetworkPathSource::offline());
        } else if (name == "openURL") {
            const auto text = ::text(command, "url");
            const auto url = text ? URL::make(*text) : std::nullopt;
            if (!url || !url->scheme())
                refuse(400, "\"url\" must be an absolute URL.");
            if (!application->openURLFromSystem(*url))
                refuse(409, "The application does not open " + *text + ".");
        } else if (name == "push") {
            const auto* payload = command.if_contains("payload");
            if (!payload || !payload->is_object())
                refuse(400, "\"payload\" must be a JSON object.");
            auto delivered = UNUserNotificationCenter::current()->deliverPushPayloadJSON(
                json::serialize(*payload));
            if (!delivered)
                refuse(400, delivered.error()->localizedDescription());
        } else if (name == "captured") {
            const auto* on = command.if_contains("on");
            if (!on || !on->is_bool())
                refuse(400, "\"on\" must be true or false.");
            // As a screen recording starting or stopping: the screen's state changes, then the
            // notification tells of it.
            UIScreen::setScreens({UIScreen::State{.captured = on->get_bool()}});
            NotificationCenter::defaultCenter()->post(UIScreen::capturedDidChangeNotification);
        } else if (name == "pagePictures") {
            const auto* on = command.if_contains("on");
            const auto path = text(command, "path");
            if (!on || !on->is_bool() || (!on->get_bool() && !path))
                refuse(400, "\"on\" must be true or false, and \"path\" names the pages when off.");
            // As a page too busy to paint: the browser's pictures of it come no more.
            WKWebView::holdSnapshotAnswers(on->get_bool() ? std::nullopt : path);
        } else {
            refuse(400,
                   "\"name\" is one of \"background\", \"foreground\", \"sleep\", \"network\", "
                   "\"openURL\", \"push\", \"captured\" and \"pagePictures\".");
        }
        return ok();
    }

    ScreenAnswer tree() {
        json::array views;
        const auto window = keyWindow();
        describeTree(window, window->firstResponder().get(), views);
        if (device.windowsAbove) {
            for (const auto& above : device.windowsAbove())
                describeTree(above, nullptr, views);
        }
        return answer({{"views", std::move(views)}});
    }

    // Asks again every interval of the clock until the view shows (or, `gone`, no longer shows)
    // or the time is up.
    void wait(json::object command, bool gone, double deadline,
              UniqueFunction<void(ScreenAnswer)> reply) {
        std::string missing;
        try {
            if (!gone && alertWithButton(command, keyWindow()))
                return reply(answer({{"ok", true}, {"alert", true}}));
            const auto target = resolve(command, keyWindow(), false);
            const auto* selected = command.if_contains("selected");
            if (!gone && selected && target.selected != selected->as_bool()) {
                missing = describeView(*target.view) +
                          (selected->as_bool() ? " is not selected" : " is selected");
            } else if (!gone) {
                // The point a tap on it would touch: a bar button's, whose frame is its bar's.
                return reply(answer({{"ok", true},
                                     {"view", describeView(*target.view)},
                                     {"frame", frameArray(frameInWindow(*target.view))},
                                     {"point", json::array{target.point.x, target.point.y}}}));
            } else {
                missing = "still shows " + describeView(*target.view);
            }
        } catch (const Error& error) {
            if (error.code() != 404 && error.code() != 409)
                return reply(failure(static_cast<int>(error.code()), error.localizedDescription()));
            if (gone)
                return reply(ok());
            missing = error.localizedDescription();
        }
        if (now() >= deadline)
            return reply(failure(408, "Not in time: " + missing));
        DispatchQueue::main()->asyncAfter(
            waitInterval, [self = shared_from_this(), command = std::move(command), gone, deadline,
                           reply = std::move(reply)]() mutable {
                self->wait(std::move(command), gone, deadline, std::move(reply));
            });
    }
};

ScreenCommands::ScreenCommands(Device device) : context_(std::make_shared<Context>()) {
    context_->device = std::move(device);
}

ScreenCommands::~ScreenCommands() = default;

void ScreenCommands::run(const std::string& body, UniqueFunction<void(ScreenAnswer)> reply) {
    json::object command;
    try {
        boost::system::error_code error;
        auto parsed = json::parse(body, error);
        if (error || !parsed.is_object())
            return reply(failure(400, "The command must be a JSON object."));
        command = std::move(parsed.get_object());
        const auto action = text(command, "action");
        if (!action)
            return reply(failure(400, "The command names no \"action\"."));
        const bool acts = *action != "tree" && *action != "shot" && *action != "wait";
        ScreenAnswer result;
        if (*action == "touch")
            result = context_->touch(command);
        else if (*action == "tap")
            result = context_->tap(command, 0);
        else if (*action == "hold")
            result = context_->tap(command, seconds(command, defaultHold, 60));
        else if (*action == "swipe")
            result = context_->swipe(command);
        else if (*action == "scroll")
            result = context_->scroll(command);
        else if (*action == "type")
            result = context_->type(command);
        else if (*action == "key" && !context_->escapesToBack(command))
            result = context_->key(command);
        else if (*action == "key" || *action == "back") {
            auto acted = [reply = std::move(reply),
                          didAct = context_->device.didAct](ScreenAnswer result) mutable {
                if (didAct)
                    didAct();
                reply(std::move(result));
            };
            return *action == "key" ? context_->escape(std::move(acted))
                                    : context_->back(std::move(acted));
        } else if (*action == "control")
            result = context_->control(command);
        else if (*action == "tree")
            result = context_->tree();
        else if (*action == "wait") {
            const double limit = seconds(command, 10, waitLimit);
            const auto* gone = command.if_contains("gone");
            if (gone && !gone->is_bool())
                return reply(failure(400, "\"gone\" must be true or false."));
            const auto* selected = command.if_contains("selected");
            if (selected && !selected->is_bool())
                return reply(failure(400, "\"selected\" must be true or false."));
            return context_->wait(std::move(command), gone && gone->get_bool(), now() + limit,
                                  std::move(reply));
        } else if (*action == "shot") {
            keyWindow();
            return context_->device.draw([reply = std::move(reply)](auto png) mutable {
                reply({200, "image/png", std::string(png.begin(), png.end())});
            });
        } else
            return reply(failure(400, "Unknown action \"" + *action +
                                          "\": touch, tap, hold, swipe, scroll, type, key, back, "
                                          "control, wait, tree or shot."));
        if (acts && context_->device.didAct)
            context_->device.didAct();
        reply(std::move(result));
    } catch (const Error& error) {
        reply(failure(static_cast<int>(error.code()), error.localizedDescription()));
    }
}
