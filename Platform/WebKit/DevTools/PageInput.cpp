// A person's input to the page (Input.dispatchMouseEvent, Input.insertText,
// Input.dispatchKeyEvent), sent in order once the page is ready, each in a turn of its own
// beside the snapshots; the browser's answers carry nothing the page needs.

#include <algorithm>
#include <iterator>

#include "Platform/WebKit/DevTools/ChromiumPage.h"

namespace webpage {

namespace {

struct Key {
    const char* name;
    const char* code;
    int keyCode;
    const char* text;
};

constexpr Key keys[] = {
    {"Enter", "Enter", 13, "\r"},
    {"Backspace", "Backspace", 8, ""},
    {"Tab", "Tab", 9, ""},
};

// The page that last took input. Chromium handles input (and paints) only for the page in
// front, and the pages of all web views share one browser. Main thread.
std::weak_ptr<ChromiumPage>& frontPage() {
    static std::weak_ptr<ChromiumPage> page;
    return page;
}

// Ends a turn once: at the browser's reply, or when the reply handler goes without one (the
// connection closed).
class TurnEnd {
  public:
    TurnEnd(std::weak_ptr<ChromiumPage> page, UniqueFunction<void(ChromiumPage&)> end)
        : page_(std::move(page)), end_(std::move(end)) {}
    TurnEnd(const TurnEnd&) = delete;
    TurnEnd& operator=(const TurnEnd&) = delete;
    ~TurnEnd() { end(); }
    void end() {
        if (!end_)
            return;
        DispatchQueue::main()->async([page = page_, end = std::move(end_)]() mutable {
            if (auto locked = page.lock())
                end(*locked);
        });
    }

  private:
    std::weak_ptr<ChromiumPage> page_;
    UniqueFunction<void(ChromiumPage&)> end_;
};

}  // namespace

void ChromiumPage::inTurn(UniqueFunction<void(DevToolsConnection::ReplyHandler)> step) {
    veltra::dcheckOnMainThread();
    turns_.push_back(std::move(step));
    if (!turnTaken_)
        nextTurn();
}

void ChromiumPage::sendInTurn(std::string method, json::object params,
                              DevToolsConnection::ReplyHandler handler) {
    inTurn([weak = weak_from_this(), method = std::move(method), params = std::move(params),
            handler = std::move(handler)](DevToolsConnection::ReplyHandler endOfTurn) mutable {
        auto page = weak.lock();
        if (!page)
            return;
        page->send(page->mainSessionId_, method, std::move(params),
                   [endOfTurn = std::move(endOfTurn), handler = std::move(handler)](
                       const json::object* result, ErrorPtr error) mutable {
                       endOfTurn(result, error);
                       if (handler)
                           handler(result, std::move(error));
                   });
    });
}

void ChromiumPage::nextTurn() {
    veltra::dcheckOnMainThread();
    if (turnTimer_)
        std::exchange(turnTimer_, nullptr)->cancel();
    turnTaken_ = !turns_.empty();
    if (!turnTaken_)
        return;
    const std::uint64_t turn = ++turn_;
    auto step = std::move(turns_.front());
    turns_.pop_front();
    turnTimer_ = DispatchQueue::main()->asyncAfter(turnLimit, [weak = weak_from_this(), turn] {
        if (auto page = weak.lock())
            page->endTurn(turn);
    });
    auto end = std::make_shared<TurnEnd>(weak_from_this(),
                                         [turn](ChromiumPage& page) { page.endTurn(turn); });
    step([end](const json::object*, ErrorPtr) { end->end(); });
}

void ChromiumPage::endTurn(std::uint64_t turn) {
    veltra::dcheckOnMainThread();
    // A turn that already ended (its reply, then its time limit, or the other way round).
    if (turnTaken_ && turn == turn_)
        nextTurn();
}

void ChromiumPage::sendInput(const std::string& method, json::object params) {
    auto self = shared_from_this();
    if (frontPage().lock() != self) {
        frontPage() = self;
        send(mainSessionId_, "Page.bringToFront");
    }
    sendInTurn(method, std::move(params));
}

void ChromiumPage::dispatchMouse(Mouse phase, CGPoint at) {
    if (crashed_ || failed_)
        return;
    const char* type = phase == Mouse::pressed ? "mousePressed"
                       : phase == Mouse::moved ? "mouseMoved"
                                               : "mouseReleased";
    json::object params{{"type", type},
                        {"x", at.x},
                        {"y", at.y},
                        {"button", "left"},
                        {"buttons", phase == Mouse::released ? 0 : 1},
                        {"clickCount", 1}};
    whenReady([weak = weak_from_this(), params = std::move(params)]() mutable {
        if (auto page = weak.lock())
            page->sendInput("Input.dispatchMouseEvent", std::move(params));
    });
}

void ChromiumPage::dispatchWheel(CGPoint at, CGPoint delta) {
    if (crashed_ || failed_)
        return;
    json::object params{
        {"type", "mouseWheel"}, {"x", at.x}, {"y", at.y}, {"deltaX", delta.x}, {"deltaY", delta.y}};
    whenReady([weak = weak_from_this(), params = std::move(params)]() mutable {
        if (auto page = weak.lock())
            page->sendInput("Input.dispatchMouseEvent", std::move(params));
    });
}

void ChromiumPage::insertText(const std::string& text) {
    if (crashed_ || failed_)
        return;
    whenReady([weak = weak_from_this(), text] {
        if (auto page = weak.lock())
            page->sendInput("Input.insertText", {{"text", text}});
    });
}

void ChromiumPage::dispatchKey(const std::string& name) {
    const auto* named = std::find_if(std::begin(keys), std::end(keys),
                                     [&](const Key& entry) { return name == entry.name; });
    // A printable ASCII character is a key of its own, which types itself.
    const bool character = name.size() == 1 && name[0] >= 0x20 && name[0] < 0x7f;
    if (crashed_ || failed_ || (named == std::end(keys) && !character))
        return;
    Key key = named != std::end(keys) ? *named : Key{nullptr, "", 0, nullptr};
    whenReady([weak = weak_from_this(), key, name] {
        auto page = weak.lock();
        if (!page)
            return;
        const std::string text = key.text ? key.text : name;
        for (const char* type : {"keyDown", "keyUp"}) {
            json::object params{{"type", type}, {"key", key.name ? key.name : name}};
            if (key.name) {
                params["code"] = key.code;
                params["windowsVirtualKeyCode"] = key.keyCode;
            }
            if (!text.empty() && std::string_view(type) == "keyDown")
                params["text"] = text;
            page->sendInput("Input.dispatchKeyEvent", std::move(params));
        }
    });
}

}  // namespace webpage
