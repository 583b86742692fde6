/*
 * Turns a command's words into a place on the screen, and the screen back into words. Lookups walk
 * the view tree depth first with collect(), so matches come parents before children, and resolve()
 * makes a Target from them: a view, a window point and, where there is one, a selected state. When
 * it finds nothing to use it refuses with 400 for a command that cannot be carried out as written,
 * 404 for nothing found and 409 for something found but not usable now. wait() depends on that
 * split, since it tries again after 404 and 409 but not after other codes.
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
            // Items share the bar's width equally: in a bar at x 0, 390 wide with 3 items, item 1
            // gets x = 130 * 1.5 = 195. The point lies at most 24 points below the bar's top, so a
            // bar 83 high gives 24, not 41.5.
            return Target{view,
                          {frame.origin.x + width * (static_cast<CGFloat>(i) + 0.5),
                           frame.origin.y + std::min<CGFloat>(frame.size.height / 2, 24)},
                          bar.selectedItemIndex() == i};
        }
    }
    return std::nullopt;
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
            // A back button can be found by its text but not by an id; isBack() is tested first so
            // that `item` is not read for one.
            if (id && (button.isBack() || button.item->accessibilityIdentifier() != *id))
                continue;
            if (label && navigationBarButtonText(button) != *label)
                continue;
            const CGRect frame = (*bar)->convertRect(button.frame, nullptr);
            if (!button.isEnabled())
                refuse(409, "The bar button with " + name + " is disabled.");
            // The bar stands in as the view, so only the point tells this button from the others
            // in the bar.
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
        // A link scrolled out of the window has no point a finger could touch, so it counts as not
        // shown.
        if (onLink && CGRectContainsPoint(window->bounds(), *onLink))
            found.push_back({view, *onLink, std::nullopt});
    }
    return found;
}

json::array frameArray(CGRect frame) {
    return {coordinate(frame.origin.x), coordinate(frame.origin.y), coordinate(frame.size.width),
            coordinate(frame.size.height)};
}

// Whether a touch in the middle of `frame` (window points) reaches something other than `view`,
// a part of it or what holds it: a control out of a finger's reach, as a tap would find it.
bool coveredAt(UIWindow& window, const UIView& view, CGRect frame) {
    // Only the part inside the window counts: a frame from x 300 to 500 in a window 390 wide is
    // tested at x 345. A frame wholly outside leaves no such part.
    const CGRect visible = intersection(frame, window.bounds());
    if (visible.size.width <= 0 || visible.size.height <= 0)
        return true;
    const auto hit = window.hitTest(
        {visible.origin.x + visible.size.width / 2, visible.origin.y + visible.size.height / 2});
    // A hit on an ancestor passes, because a view that takes no touches itself leaves them to what
    // holds it. A hit in another branch of the tree means that something lies on top.
    return !hit || !(hit.get() == &view || hit->isDescendant(view) || view.isDescendant(*hit));
}

// `focused`: the first responder of the view's window, which the tree marks.
void describeTree(const std::shared_ptr<UIView>& view, UIWindow& window, const UIView* focused,
                  json::array& out) {
    if (!isVisible(*view))
        return;
    const CGRect frame = frameInWindow(*view);
    json::object entry{{"kind", view->kind()}, {"frame", frameArray(frame)}};
    if (view.get() == focused)
        entry["focused"] = true;
    if (!view->accessibilityIdentifier().empty())
        entry["id"] = view->accessibilityIdentifier();
    if (auto shown = visibleText(*view))
        entry["text"] = *shown;
    if (auto* control = dynamic_cast<UIControl*>(view.get())) {
        entry["enabled"] = control->isEnabled();
        entry["selected"] = control->isSelected();
        if (coveredAt(window, *view, frame))
            entry["covered"] = true;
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
        // Untitled items still take a place in the list, so that "selectedItem" is an index into
        // it.
        for (const auto& item : bar->items())
            items.push_back(json::value(item->title().value_or("")));
        entry["items"] = std::move(items);
        entry["selectedItem"] = bar->selectedItemIndex();
    }
    // Added before the subviews are visited, which makes the output one flat list in tree order;
    // the nesting itself is not recorded.
    out.push_back(std::move(entry));
    // A navigation bar's buttons are no views; they follow the bar as entries of their own.
    if (auto* bar = dynamic_cast<UINavigationBar*>(view.get())) {
        for (const auto& button : bar->buttons()) {
            const CGRect buttonFrame = bar->convertRect(button.frame, nullptr);
            json::object item{{"kind", "UIBarButtonItem"},
                              {"frame", frameArray(buttonFrame)},
                              {"enabled", button.isEnabled()}};
            if (coveredAt(window, *bar, buttonFrame))
                item["covered"] = true;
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
        describeTree(subview, window, focused, out);
}

}  // namespace

namespace screen_commands {

// Neither the view nor an ancestor may be hidden or nearly transparent. Alphas are compared one by
// one, not multiplied: 0.1 inside 0.05 passes. Position plays no part, so resolve() also
// intersects the frame with the window.
bool isVisible(const UIView& view) {
    for (const UIView* current = &view; current;) {
        if (current->isHidden() || current->alpha() < 0.01)
            return false;
        auto parent = current->superview();
        current = parent.get();
    }
    return true;
}

// Looks at the view alone, not at what holds it. A view that is neither a control nor a text field
// counts as enabled.
bool isEnabled(const UIView& view) {
    if (const auto* control = dynamic_cast<const UIControl*>(&view))
        return control->isEnabled();
    if (const auto* field = dynamic_cast<const UITextField*>(&view))
        return field->isEnabled();
    return true;
}

// resolve() matches a command's "text" against this and the tree prints it, so both must keep
// using it for a text read from the tree to name the same view again. The kinds tested first never
// fall back to their accessibility label.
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

// Appends to `found` without clearing it. A view that does not match is still searched, hidden or
// not, so a predicate that wants only shown views has to test isVisible() itself.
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

// Rectangles that do not overlap give a zero size, never a negative one: spans 0 to 50 and 80 to
// 120 give left 80, right 50 and width 0. The origin of such a result means nothing, so test the
// size first.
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

std::optional<std::string> navigationBarButtonText(const UINavigationBarButton& button) {
    if (button.isBack())
        return button.backTitle;
    return button.item->title();
}

std::shared_ptr<UIAlertController> shownAlert(const std::shared_ptr<UIWindow>& window) {
    // Works as a stack: the controller pushed last is looked at next, so children, the last one
    // first, are searched before the controller that their parent presents.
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

// Answers null instead of refusing, so that tap() and wait() can go on to resolve(). Only titles
// are compared, so a command with an "id" never means an alert's button.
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

// Tries a link given alone, then a bare point, then id and text. With `forTouch`, a view found by
// id or text must also be enabled and reached by a hit test; without it, being shown is enough,
// which is what wait() asks for.
Target resolve(const json::object& command, const std::shared_ptr<UIWindow>& window,
               bool forTouch) {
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
            // Stricter than for views below: a hit on what merely holds the text view is not
            // enough.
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
            // When both are given, both must hold. Hidden views are collected too, so that the
            // refusals below can tell a missing view (404) from a hidden one (409).
            return (!id || view.accessibilityIdentifier() == *id) &&
                   (!label || visibleText(view).value_or("") == *label);
        },
        found);
    std::vector<std::shared_ptr<UIView>> shown;
    std::copy_if(found.begin(), found.end(), std::back_inserter(shown), [&](const auto& view) {
        const CGRect visible = intersection(frameInWindow(*view), bounds);
        return isVisible(*view) && visible.size.width > 0 && visible.size.height > 0;
    });
    // Bar items come in only when no shown view matches, so a view with the same text wins over
    // them. Tab bar items are left out when an id is given, as tabBarItem() compares titles alone.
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
    // Aims at the middle of the visible part, not of the whole view: one from y 700 to 1000 in a
    // window 844 high gives y 772.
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
    // When no match can be touched, the refusal speaks of the first one, and being disabled is
    // reported ahead of being covered.
    const auto& first = shown.front();
    if (!isEnabled(*first))
        refuse(409, "The view with " + name + " is disabled.");
    const auto hit = window->hitTest(targetOf(first).point);
    refuse(409, "The view with " + name + " is covered by " +
                    (hit ? describeView(*hit) : std::string("nothing that takes touches")) + ".");
}

}  // namespace screen_commands

ScreenAnswer ScreenCommands::Context::tree() {
    json::array views;
    const auto window = keyWindow();
    describeTree(window, *window, window->firstResponder().get(), views);
    if (device.windowsAbove) {
        // These windows get no focus mark, and each is hit-tested within itself, so "covered" says
        // nothing about the windows over it.
        for (const auto& above : device.windowsAbove())
            describeTree(above, *above, nullptr, views);
    }
    return answer({{"views", std::move(views)}});
}

// Looks once and, if the wish is not met, puts another look on the main queue, so nothing blocks
// in between. keyWindow() is asked anew each time, which picks up a window that has replaced
// another. `deadline` is a moment on the clock of now(), not a span.
void ScreenCommands::Context::wait(json::object command, bool gone, double deadline,
                                   UniqueFunction<void(ScreenAnswer)> reply) {
    std::string missing;
    try {
        if (!gone && alertWithButton(command, keyWindow()))
            return reply(answer({{"ok", true}, {"alert", true}}));
        const auto target = resolve(command, keyWindow(), false);
        const auto* selected = command.if_contains("selected");
        // An empty selected state equals neither true nor false, so a view without one keeps the
        // wait going until the deadline.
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
        // Other codes, such as 400, mean that the command itself is wrong, which waiting would not
        // change.
        if (error.code() != 404 && error.code() != 409)
            return reply(failure(static_cast<int>(error.code()), error.localizedDescription()));
        // A view that is hidden or off the screen counts as gone too.
        if (gone)
            return reply(ok());
        missing = error.localizedDescription();
    }
    // Checked after the look, so a deadline already past still gets one try, and the reply tells
    // what that last look found.
    if (now() >= deadline)
        return reply(failure(408, "Not in time: " + missing));
    // The shared pointer keeps the context alive until the next look. `command` and `reply` are
    // moved into the lambda, so neither may be used after this call; `mutable` lets the lambda
    // move them on again.
    DispatchQueue::main()->asyncAfter(
        waitInterval, [self = shared_from_this(), command = std::move(command), gone, deadline,
                       reply = std::move(reply)]() mutable {
            self->wait(std::move(command), gone, deadline, std::move(reply));
        });
}
