/*
 * Turns the answers of the screen's command channel into what a step can read and do. Views parses
 * one tree answer into a list in the answer's order, and its lookups walk that list without asking
 * the screen again. Acting calls such as tap, type and control end in `command`, while waits go
 * straight to the driver; both hand a bad status to `require`, and from there to `failStep`, which
 * records the failure and throws. `picture`, `tryKey` and `showsWithin` report a refusal through
 * their result instead. A caller's `where` is passed down the whole chain, so a failure points at
 * the step and not at this code.
 */
#include "Tour/TourScreen.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <thread>

#include "FENROCCaptureAppModule/Tests/DemoRun.h"
#include "Platform/UIKit/UIImage.h"

namespace {

using namespace std::chrono_literals;

// What the program shows when something went wrong: its error views' messages and toasts.
constexpr std::array<std::string_view, 9> errorTexts{"Internal error",
                                                     "Insufficient permissions",
                                                     "No available connection",
                                                     "Network error",
                                                     "Incorrect server response",
                                                     "Unknown error occurred.",
                                                     "There's been an error",
                                                     "View contains unsupported widget",
                                                     "This case can't be opened on mobile"};

// A missing or misshapen frame gives a zero rectangle, not an error, so the view stays in the list
// and still answers lookups by text, kind or id. The four entries have to be numbers, as
// `to_number` throws on anything else.
CGRect frameOf(const boost::json::object& entry) {
    const auto* frame = entry.if_contains("frame");
    if (!frame || !frame->is_array() || frame->as_array().size() != 4)
        return {};
    const auto& at = frame->as_array();
    return CGRect::make(at[0].to_number<double>(), at[1].to_number<double>(),
                        at[2].to_number<double>(), at[3].to_number<double>());
}

std::string quoted(const boost::json::object& target) {
    return boost::json::serialize(target);
}

}  // namespace

// ADD_FAILURE_AT records a failure but lets the code run on, so the throw is what leaves the step.
// `where` is filled in at the outermost call that omits it; a helper that did not pass its own on
// would report itself as the failing place.
void failStep(const std::string& message, std::source_location where) {
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << message;
    throw StepFailed{};
}

// The message is an ordinary argument, so callers build it even when the condition holds.
void require(bool condition, const std::string& message, std::source_location where) {
    if (!condition)
        failStep(message, where);
}

// The condition is looked at before the clock, so it gets one look even with a limit of zero, and
// a slow look that ends true after the deadline still counts. A look or a `between` in progress is
// not cut short, so the whole wait can outlast `limit`. A given `between` replaces the pause, so
// it should take some time itself or the loop spins.
void waitUntil(std::string_view what, const std::function<bool()>& holds,
               std::chrono::milliseconds limit, const std::function<void()>& between,
               std::source_location where) {
    // The steady clock does not jump when the machine's time is set, so the limit stays a true
    // duration.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= deadline)
            failStep(fmt::format("not in {} s: {}", limit.count() / 1000.0, what), where);
        if (between)
            between();
        else
            std::this_thread::sleep_for(50ms);
    }
}

