#include "Platform/WebKit/DevTools/EventStreamIdTracker.h"

namespace webpage {

namespace {

// Lines longer than this are no id a server means; they are not kept whole.
constexpr std::size_t maximumLine = 64 * 1024;

}  // namespace

void EventStreamIdTracker::feed(std::string_view bytes) {
    if (atStart_ && !bytes.empty()) {
        if (bytes.starts_with("\xEF\xBB\xBF"))
            bytes.remove_prefix(3);
        atStart_ = false;
    }
    for (const char c : bytes) {
        // CR, LF and CR LF each end a line.
        if (c == '\n' && afterCarriageReturn_) {
            afterCarriageReturn_ = false;
            continue;
        }
        afterCarriageReturn_ = c == '\r';
        if (c == '\r' || c == '\n') {
            takeLine(line_);
            line_.clear();
        } else if (line_.size() < maximumLine) {
            line_ += c;
        }
    }
}

void EventStreamIdTracker::takeLine(std::string_view line) {
    if (line.empty()) {
        // An event is dispatched: its id becomes the stream's.
        lastEventId_ = buffer_;
        return;
    }
    const auto colon = line.find(':');
    if (line.substr(0, colon) != "id")
        return;
    std::string_view value =
        colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    if (value.starts_with(' '))
        value.remove_prefix(1);
    if (value.find('\0') == std::string_view::npos)
        buffer_ = value;
}

}  // namespace webpage
