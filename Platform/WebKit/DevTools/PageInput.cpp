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

}  // namespace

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
            page->send(page->mainSessionId_, "Input.dispatchMouseEvent", std::move(params));
    });
}

void ChromiumPage::dispatchWheel(CGPoint at, CGPoint delta) {
    if (crashed_ || failed_)
        return;
    json::object params{
        {"type", "mouseWheel"}, {"x", at.x}, {"y", at.y}, {"deltaX", delta.x}, {"deltaY", delta.y}};
    whenReady([weak = weak_from_this(), params = std::move(params)]() mutable {
        if (auto page = weak.lock())
            page->send(page->mainSessionId_, "Input.dispatchMouseEvent", std::move(params));
    });
}

void ChromiumPage::insertText(const std::string& text) {
    if (crashed_ || failed_)
        return;
    whenReady([weak = weak_from_this(), text] {
        if (auto page = weak.lock())
            page->send(page->mainSessionId_, "Input.insertText", {{"text", text}});
    });
}

void ChromiumPage::dispatchKey(const std::string& name) {
    const auto* key = std::find_if(std::begin(keys), std::end(keys),
                                   [&](const Key& entry) { return name == entry.name; });
    if (crashed_ || failed_ || key == std::end(keys))
        return;
    whenReady([weak = weak_from_this(), key] {
        auto page = weak.lock();
        if (!page)
            return;
        for (const char* type : {"keyDown", "keyUp"}) {
            json::object params{{"type", type},
                                {"key", key->name},
                                {"code", key->code},
                                {"windowsVirtualKeyCode", key->keyCode}};
            if (*key->text && std::string_view(type) == "keyDown")
                params["text"] = key->text;
            page->send(page->mainSessionId_, "Input.dispatchKeyEvent", std::move(params));
        }
    });
}

}  // namespace webpage
