/*
 * Splits the pipe's bytes at NULs and drives one incremental JSON parser, whose events a handler
 * turns into a value on a stack. The handler also tracks the path of open containers, which tells
 * it at a string's first piece whether that string may have to give way to its length. At each NUL
 * the finished value is taken out, parser and handler are reset, and then a callback runs. A
 * half-read message carries over from one feed to the next.
 */
#include "Platform/WebKit/DevTools/MessageReader.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value_stack.hpp>

#include <array>
#include <string>
#include <vector>

namespace devtools {

namespace json = boost::json;

namespace {

// Builds the message as the parser reads it, except for the body strings of a request.
class MessageBuilder {
  public:
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);

    json::value take() { return stack_.release(); }
    void reset() {
        stack_.reset();
        frames_.clear();
        key_.clear();
        body_ = {};
    }

    bool on_document_begin(json::error_code&) { return true; }
    bool on_document_end(json::error_code&) { return true; }
    bool on_object_begin(json::error_code&) {
        frames_.push_back({false, {}, 0});
        return true;
    }
    bool on_object_end(std::size_t n, json::error_code&) {
        // The parser counts only the pairs it read: an entry with just a long "bytes" has n = 1
        // and added = 1, so two pairs are taken. Without the second term a pair would stay behind
        // on the stack.
        stack_.push_object(n + frames_.back().added);
        frames_.pop_back();
        return true;
    }
    bool on_array_begin(json::error_code&) {
        frames_.push_back({true, {}, 0});
        return true;
    }
    bool on_array_end(std::size_t n, json::error_code&) {
        stack_.push_array(n);
        frames_.pop_back();
        return true;
    }
    bool on_key_part(json::string_view s, std::size_t, json::error_code&) {
        // on_key gets only the last piece of a split key, so the path needs the earlier ones
        // gathered here.
        key_.append(s.data(), s.size());
        stack_.push_chars(s);
        return true;
    }
    bool on_key(json::string_view s, std::size_t, json::error_code&) {
        key_.append(s.data(), s.size());
        stack_.push_key(s);
        frames_.back().key = std::move(key_);
        key_.clear();
        return true;
    }
    bool on_string_part(json::string_view s, std::size_t, json::error_code&) {
        // Settled at the first piece and kept until on_string ends the string. A string in one
        // piece comes to on_string alone, which therefore checks too.
        if (!body_.active)
            body_ = {true, bodyKind(), {}, 0, {}};
        if (body_.kind == Kind::none) {
            stack_.push_chars(s);
            return true;
        }
        takeBodyPart(s);
        return true;
    }
    bool on_string(json::string_view s, std::size_t, json::error_code&) {
        if (!body_.active)
            body_ = {true, bodyKind(), {}, 0, {}};
        if (body_.kind == Kind::none) {
            stack_.push_string(s);
            body_ = {};
            return true;
        }
        takeBodyPart(s);
        if (body_.length <= MessageReader::maximumInlineBody) {
            stack_.push_string(body_.kept);
        } else {
            // Completes the pair whose key is already on the stack, before the extra pair's key
            // goes on.
            stack_.push_string({});
            const bool isBase64 = body_.kind == Kind::base64;
            stack_.push_key(isBase64 ? "omittedLength" : "postDataOmittedLength");
            stack_.push_uint64(isBase64 ? decodedLength() : body_.length);
            ++frames_.back().added;
        }
        body_ = {};
        return true;
    }
    bool on_number_part(json::string_view, json::error_code&) { return true; }
    bool on_int64(std::int64_t i, json::string_view, json::error_code&) {
        stack_.push_int64(i);
        return true;
    }
    bool on_uint64(std::uint64_t u, json::string_view, json::error_code&) {
        stack_.push_uint64(u);
        return true;
    }
    bool on_double(double d, json::string_view, json::error_code&) {
        stack_.push_double(d);
        return true;
    }
    bool on_bool(bool b, json::error_code&) {
        stack_.push_bool(b);
        return true;
    }
    bool on_null(json::error_code&) {
        stack_.push_null();
        return true;
    }
    bool on_comment_part(json::string_view, json::error_code&) { return true; }
    bool on_comment(json::string_view, json::error_code&) { return true; }

