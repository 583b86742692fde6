#pragma once
// The last event id of a server-sent event stream, read as its body arrives: what the page's
// EventSource sends as "Last-Event-ID" when it connects again. The browser adds that field only
// after it let the web view see the request, so the web view carries it itself.

#include <string>
#include <string_view>

namespace webpage {

class EventStreamIdTracker {
  public:
    // `lastEventId`: what the stream's request carried.
    explicit EventStreamIdTracker(std::string lastEventId = {})
        : lastEventId_(std::move(lastEventId)), buffer_(lastEventId_) {}

    // The next piece of the body, cut anywhere.
    void feed(std::string_view bytes);
    // Set by each event the stream dispatched (an "id" field, then a blank line); empty when
    // the server reset it.
    const std::string& lastEventId() const { return lastEventId_; }

  private:
    void takeLine(std::string_view line);

    std::string lastEventId_;
    std::string buffer_;  // the id of the event being read
    std::string line_;    // the incomplete line so far
    bool afterCarriageReturn_ = false;
    bool atStart_ = true;  // a byte-order mark may come first
};

}  // namespace webpage
