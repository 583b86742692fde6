#pragma once
// The program's screen as the tour uses it: one look at the view tree at a time (`views()`), read
// as often as a step needs, and the taps, keys, waits and device controls of its command channel.
// A refused command or a wait that runs out records a failure where the step called it and ends
// the step (`StepFailed`), so that a step reads as the person's actions it stands for.

#include <boost/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UIKit/CGGeometry.h"
#include "TestSupport/ScreenDriver.h"

// Thrown once a step's failure is recorded; the tour catches it and stops at that step.
struct StepFailed {};

// Records `message` as a failure at `where` and ends the step.
[[noreturn]] void failStep(const std::string& message,
                           std::source_location where = std::source_location::current());
// Ends the step with `message` unless `condition` holds.
void require(bool condition, const std::string& message,
             std::source_location where = std::source_location::current());

// Looks at `holds` until it is true, `between` each look (by default a twentieth of a second);
// a wait that runs out of `limit` ends the step with what it waited for.
void waitUntil(std::string_view what, const std::function<bool()>& holds,
               std::chrono::milliseconds limit = std::chrono::seconds(30),
               const std::function<void()>& between = {},
               std::source_location where = std::source_location::current());

// The middle of a frame, where a finger taps it.
CGPoint middleOf(const CGRect& frame);
// The colours of a picture of the 390-point window inside `frame` (window points), row by row;
// empty when the picture is none.
std::vector<std::uint32_t> coloursIn(const std::string& png, const CGRect& frame);

// The views of one look at the screen, back to front: of several views showing the same text
// (the case's read-only field under the drawer's form of the same name), the last is on top.
class Views {
  public:
    // The screen's answer to "tree".
    explicit Views(std::string tree);

    const std::string& tree() const { return tree_; }
    std::size_t size() const { return views_.size(); }

    // The first and the last view whose `key` ("id", "kind", "text") is `value`.
    std::optional<CGRect> first(std::string_view key, std::string_view value) const;
    std::optional<CGRect> last(std::string_view key, std::string_view value) const;
    std::size_t count(std::string_view key, std::string_view value) const;
    // The first view of `kind` after the last view showing `label` that such a view follows.
    std::optional<CGRect> after(std::string_view label, std::string_view kind) const;
    // The last view of `kind` before the last view showing `label`.
    std::optional<CGRect> before(std::string_view label, std::string_view kind) const;
    // How many views of `kind` follow the last one showing `label`.
    std::size_t countAfter(std::string_view label, std::string_view kind) const;
    // Every view whose `kind` is `kind`.
    std::vector<CGRect> ofKind(std::string_view kind) const;

    // Whether a view has every member of `match` ("kind", "id", "text", "selected", ...).
    bool shows(const boost::json::object& match) const;
    // The error texts on the screen ("Internal error", "No available connection", ...), and an
    // error view's kind when the view shows no text of its own.
    std::vector<std::string> errors() const;
    // The texts on the screen, for a failure's message.
    std::string texts() const;

    // A field's label, also with the mark (an attachment character) of the field's error.
    static bool isLabel(std::string_view text, std::string_view label);

  private:
    static bool tabBarShows(const boost::json::object& bar, const boost::json::object& match);

    struct View {
        boost::json::object entry;
        CGRect frame;
        std::string_view member(std::string_view key) const;
    };
    std::string tree_;
    std::vector<View> views_;
};

class TourScreen {
  public:
    explicit TourScreen(ScreenDriver driver) : driver_(std::move(driver)) {}
    const ScreenDriver& driver() const { return driver_; }

    // One look at the view tree.
    Views views(std::source_location where = std::source_location::current()) const;
    // The window's picture (PNG); empty when the screen drew none.
    std::string picture() const;

    // Each command ends the step when the screen refuses it.
    void command(boost::json::object command,
                 std::source_location where = std::source_location::current()) const;
    void tap(boost::json::object target,
             std::source_location where = std::source_location::current()) const;
    void tapText(const std::string& text,
                 std::source_location where = std::source_location::current()) const;
    void tapAt(const CGRect& frame,
               std::source_location where = std::source_location::current()) const;
    // The middle of the last view (the one on top) whose `key` is `value`.
    void tapLast(std::string_view key, const std::string& value,
                 std::source_location where = std::source_location::current()) const;
    void type(const std::string& text,
              std::source_location where = std::source_location::current()) const;
    void key(const std::string& key,
             std::source_location where = std::source_location::current()) const;
    // The key, when something takes it; whether it did.
    bool tryKey(const std::string& key) const;
    void scroll(boost::json::object how,
                std::source_location where = std::source_location::current()) const;

    // Until a view matching `target` shows (or, with `gone`, no longer does), at most `seconds`.
    void waitFor(const boost::json::object& target, double seconds = 30,
                 std::source_location where = std::source_location::current()) const;
    void waitForGone(const boost::json::object& target, double seconds = 30,
                     std::source_location where = std::source_location::current()) const;
    // Whether a view matching `target` shows within `seconds`.
    bool showsWithin(const boost::json::object& target, double seconds) const;
    // The answer of a wait for `target`: where it shows.
    boost::json::value located(const boost::json::object& target,
                               std::source_location where = std::source_location::current()) const;

    // Until the picture shows a patch of that colour large enough for a finger; its middle.
    CGPoint waitForPatch(std::uint32_t rgb,
                         std::source_location where = std::source_location::current()) const;
    void tapPatch(std::uint32_t rgb,
                  std::source_location where = std::source_location::current()) const;

    // The device's controls.
    void control(boost::json::object control,
                 std::source_location where = std::source_location::current()) const;
    // The device's clock moves on by `seconds`.
    void sleep(double seconds, std::source_location where = std::source_location::current()) const;
    void network(bool on, std::source_location where = std::source_location::current()) const;

  private:
    ScreenDriver driver_;
};

// What a step's screen must show: a view with that text, identifier or kind.
boost::json::object viewText(std::string text);
boost::json::object viewId(std::string id);
boost::json::object viewKind(std::string kind);