CGPoint middleOf(const CGRect& frame) {
    return {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
}

// Frames are in window points and the bitmap in pixels, so both edges are scaled before the walk.
// With a picture 780 pixels wide the scale is 2: a 5 by 5 frame at (10, 20) covers columns 20 to
// 29 and rows 40 to 49, which gives 100 colours. Parts outside the picture are left out, so a
// frame wholly outside gives an empty list.
std::vector<std::uint32_t> coloursIn(const std::string& png, const CGRect& frame) {
    const auto image = UIImage::imageWithData(std::vector<std::uint8_t>(png.begin(), png.end()));
    if (!image || !image->bitmap())
        return {};
    const auto& bitmap = *image->bitmap();
    const double scale = double(bitmap.width) / 390;
    // Negative values are raised to 0 before the conversion, because converting a negative double
    // to an unsigned type is undefined. The limit itself is a possible result, which suits the
    // loops' exclusive upper ends.
    const auto clamp = [](double value, std::size_t limit) {
        return std::min<std::size_t>(limit, std::size_t(std::max(0.0, value)));
    };
    std::vector<std::uint32_t> colours;
    for (auto y = clamp(frame.origin.y * scale, bitmap.height);
         y < clamp((frame.origin.y + frame.size.height) * scale, bitmap.height); ++y) {
        for (auto x = clamp(frame.origin.x * scale, bitmap.width);
             x < clamp((frame.origin.x + frame.size.width) * scale, bitmap.width); ++x) {
            const auto& pixel = bitmap.at(x, y);
            // Packed as 0xRRGGBB, the form of the tour's colour constants: red 27, green 38 and
            // blue 84 give 0x1b2654.
            colours.push_back(std::uint32_t(pixel.red) << 16 | std::uint32_t(pixel.green) << 8 |
                              pixel.blue);
        }
    }
    return colours;
}

// A missing member, one that is not a string and an empty string all read as empty, so callers
// cannot tell them apart. The result points into `entry` and must not outlive this view.
std::string_view Views::View::member(std::string_view key) const {
    const auto* value = entry.if_contains(key);
    return value && value->is_string() ? std::string_view(value->as_string()) : std::string_view();
}

// Parsing with an error code keeps a malformed answer from throwing: the list is then empty, while
// `tree_` still holds the text as it came. The parse reads `tree_`, since the parameter has been
// moved from by then.
Views::Views(std::string tree) : tree_(std::move(tree)) {
    boost::system::error_code error;
    const auto parsed = boost::json::parse(tree_, error);
    const auto* views =
        !error && parsed.is_object() ? parsed.as_object().if_contains("views") : nullptr;
    if (!views || !views->is_array())
        return;
    for (const auto& view : views->as_array()) {
        // The object is copied, because `parsed` ends with the constructor while the lookups go on
        // reading the entries.
        if (view.is_object())
            views_.push_back({view.as_object(), frameOf(view.as_object())});
    }
}

std::optional<CGRect> Views::first(std::string_view key, std::string_view value) const {
    for (const auto& view : views_) {
        if (view.member(key) == value)
            return view.frame;
    }
    return std::nullopt;
}

std::optional<CGRect> Views::last(std::string_view key, std::string_view value) const {
    std::optional<CGRect> found;
    for (const auto& view : views_) {
        if (view.member(key) == value)
            found = view.frame;
    }
    return found;
}

std::size_t Views::count(std::string_view key, std::string_view value) const {
    return std::count_if(views_.begin(), views_.end(),
                         [&](const View& view) { return view.member(key) == value; });
}

// Only the first match behind a label is taken, as finding it clears `labelSeen`. For Name, field
// A, field B, Name, field C the result is first A, then C. If nothing of the kind followed the
// second Name, A would stand. A view that is itself the label is not considered as the match.
std::optional<CGRect> Views::after(std::string_view label, std::string_view kind) const {
    std::optional<CGRect> found;
    bool labelSeen = false;
    for (const auto& view : views_) {
        if (isLabel(view.member("text"), label)) {
            labelSeen = true;
        } else if (labelSeen && view.member("kind") == kind) {
            found = view.frame;
            labelSeen = false;
        }
    }
    return found;
}

// The label is tested before `last` is updated, so a view that is both label and of this kind is
// not its own predecessor. `last` is kept after a match: two labels in a row give the same view,
// and a label with nothing before it finds nothing.
std::optional<CGRect> Views::before(std::string_view label, std::string_view kind) const {
    std::optional<CGRect> last, found;
    for (const auto& view : views_) {
        if (isLabel(view.member("text"), label) && last)
            found = last;
        if (view.member("kind") == kind)
            last = view.frame;
    }
    return found;
}

// The count starts again at each label, which leaves the views behind the last one. If no view
// shows the label, the result counts the kind over the whole tree.
std::size_t Views::countAfter(std::string_view label, std::string_view kind) const {
    std::size_t count = 0;
    for (const auto& view : views_) {
        if (isLabel(view.member("text"), label))
            count = 0;
        else if (view.member("kind") == kind)
            ++count;
    }
    return count;
}

std::vector<CGRect> Views::ofKind(std::string_view kind) const {
    std::vector<CGRect> frames;
    for (const auto& view : views_) {
        if (view.member("kind") == kind)
            frames.push_back(view.frame);
    }
    return frames;
}

// One view must hold all the members; they cannot be spread over several. Values are compared
// whole, type included, so a part of a text does not match. An empty `match` fits whichever view
// comes first. The tab bar is tried for exactly two members, which `tabBarShows` expects to be
// "text" and "selected".
bool Views::shows(const boost::json::object& match) const {
    return std::any_of(views_.begin(), views_.end(), [&](const View& view) {
        return std::all_of(match.begin(), match.end(),
                           [&](const auto& member) {
                               const auto* value = view.entry.if_contains(member.key());
                               return value && *value == member.value();
                           }) ||
               (match.size() == 2 && tabBarShows(view.entry, match));
    });
}

bool Views::tabBarShows(const boost::json::object& bar, const boost::json::object& match) {
    // A tab bar's items are no views: the bar lists their titles and which one is selected.
    const auto* text = match.if_contains("text");
    const auto* selected = match.if_contains("selected");
    const auto* items = bar.if_contains("items");
    const auto* index = bar.if_contains("selectedItem");
    if (!text || !selected || !selected->is_bool() || !items || !items->is_array() || !index ||
        !index->is_number())
        return false;
    const auto& titles = items->as_array();
    const auto at = std::find(titles.begin(), titles.end(), *text);
    // For the titles Home and Cases with item 1 selected, Cases with selected true matches (1 == 1
    // is true), and so does Home with selected false (0 == 1 is false). A title the bar does not
    // list fails even with selected false.
    return at != titles.end() &&
           ((at - titles.begin() == index->to_number<std::int64_t>()) == selected->as_bool());
}

// Texts are compared by their beginning because some go on with details, as "No available
// connection to" goes on with the server's name. A text shown by two views is listed twice.
std::vector<std::string> Views::errors() const {
    std::vector<std::string> found;
    for (const auto& view : views_) {
        const auto shown = view.member("text");
        if (std::any_of(errorTexts.begin(), errorTexts.end(),
                        [&](std::string_view error) { return shown.starts_with(error); }))
            found.emplace_back(shown);
    }
    // An error view says what went wrong in a label of its own; without one, its kind tells.
    if (found.empty() && count("kind", "VKTErrorView") > 0)
        found.emplace_back("VKTErrorView");
    return found;
}

std::string Views::texts() const {
    std::string all;
    for (const auto& view : views_) {
        if (const auto shown = view.member("text"); !shown.empty())
            all += fmt::format("{}\"{}\"", all.empty() ? "" : ", ", shown);
    }
    return all.empty() ? "no text" : all;
}

// What follows the label must be the mark and nothing else, so "Name" with the mark is the label
// "Name", while "Names" or "Name 2" is not.
bool Views::isLabel(std::string_view text, std::string_view label) {
    constexpr std::string_view mark = "\xEF\xBF\xBC";
    return text == label || (text.starts_with(label) && text.substr(label.size()) == mark);
}

// Each call asks the screen anew, so frames from two calls may belong to different moments. Keep
// one result when several lookups must agree.
Views TourScreen::views(std::source_location where) const {
    const auto answer = driver_.command({{"action", "tree"}});
    require(answer.status == 200, "the screen gave no view tree: " + answer.body, where);
    return Views(answer.body);
}

// A refusal gives an empty string instead of ending the step, so a polling caller such as
// `waitForPatch` simply looks again.
std::string TourScreen::picture() const {
    const auto shot = driver_.command({{"action", "shot"}});
    return shot.status == 200 ? shot.body : std::string();
}

// The command is not moved into the driver, because the failure message quotes it afterwards.
void TourScreen::command(boost::json::object command, std::source_location where) const {
    const auto answer = driver_.command(command);
    require(answer.status == 200,
            fmt::format("the screen refused {}: {}", quoted(command), answer.body), where);
}

void TourScreen::tap(boost::json::object target, std::source_location where) const {
    target["action"] = "tap";
    command(std::move(target), where);
}

void TourScreen::tapText(const std::string& text, std::source_location where) const {
    tap({{"text", text}}, where);
}

void TourScreen::tapAt(const CGRect& frame, std::source_location where) const {
    const auto point = middleOf(frame);
    tap({{"x", point.x}, {"y", point.y}}, where);
}

// This looks once and does not wait, so the view has to be on the screen already; call `waitFor`
// first when it may still be on its way. The tap goes to a point, not to the view itself.
void TourScreen::tapLast(std::string_view key, const std::string& value,
                         std::source_location where) const {
    const auto frame = views(where).last(key, value);
    require(frame.has_value(), fmt::format("no view whose {} is \"{}\"", key, value), where);
    tapAt(*frame, where);
}

void TourScreen::type(const std::string& text, std::source_location where) const {
    command({{"action", "type"}, {"text", text}}, where);
}

void TourScreen::key(const std::string& key, std::source_location where) const {
    command({{"action", "key"}, {"key", key}}, where);
}

// Goes to the driver directly, since through `command` a key that nothing takes would end the
// step.
bool TourScreen::tryKey(const std::string& key) const {
    return driver_.key(key).status == 200;
}

void TourScreen::scroll(boost::json::object how, std::source_location where) const {
    how["action"] = "scroll";
    command(std::move(how), where);
}

void TourScreen::waitFor(const boost::json::object& target, double seconds,
                         std::source_location where) const {
    const auto answer = driver_.wait(target, seconds);
    require(answer.status == 200, fmt::format("waited for {}: {}", quoted(target), answer.body),
            where);
}

void TourScreen::waitForGone(const boost::json::object& target, double seconds,
                             std::source_location where) const {
    // The flag is set on a copy, so the failure message still quotes the target as the step gave
    // it.
    auto gone = target;
    gone["gone"] = true;
    const auto answer = driver_.wait(gone, seconds);
    require(answer.status == 200,
            fmt::format("waited for {} to go: {}", quoted(target), answer.body), where);
}

// Every status but 200 reads as false, a refused request as well as a wait that ran out.
bool TourScreen::showsWithin(const boost::json::object& target, double seconds) const {
    return driver_.wait(target, seconds).status == 200;
}

boost::json::value TourScreen::located(const boost::json::object& target,
                                       std::source_location where) const {
    const auto answer = driver_.wait(target);
    require(answer.status == 200, fmt::format("waited for {}: {}", quoted(target), answer.body),
            where);
    return answer.json();
}

// Each look takes a fresh picture and stores what it finds in `patch`. `waitUntil` returns only
// once a look has found one and throws otherwise, so the dereference after it has a value.
CGPoint TourScreen::waitForPatch(std::uint32_t rgb, std::source_location where) const {
    std::optional<CGPoint> patch;
    waitUntil(
        fmt::format("a patch of colour #{:06x} on the picture", rgb),
        [&] { return (patch = patchOf(picture(), rgb)).has_value(); }, demoStartLimit, {}, where);
    return *patch;
}

void TourScreen::tapPatch(std::uint32_t rgb, std::source_location where) const {
    const auto patch = waitForPatch(rgb, where);
    tap({{"x", patch.x}, {"y", patch.y}}, where);
}

void TourScreen::control(boost::json::object control, std::source_location where) const {
    control["action"] = "control";
    command(std::move(control), where);
}

void TourScreen::sleep(double seconds, std::source_location where) const {
    control({{"name", "sleep"}, {"seconds", seconds}}, where);
}

void TourScreen::network(bool on, std::source_location where) const {
    control({{"name", "network"}, {"on", on}}, where);
}

// A match of a single member, so `shows` compares it with views alone and does not try the tab
// bar; a tab's title needs "selected" beside "text".
boost::json::object viewText(std::string text) {
    return {{"text", std::move(text)}};
}

boost::json::object viewId(std::string id) {
    return {{"id", std::move(id)}};
}

boost::json::object viewKind(std::string kind) {
    return {{"kind", std::move(kind)}};
}
