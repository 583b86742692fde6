#pragma once
// The browser's side of the DevTools pipe: NUL-separated JSON messages, parsed as their bytes
// arrive, so that a message is never held twice and the work per byte stays the same however
// large it grows. A paused request carries its whole body in its event, base64 and as text: a
// long body string there ("params.request.postData", "...postDataEntries[].bytes") is left out
// of the message, which says how many bytes it held instead ("postDataOmittedLength" beside
// "postData", "omittedLength" beside "bytes"). Whoever needs such a body has it sent again.
// One thread.

#include <boost/json/value.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace devtools {

class MessageReader {
  public:
    // A body string up to this length stays in its message.
    static constexpr std::size_t maximumInlineBody = 64 * 1024;

    // `onMessage` receives each message that is a JSON object; `onMalformed` hears of any other.
    MessageReader(std::function<void(const boost::json::object&)> onMessage,
                  std::function<void()> onMalformed);
    ~MessageReader();
    MessageReader(const MessageReader&) = delete;
    MessageReader& operator=(const MessageReader&) = delete;

    // Bytes as they came from the pipe, cut anywhere.
    void feed(std::string_view bytes);

    struct Parser;

  private:
    std::unique_ptr<Parser> parser_;
    std::function<void(const boost::json::object&)> onMessage_;
    std::function<void()> onMalformed_;
    bool failed_ = false;  // the current message is malformed: skipped up to its end
};

}  // namespace devtools