  private:
    enum class Kind { none, text, base64 };

    struct Frame {
        bool isArray;
        std::string key;    // of the value being read, in an object
        std::size_t added;  // pairs this builder added to the object
    };
    // The body string being read, kept while it is short.
    struct Body {
        bool active = false;
        Kind kind = Kind::none;
        std::string kept;
        std::size_t length = 0;
        std::array<char, 2> last{};  // its last two characters, for the base64 padding
    };

    // Whether the string about to be read is a body of a request: "params.request.postData" or
    // "params.request.postDataEntries[i].bytes".
    Kind bodyKind() const {
        auto keyAt = [&](std::size_t depth, std::string_view key) {
            return !frames_[depth].isArray && frames_[depth].key == key;
        };
        // The size is checked first because keyAt indexes the frames. Three are open inside the
        // request, five inside an entry of its array; exact depths leave strings of the same name
        // deeper down alone.
        if (frames_.size() < 3 || !keyAt(0, "params") || !keyAt(1, "request"))
            return Kind::none;
        if (frames_.size() == 3 && keyAt(2, "postData"))
            return Kind::text;
        if (frames_.size() == 5 && keyAt(2, "postDataEntries") && frames_[3].isArray &&
            keyAt(4, "bytes"))
            return Kind::base64;
        return Kind::none;
    }

    void takeBodyPart(json::string_view s) {
        body_.length += s.size();
        // 65,536 bytes are kept, one more drops them all. The length only grows, so later pieces
        // are just counted.
        if (body_.length <= MessageReader::maximumInlineBody)
            body_.kept.append(s.data(), s.size());
        else
            body_.kept = std::string();
        // Runs past the limit too, and by character, since "==" may be split between two pieces.
        for (const char c : s) {
            body_.last[0] = body_.last[1];
            body_.last[1] = c;
        }
    }

    std::uint64_t decodedLength() const {
        const std::size_t padding = body_.last[1] != '=' ? 0 : body_.last[0] == '=' ? 2 : 1;
        // Four characters carry three bytes: 87,384 ending in "==" give 65,538 - 2 = 65,536.
        const std::uint64_t whole = body_.length / 4 * 3;
        return whole - std::min<std::uint64_t>(whole, padding);
    }

    json::value_stack stack_;
    std::vector<Frame> frames_;
    std::string key_;
    Body body_;
};

}  // namespace

struct MessageReader::Parser : json::basic_parser<MessageBuilder> {
    Parser() : json::basic_parser<MessageBuilder>(json::parse_options()) {}
};

MessageReader::MessageReader(std::function<void(const json::object&)> onMessage,
                             std::function<void()> onMalformed)
    : parser_(std::make_unique<Parser>()),
      onMessage_(std::move(onMessage)),
      onMalformed_(std::move(onMalformed)) {}

// Defined here because the unique_ptr can delete Parser only where it is complete.
MessageReader::~MessageReader() = default;

void MessageReader::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto end = bytes.find('\0');
        const std::string_view part = bytes.substr(0, end);
        json::error_code ec;
        if (!failed_ && !part.empty()) {
            const std::size_t used = parser_->write_some(true, part.data(), part.size(), ec);
            // Bytes left unread without an error follow the end of the JSON value, which is
            // malformed too.
            failed_ = ec || used != part.size();
        }
        if (end == std::string_view::npos)
            return;
        bytes.remove_prefix(end + 1);
        if (!failed_) {
            // Says that no more input comes: a bare number can end only now, and a message cut
            // short fails.
            parser_->write_some(false, nullptr, 0, ec);
            failed_ = ec || !parser_->done();
        }
        // Stays null after a failure, so it reaches onMalformed as an array or number does.
        json::value message;
        if (!failed_)
            message = parser_->handler().take();
        parser_->reset();
        // A failed message can leave open frames, part of a key or an active body, which would
        // spoil the next one. Resetting before the callbacks keeps the reader ready even if one
        // throws.
        parser_->handler().reset();
        failed_ = false;
        if (message.is_object()) {
            // The object lives only for this call, and the loop uses the reader's members
            // afterwards, so the callback must not destroy the reader.
            onMessage_(message.get_object());
        } else {
            onMalformed_();
        }
    }
}

}  // namespace devtools
