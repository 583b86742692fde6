// A person's input to the page (Input.dispatchMouseEvent, Input.insertText,
// Input.dispatchKeyEvent), sent in order once the page is ready, each in a turn of its own
// beside the snapshots; the browser's answers carry nothing the page needs.

#include <algorithm>
#include <iterator>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/SequenceChecker.h"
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
    {"Escape", "Escape", 27, ""},
    {"Delete", "Delete", 46, ""},
    {"Home", "Home", 36, ""},
    {"End", "End", 35, ""},
    {"ArrowLeft", "ArrowLeft", 37, ""},
    {"ArrowUp", "ArrowUp", 38, ""},
    {"ArrowRight", "ArrowRight", 39, ""},
    {"ArrowDown", "ArrowDown", 40, ""},
};

// The page that last took input. Chromium handles input (and paints) only for the page in
// front, and the pages of all web views share one browser. Main thread.
std::weak_ptr<ChromiumPage>& frontPage() {
    static std::weak_ptr<ChromiumPage> page;
    return page;
}

}  // namespace

struct PageTurns::Waiting {
    explicit Waiting(Command command) : command(std::move(command)) {}
    // Its starting is taken under the turns' mutex, its handler under handlerMutex; the rest is
    // read-only: not guarded as a whole.
    Command command;
    // Taken by the first reply of the command's sendings.
    veltra::Mutex handlerMutex;
};

void PageTurns::add(Command command) {
    veltra::MutexLock lock(mutex_);
    waiting_.push_back(std::make_shared<Waiting>(std::move(command)));
    if (taken_)
        return;
    taken_ = true;
    next(lock);
}

void PageTurns::setHasDocument(bool hasDocument) {
    veltra::MutexLock lock(mutex_);
    if (hasDocument == hasDocument_)
        return;
    hasDocument_ = hasDocument;
    if (!hasDocument) {
        // Its answer will not come: it waits for the next document, and input goes on.
        if (inBrowser_ && inBrowser_->command.needsDocument) {
            withoutDocument_.push_back(std::move(inBrowser_));
            next(lock);
        }
        return;
    }
    waiting_.insert(waiting_.begin(), std::make_move_iterator(withoutDocument_.begin()),
                    std::make_move_iterator(withoutDocument_.end()));
    withoutDocument_.clear();
    if (taken_ || waiting_.empty())
        return;
    taken_ = true;
    next(lock);
}

void PageTurns::next(veltra::MutexLock& lock) {
    if (timer_)
        std::exchange(timer_, nullptr)->cancel();
    inBrowser_.reset();
    while (!waiting_.empty() && waiting_.front()->command.needsDocument && !hasDocument_) {
        withoutDocument_.push_back(std::move(waiting_.front()));
        waiting_.pop_front();
    }
    if (waiting_.empty()) {
        taken_ = false;
        return;
    }
    auto command = std::move(waiting_.front());
    waiting_.pop_front();
    inBrowser_ = command;
    const std::uint64_t turn = ++turn_;
    timer_ = DispatchQueue::global()->asyncAfter(limit, [weak = weak_from_this(), turn] {
        if (auto turns = weak.lock())
            turns->end(turn);
    });
    auto starting = std::exchange(command->command.starting, nullptr);
    lock.unlock();
    if (starting)
        starting();
    send(command, turn);
}

void PageTurns::send(const std::shared_ptr<Waiting>& command, std::uint64_t turn) {
    // The handler may go without being called (the connection closed): the turn ends then too.
    class TurnEnd {
      public:
        TurnEnd(std::weak_ptr<PageTurns> turns, std::uint64_t turn)
            : turns_(std::move(turns)), turn_(turn) {}
        TurnEnd(const TurnEnd&) = delete;
        TurnEnd& operator=(const TurnEnd&) = delete;
        ~TurnEnd() {
            if (auto locked = turns_.lock())
                locked->end(turn_);
        }

      private:
        std::weak_ptr<PageTurns> turns_;
        std::uint64_t turn_;
    };
    auto ending = std::make_shared<TurnEnd>(weak_from_this(), turn);
    const Command& sent = command->command;
    devtools::sendCommand(
        sent.connection, sent.method, sent.params, sent.sessionId,
        [ending = std::move(ending), command](const json::object* result, ErrorPtr error) mutable {
            ending.reset();
            DevToolsConnection::ReplyHandler handler;
            {
                veltra::MutexLock lock(command->handlerMutex);
                handler = std::move(command->command.handler);
            }
            if (handler)
                handler(result, std::move(error));
        });
}

void PageTurns::end(std::uint64_t turn) {
    veltra::MutexLock lock(mutex_);
    // A turn that already ended (its reply, then its time limit, or the other way round).
    if (!taken_ || turn != turn_)
        return;
    next(lock);
}

void ChromiumPage::sendInTurn(std::string method, json::object params,
                              DevToolsConnection::ReplyHandler handler,
                              UniqueFunction<void()> starting, bool needsDocument) {
    veltra::checkOnMainThread();
    if (!connection_) {
        if (handler)
            handler(nullptr, makeWKError(WKErrorCode::unknown));
        return;
    }
    turns_->add({connection_, mainSessionId_, std::move(method), std::move(params),
                 std::move(handler), std::move(starting), needsDocument});
}

void ChromiumPage::bringToFront() {
    auto self = shared_from_this();
    if (frontPage().lock() == self)
        return;
    frontPage() = self;
    send(mainSessionId_, "Page.bringToFront");
}

void ChromiumPage::sendInput(const std::string& method, json::object params) {
    bringToFront();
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
