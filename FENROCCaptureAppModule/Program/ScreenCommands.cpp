/*
 * Takes a command as JSON text, checks it, carries it out and answers with a status and a body.
 * The helpers at the top are shared by the handlers: a check that fails throws through refuse(),
 * and the catch in run() turns it into the answer. Handlers that finish at once return their
 * answer to run(), which reports the action and replies. Back, escape, wait and shot are given the
 * reply callback instead, because their result may come later, and run() must then return without
 * replying itself.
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

namespace screen_commands {

// The status travels as the error's code and the reason as its description, so refuse(409, ...)
// comes out of run() as a 409 answer. As it never returns, callers use the checked value right
// after it.
[[noreturn]] void refuse(int status, std::string reason) {
    throw Error(errorDomain, status, {{NSLocalizedDescriptionKey, std::move(reason)}});
}

json::value coordinate(CGFloat value) {
    // 120.0 becomes 120, while 12.5 stays as it is. The bound keeps the cast within the integer's
    // range; infinity and NaN fail the test and are passed on as doubles.
    if (value == std::floor(value) && std::abs(value) < 1e9)
        return static_cast<std::int64_t>(value);
    return value;
}

std::string numberText(double value) {
    std::ostringstream text;
    // The stream's default of six significant digits applies: 0.5 gives "0.5" and 1234567 gives
    // "1.23457e+06".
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

// A missing key is no error and gives nothing, so each caller decides whether it is required. A
// key that is present with another type, null included, is refused.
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
    // Integers and decimals both pass, so 3 and 3.0 mean the same to a caller.
    if (!value->is_number())
        refuse(400, std::string("\"") + key + "\" must be a number.");
    const double number = value->to_number<double>();
    // Infinity or NaN would slip into coordinates and times, where later comparisons could not be
    // relied on.
    if (!std::isfinite(number))
        refuse(400, std::string("\"") + key + "\" must be a finite number.");
    return number;
}

double seconds(const json::object& command, double fallback, double limit) {
    const double value = number(command, "seconds").value_or(fallback);
    // Both ends are allowed, and a value outside is refused rather than clamped. With a limit of
    // 60, 60 passes and 60.5 is answered 400.
    if (value < 0 || value > limit)
        refuse(400, "\"seconds\" must lie between 0 and " + std::to_string(int(limit)) + ".");
    return value;
}

// Never returns null: without a window it throws, so callers go on without a check. The layout
// pass comes first so that frames and hit tests work on current positions.
std::shared_ptr<UIWindow> keyWindow() {
    auto window = UIApplication::shared()->keyWindow();
    if (!window)
        refuse(409, "No window is on the screen yet.");
    window->layoutIfNeeded();
    return window;
}

double now() {
    // Read from the current Clock rather than the system's directly. run() builds the deadline of
    // a wait from this value, so it must be compared with the same clock.
    return std::chrono::duration<double>(Clock::current()->now().time_since_epoch()).count();
}

}  // namespace screen_commands

// Each branch checks its arguments before it acts, and a refusal leaves by exception, so reaching
// the end means that the named change was asked for and accepted.
ScreenAnswer ScreenCommands::Context::control(const json::object& command) {
    const auto name = text(command, "name").value_or("");
    auto application = UIApplication::shared();
    if (name == "background") {
        if (application->applicationState() == UIApplicationState::background)
            refuse(409, "The application is in the background already.");
        // An application stops being active before it enters the background, and the way back
        // below runs in the opposite order; its observers expect that sequence.
        application->resignActive();
        application->enterBackground();
    } else if (name == "foreground") {
        if (application->applicationState() != UIApplicationState::background)
            refuse(409, "The application is not in the background.");
        application->enterForeground();
        application->becomeActive();
    } else if (name == "sleep") {
        // Without "seconds" the clock moves by 0. The limit is seven days, 604800 seconds.
        const double duration = seconds(command, 0, 7 * 24 * 3600);
        device.sleep(duration);
    } else if (name == "network") {
        const auto* on = command.if_contains("on");
        // A missing "on" is refused rather than read as false, which would cut the network by
        // accident.
        if (!on || !on->is_bool())
            refuse(400, "\"on\" must be true or false.");
        // Connections are cut before the monitors hear of it, as a radio turned off would.
        device.network->setRefusesConnections(!on->get_bool());
        device.network->setPath(on->get_bool() ? ScriptedNetworkPathSource::online()
                                               : ScriptedNetworkPathSource::offline());
    } else if (name == "openURL") {
        // The local variable hides the function of the same name from its own initializer on, so
        // the call has to be qualified.
        const auto text = ::text(command, "url");
        const auto url = text ? URL::make(*text) : std::nullopt;
        // A relative address such as "page/1" has no scheme and is refused. Past this check the
        // text is known to be present, which the message below relies on.
        if (!url || !url->scheme())
            refuse(400, "\"url\" must be an absolute URL.");
        if (!application->openURLFromSystem(*url))
            refuse(409, "The application does not open " + *text + ".");
    } else if (name == "push") {
        const auto* payload = command.if_contains("payload");
        if (!payload || !payload->is_object())
            refuse(400, "\"payload\" must be a JSON object.");
        // The payload goes back into JSON text, the form the notification center takes. If it is
        // rejected, its own description becomes the reason of the 400.
        auto delivered =
            UNUserNotificationCenter::current()->deliverPushPayloadJSON(json::serialize(*payload));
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
        // "path" is required only when turning pictures off; with "on" true it is ignored, though
        // it must still be a text if given.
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

// The context is held by a shared pointer because its callbacks keep it through
// shared_from_this(). A page that answers after this object is gone still finds it alive.
ScreenCommands::ScreenCommands(Device device) : context_(std::make_shared<Context>()) {
    context_->device = std::move(device);
}

ScreenCommands::~ScreenCommands() = default;

void ScreenCommands::run(const std::string& body, UniqueFunction<void(ScreenAnswer)> reply) {
    json::object command;
    try {
        boost::system::error_code error;
        // The error code form is used because the catch below handles Error alone and would miss
        // an exception thrown by the parser.
        auto parsed = json::parse(body, error);
        if (error || !parsed.is_object())
            return reply(failure(400, "The command must be a JSON object."));
        command = std::move(parsed.get_object());
        const auto action = text(command, "action");
        if (!action)
            return reply(failure(400, "The command names no \"action\"."));
        // Tells input from mere reading. Of the three names, only "tree" gets as far as the check
        // at the end; the other two return earlier.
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
            // A look at the way back acts on nothing.
            const auto* look = command.if_contains("look");
            // Reached by "back" and by a "key" whose Escape no native field takes. Both have
            // "look" checked, but only "back" follows it.
            if (look && !look->is_bool())
                return reply(failure(400, "\"look\" must be true or false."));
            // Returns before the wrapper below is made, so a look does not report an action.
            if (*action == "back" && look && look->get_bool())
                return context_->back(std::move(reply), true);
            // The callback is copied in because the answer may come after run() has returned. It
            // is called before the reply, as for the other actions, and here for a refusal as
            // well.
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
            // Ten seconds unless the command says otherwise. The deadline is a point in time: at
            // 100 with a limit of 10, the wait is over at 110.
            const double limit = seconds(command, 10, waitLimit);
            const auto* gone = command.if_contains("gone");
            if (gone && !gone->is_bool())
                return reply(failure(400, "\"gone\" must be true or false."));
            const auto* selected = command.if_contains("selected");
            // Checked before the wait begins, so a wrong type is answered at once and not in the
            // middle of the polling.
            if (selected && !selected->is_bool())
                return reply(failure(400, "\"selected\" must be true or false."));
            return context_->wait(std::move(command), gone && gone->get_bool(), now() + limit,
                                  std::move(reply));
        } else if (*action == "shot") {
            // Called for its effects: it refuses with 409 when there is no window and brings the
            // layout up to date before the drawing. The reply is still in place here, so the catch
            // can answer.
            keyWindow();
            return context_->device.draw([reply = std::move(reply)](auto png) mutable {
                reply({200, "image/png", std::string(png.begin(), png.end())});
            });
        } else
            return reply(failure(400, "Unknown action \"" + *action +
                                          "\": touch, tap, hold, swipe, scroll, type, key, back, "
                                          "control, wait, tree or shot."));
        // A refused command has thrown past this point, so just the accepted ones are reported.
        // The call comes before the reply, so the caller hears of success after the device has
        // been told.
        if (acts && context_->device.didAct)
            context_->device.didAct();
        reply(std::move(result));
    } catch (const Error& error) {
        reply(failure(static_cast<int>(error.code()), error.localizedDescription()));
    }
}
