// A person's input to the page (Input.dispatchMouseEvent, Input.insertText,
// Input.dispatchKeyEvent), sent in order once the page is ready; the browser's answers carry
// nothing the page needs.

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

}  // namespace

void ChromiumPage::sendInput(const std::string& method, json::object params) {
    auto self = shared_from_this();
    if (frontPage().lock() != self) {
        frontPage() = self;
        send(mainSessionId_, "Page.bringToFront");
    }
    send(mainSessionId_, method, std::move(params));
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
