#pragma once
// Builds values of any kind from Boost.JSON's basic_parser events, keeping each number's literal
// text. A sink says how to make each value:
//
//     struct Sink {
//         using Value = ...;
//         static Value string(std::string text);
//         static Value number(std::string text);   // the literal as written
//         static Value boolean(bool value);
//         static Value null();
//         static Value array(Member* first, Member* last);   // the items, keys empty
//         static Value object(Member* first, Member* last);  // the members in order, keys may
//         repeat
//     };
//
// Private to the JSON and page sources: it brings in basic_parser's implementation.

#include <boost/json/basic_parser_impl.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "Orvane/Model/Json.h"
#include "Orvane/Model/SerializationException.h"

namespace orvane::detail {

template <class Sink>
class JsonEventBuilder {
  public:
    using Value = typename Sink::Value;
    using Member = std::pair<std::string, Value>;

    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);

    using error_code = boost::json::error_code;
    using string_view = boost::json::string_view;

    // Room for the values of a few open containers, so that small documents grow no stack.
    JsonEventBuilder() {
        stack_.reserve(64);
        inObject_.reserve(16);
    }

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }

    bool on_array_begin(error_code&) { return open(false); }
    bool on_array_end(std::size_t n, error_code&) {
        Member* last = stack_.data() + stack_.size();
        Value array = Sink::array(last - n, last);
        return close(n, std::move(array));
    }
    bool on_object_begin(error_code&) { return open(true); }
    bool on_object_end(std::size_t n, error_code&) {
        Member* last = stack_.data() + stack_.size();
        Value object = Sink::object(last - n, last);
        return close(n, std::move(object));
    }

    bool on_string_part(string_view s, std::size_t, error_code&) {
        text_.append(s.data(), s.size());
        return true;
    }
    bool on_string(string_view s, std::size_t, error_code&) {
        place(Sink::string(take(s)));
        return true;
    }
    bool on_key_part(string_view s, std::size_t, error_code&) {
        key_.append(s.data(), s.size());
        return true;
    }
    // A member's slot is made with its key, which is then built once, where it stays until its
    // object closes; the value fills the slot.
    bool on_key(string_view s, std::size_t, error_code&) {
        if (key_.empty()) {
            stack_.emplace_back(std::piecewise_construct, std::forward_as_tuple(s.data(), s.size()),
                                std::forward_as_tuple(Sink::null()));
        } else {
            key_.append(s.data(), s.size());
            stack_.emplace_back(std::move(key_), Sink::null());
            key_.clear();
        }
        return true;
    }
    bool on_number_part(string_view s, error_code&) {
        text_.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t, string_view s, error_code&) { return number(s); }
    bool on_uint64(std::uint64_t, string_view s, error_code&) { return number(s); }
    bool on_double(double, string_view s, error_code&) { return number(s); }
    bool on_bool(bool b, error_code&) {
        place(Sink::boolean(b));
        return true;
    }
    bool on_null(error_code&) {
        place(Sink::null());
        return true;
    }
    bool on_comment_part(string_view, error_code&) { return true; }
    bool on_comment(string_view, error_code&) { return true; }

    Value result() { return std::move(stack_.front().second); }

  private:
    bool number(string_view s) {
        place(Sink::number(take(s)));
        return true;
    }
    // The text whose last part is s; made directly from s when it came whole.
    std::string take(string_view s) {
        if (text_.empty()) {
            return std::string(s.data(), s.size());
        }
        text_.append(s.data(), s.size());
        std::string text = std::move(text_);
        text_.clear();
        return text;
    }
    // An object member's value goes into the slot its key made; an item of an array, or the
    // document itself, gets a slot of its own.
    void place(Value&& value) {
        if (!inObject_.empty() && inObject_.back()) {
            stack_.back().second = std::move(value);
        } else {
            stack_.emplace_back(std::string(), std::move(value));
        }
    }
    // A container's slot lies below its members until it closes.
    bool open(bool object) {
        if (inObject_.empty() || !inObject_.back()) {
            stack_.emplace_back(std::string(), Sink::null());
        }
        inObject_.push_back(object);
        return true;
    }
    bool close(std::size_t n, Value&& container) {
        stack_.resize(stack_.size() - n);
        inObject_.pop_back();
        stack_.back().second = std::move(container);
        return true;
    }

    std::vector<Member> stack_;
    std::vector<bool> inObject_;  // per open container
    std::string key_;
    std::string text_;
};

// Parses strict JSON text with at most kJsonMaxDepth levels into the sink's values.
template <class Sink>
typename Sink::Value parseWith(std::string_view text) {
    boost::json::parse_options options;
    options.max_depth = kJsonMaxDepth;
    boost::json::basic_parser<JsonEventBuilder<Sink>> parser(options);
    boost::json::error_code ec;
    std::size_t consumed = parser.write_some(false, text.data(), text.size(), ec);
    if (!ec && consumed < text.size()) {
        ec = boost::json::error::extra_data;
    }
    if (ec) {
        throw JsonDecodingException(
            fmt::format("Unexpected JSON token at offset {}: {}", consumed, ec.message()));
    }
    return parser.handler().result();
}

// Most keys of one object differ in length or first letter, which is decided without a call to
// compare.
inline bool sameKey(const std::string& a, const std::string& b) {
    return a.size() == b.size() && (a.empty() || a.front() == b.front()) && a == b;
}

// Calls add(member) once per distinct key, in first-appearance order, with the last value given
// for it, the member an rvalue to move from. Large objects are indexed so that a hostile one costs
// linear time.
template <class V, class Add>
void forEachDistinctMember(std::pair<std::string, V>* first, std::pair<std::string, V>* last,
                           Add&& add) {
    const auto n = static_cast<std::size_t>(last - first);
    if (n == 0) {
        return;  // an empty object's storage may be null, where first + 1 is undefined
    }
    constexpr std::size_t kLinearLimit = 16;
    // The common case, a small object without repeated keys, needs no bookkeeping.
    if (n <= kLinearLimit) {
        bool repeated = false;
        for (auto* member = first + 1; member < last && !repeated; ++member) {
            for (auto* earlier = first; earlier != member; ++earlier) {
                if (sameKey(earlier->first, member->first)) {
                    repeated = true;
                    break;
                }
            }
        }
        if (!repeated) {
            for (auto* member = first; member != last; ++member) {
                add(std::move(*member));
            }
            return;
        }
    }
    std::vector<std::pair<std::string, V>*> distinct;
    distinct.reserve(n);
    std::unordered_map<std::string_view, std::size_t> index;
    if (n > kLinearLimit) {
        index.reserve(n);
    }
    for (auto* member = first; member != last; ++member) {
        std::size_t found = distinct.size();
        if (n > kLinearLimit) {
            auto [it, inserted] = index.emplace(member->first, distinct.size());
            found = inserted ? distinct.size() : it->second;
        } else {
            for (std::size_t i = 0; i < distinct.size(); ++i) {
                if (sameKey(distinct[i]->first, member->first)) {
                    found = i;
                    break;
                }
            }
        }
        if (found == distinct.size()) {
            distinct.push_back(member);
        } else {
            // The later value wins; it moves into the first member's place.
            distinct[found]->second = std::move(member->second);
        }
    }
    for (auto* member : distinct) {
        add(std::move(*member));
    }
}

}  // namespace orvane::detail
