/*
 * Turns JSON text into a tree of JsonElement values and back, and converts such trees to and from
 * Boost.JSON. Numbers are kept as text from parsing to writing, so no digits are lost unless a
 * caller asks for a numeric type. Parsing feeds JsonSink, which builds elements bottom up; writing
 * walks the tree through JsonWriter, whose one flag decides where commas go. Typed accessors throw
 * JsonDecodingException when the kind does not match. Equality and hashing agree that the order of
 * an object's members does not count, while the order of an array does.
 */
#include "Orvane/Model/Json.h"

#include <boost/json/value.hpp>

#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>

#include <fmt/format.h>

#include "Orvane/DataKernel/UnifiedHashCode.h"
#include "Orvane/Model/JsonEventBuilder.h"
#include "Orvane/Model/SerializationException.h"
#include "Platform/Foundation/JSONString.h"
#include "Platform/Foundation/NumberText.h"

namespace orvane {

// ---------------------------------------------------------------------------------------------
// JsonElement

JsonElement::JsonElement(JsonArray array)
    : storage_(std::make_shared<const JsonArray>(std::move(array))) {}

// The object sits behind a shared pointer to const, so copying the storage shares the members
// instead of duplicating them, and nobody can alter them through another holder.
JsonElement::JsonElement(JsonObject object)
    : storage_(std::make_shared<const JsonObject>(std::move(object))) {}

JsonElement JsonElement::fromBool(bool value) {
    return JsonElement(Storage(value));
}

// Built in place: the parser makes one of these for every string and number of a document.
JsonElement JsonElement::fromString(std::string value) {
    JsonElement element;
    element.storage_.emplace<std::string>(std::move(value));
    return element;
}

// The text is stored unchecked and later written out unquoted, so it must already be a valid JSON
// number.
JsonElement JsonElement::fromNumberText(std::string text) {
    JsonElement element;
    element.storage_.emplace<Number>(Number{std::move(text)});
    return element;
}

JsonElement JsonElement::fromInt(std::int64_t value) {
    return fromNumberText(std::to_string(value));
}

JsonElement JsonElement::fromDouble(double value) {
    if (!std::isfinite(value)) {
        return JsonElement();  // JSON has no form for NaN and the infinities
    }
    // Doubles get a decimal point even when whole: 5 becomes the text 5.0, whereas fromInt gives
    // 5.
    return fromNumberText(doubleToText(value));
}

namespace {

// Shared failure path of the accessors. Being noreturn, it lets them end without a return value.
// The message carries the whole element as JSON, for example: Expected a string, but found number
// 5.
[[noreturn]] void wrongKind(const JsonElement& element, std::string_view expected) {
    throw JsonDecodingException(fmt::format("Expected {}, but found {} {}", expected,
                                            element.kindName(), element.toString()));
}

}  // namespace

bool JsonElement::asBool() const {
    if (const bool* b = std::get_if<bool>(&storage_)) {
        return *b;
    }
    wrongKind(*this, "a boolean");
}

// Gives the digits as stored, without conversion. The reference points into this element and lasts
// no longer than its storage.
const std::string& JsonElement::numberText() const {
    if (const Number* n = std::get_if<Number>(&storage_)) {
        return n->text;
    }
    wrongKind(*this, "a number");
}

const std::string& JsonElement::asString() const {
    if (const std::string* s = std::get_if<std::string>(&storage_)) {
        return *s;
    }
    wrongKind(*this, "a string");
}

const JsonArray& JsonElement::asArray() const {
    if (const auto* a = std::get_if<std::shared_ptr<const JsonArray>>(&storage_)) {
        // The first star reaches the shared pointer inside the variant, the second the array it
        // owns.
        return **a;
    }
    wrongKind(*this, "an array");
}

const JsonObject& JsonElement::asObject() const {
    if (const auto* o = std::get_if<std::shared_ptr<const JsonObject>>(&storage_)) {
        return **o;
    }
    wrongKind(*this, "an object");
}

// A string comes back without quotes or escapes, so the string true and the boolean true give the
// same content. Arrays and objects leave the switch and are written as JSON.
std::string JsonElement::literalContent() const {
    switch (kind()) {
        case Kind::Null:
            return "null";
        case Kind::Boolean:
            return asBool() ? "true" : "false";
        case Kind::Number:
            return numberText();
        case Kind::String:
            return asString();
        case Kind::Array:
        case Kind::Object:
            break;
    }
    return toString();
}

std::string_view JsonElement::kindName() const {
    switch (kind()) {
        case Kind::Null:
            return "null";
        case Kind::Boolean:
            return "boolean";
        case Kind::Number:
            return "number";
        case Kind::String:
            return "string";
        case Kind::Array:
            return "array";
        case Kind::Object:
            return "object";
    }
    return "unknown";
}

std::string_view JsonElement::elementTypeName() const {
    switch (kind()) {
        case Kind::Null:
            return "JsonNull";
        case Kind::Array:
            return "JsonArray";
        case Kind::Object:
            return "JsonObject";
        // Booleans, numbers and strings share one name; kindName() tells them apart.
        default:
            return "JsonLiteral";
    }
}

// Arrays and objects are compared by content, since comparing the storage would compare shared
// pointers and call two equal trees different.
bool JsonElement::operator==(const JsonElement& other) const {
    if (kind() != other.kind()) {
        return false;
    }
    switch (kind()) {
        case Kind::Array:
            return asArray() == other.asArray();
        case Kind::Object:
            return asObject() == other.asObject();
        default:
            return storage_ == other.storage_;
    }
}

// Computed in unsigned arithmetic, where overflow wraps, as signed overflow would be undefined.
// The number 5 and the string "5" hash the same characters but start from 1237 and 1231, so their
// results differ.
std::int32_t JsonElement::hashCode() const {
    switch (kind()) {
        case Kind::Null:
            return 0;
        case Kind::Boolean:
            return asBool() ? 1231 : 1237;
        // A literal hashes its content and whether it was quoted.
        case Kind::Number:
            return static_cast<std::int32_t>(
                31u * 1237u + static_cast<std::uint32_t>(unifiedHashCode(numberText())));
        case Kind::String:
            return static_cast<std::int32_t>(
                31u * 1231u + static_cast<std::uint32_t>(unifiedHashCode(asString())));
        case Kind::Array: {
            // Starting at 1 and multiplying by 31 makes position count: an empty array gives 1,
            // and an array holding one null gives 31 * 1 + 0 = 31.
            std::uint32_t h = 1;
            for (const JsonElement& e : asArray()) {
                h = 31 * h + static_cast<std::uint32_t>(e.hashCode());
            }
            return static_cast<std::int32_t>(h);
        }
        case Kind::Object: {
            std::uint32_t h = 0;
            for (const auto& [k, v] : asObject()) {
                // Adding the members' hashes makes their order irrelevant, as JsonObject's
                // equality requires: equal objects must hash alike.
                h += static_cast<std::uint32_t>(unifiedHashCode(k) ^ v.hashCode());
            }
            return static_cast<std::int32_t>(h);
        }
    }
    return 0;
}

std::string JsonElement::toString() const {
    return writeJson(*this);
}

std::ostream& operator<<(std::ostream& os, const JsonElement& value) {
    return os << value.toString();
}

// ---------------------------------------------------------------------------------------------
// JsonObject

JsonObject::JsonObject(std::initializer_list<Member> members) {
    members_.reserve(members.size());
    for (const Member& m : members) {
        // Going through insertOrAssign keeps keys distinct: a key listed twice stays at its first
        // position with its last value.
        insertOrAssign(m.first, m.second);
    }
}

const JsonElement* JsonObject::find(std::string_view key) const {
    // Records look up each of their keys: most members differ in length or first letter, which
    // is decided without a call to compare.
    const std::size_t size = key.size();
    for (const Member& m : members_) {
        // An empty key has no first character to read, so the size test must come before the calls
        // to front().
        if (m.first.size() == size && (size == 0 || m.first.front() == key.front()) &&
            std::char_traits<char>::compare(m.first.data(), key.data(), size) == 0) {
            return &m.second;
        }
    }
    return nullptr;
}

// Scans the members in order, so each insertion costs time in proportion to the object's size.
// Replacing a value leaves the member where it was, and new keys go to the end, which is the order
// in which they are written.
void JsonObject::insertOrAssign(std::string key, JsonElement value) {
    for (Member& m : members_) {
        if (m.first == key) {
            m.second = std::move(value);
            return;
        }
    }
    members_.emplace_back(std::move(key), std::move(value));
}

// With equal sizes and distinct keys on both sides, finding each member of one object in the other
// is enough; a second pass the other way would add nothing.
bool JsonObject::operator==(const JsonObject& other) const {
    if (size() != other.size()) {
        return false;
    }
    for (const Member& m : members_) {
        const JsonElement* o = other.find(m.first);
        if (o == nullptr || !(*o == m.second)) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Parsing

namespace {

// Supplies detail::parseWith with the operations that make each kind of value. Finished children
// arrive as a range of members, which array() and object() move from, so the range's contents are
// spent afterwards.
struct JsonSink {
    using Value = JsonElement;
    using Member = std::pair<std::string, JsonElement>;

    static JsonElement string(std::string text) { return JsonElement::fromString(std::move(text)); }
    static JsonElement number(std::string text) {
        return JsonElement::fromNumberText(std::move(text));
    }
    static JsonElement boolean(bool value) { return JsonElement::fromBool(value); }
    static JsonElement null() { return JsonElement(); }
    static JsonElement array(Member* first, Member* last) {
        JsonArray array;
        array.reserve(static_cast<std::size_t>(last - first));
        for (Member* m = first; m != last; ++m) {
            // Array items travel in the same Member type as object members; only the value half is
            // used here.
            array.push_back(std::move(m->second));
        }
        return JsonElement(std::move(array));
    }
    static JsonElement object(Member* first, Member* last) {
        std::vector<Member> members;
        members.reserve(static_cast<std::size_t>(last - first));
        // Duplicate keys must be dropped before withDistinctMembers takes the list, since find()
        // and equality rely on keys being distinct.
        detail::forEachDistinctMember(
            first, last, [&](Member&& member) { members.push_back(std::move(member)); });
        return JsonElement(JsonObject::withDistinctMembers(std::move(members)));
    }
};

}  // namespace

JsonElement parseJson(std::string_view text) {
    return detail::parseWith<JsonSink>(text);
}

// ---------------------------------------------------------------------------------------------
// Writing

void JsonWriter::separate() {
    // The flag is set once a value is complete and cleared here. For [1,{"a":2}] it is set after
    // 1, so the opening brace gets a comma before it; it is then clear for the key and for 2, and
    // set again by 2 and by each closing bracket.
    if (needsComma_) {
        out_.push_back(',');
    }
    needsComma_ = false;
}

void JsonWriter::beginObject() {
    separate();
    out_.push_back('{');
}

void JsonWriter::endObject() {
    // No call to separate() here, or a comma left pending by the last member would be written
    // before the brace.
    out_.push_back('}');
    needsComma_ = true;
}

// Must be followed by exactly one value. The flag stays clear after the colon, so that value gets
// no comma of its own.
void JsonWriter::key(std::string_view key) {
    separate();
    appendJSONString(out_, key);
    out_.push_back(':');
}

void JsonWriter::beginArray() {
    separate();
    out_.push_back('[');
}

void JsonWriter::endArray() {
    out_.push_back(']');
    needsComma_ = true;
}

void JsonWriter::null() {
    separate();
    out_.append("null");
    needsComma_ = true;
}

void JsonWriter::boolean(bool value) {
    separate();
    out_.append(value ? "true" : "false");
    needsComma_ = true;
}

void JsonWriter::string(std::string_view value) {
    separate();
    appendJSONString(out_, value);
    needsComma_ = true;
}

void JsonWriter::integer(std::int64_t value) {
    separate();
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
    needsComma_ = true;
}

void JsonWriter::number(double value) {
    // doubleToText would give NaN or Infinity, which are not JSON, so null is written instead, as
    // fromDouble does.
    if (!std::isfinite(value)) {
        null();
        return;
    }
    numberText(doubleToText(value));
}

// Appends the text as it stands, so a parsed 1.50 is written as 1.50 again. The caller answers for
// its being a valid number.
void JsonWriter::numberText(std::string_view text) {
    separate();
    out_.append(text);
    needsComma_ = true;
}

// Calls itself for each item and member value, so the stack depth follows the nesting of the tree.
// Containers need no comma handling here, as the calls below keep the flag.
void JsonWriter::element(const JsonElement& value) {
    switch (value.kind()) {
        case JsonElement::Kind::Null:
            null();
            return;
        case JsonElement::Kind::Boolean:
            boolean(value.asBool());
            return;
        case JsonElement::Kind::Number:
            numberText(value.numberText());
            return;
        case JsonElement::Kind::String:
            string(value.asString());
            return;
        case JsonElement::Kind::Array:
            beginArray();
            for (const JsonElement& item : value.asArray()) {
                element(item);
            }
            endArray();
            return;
        case JsonElement::Kind::Object:
            beginObject();
            for (const auto& [k, v] : value.asObject()) {
                key(k);
                element(v);
            }
            endObject();
            return;
    }
}

std::string writeJson(const JsonElement& value) {
    std::string out;
    JsonWriter writer(out);
    writer.element(value);
    return out;
}

// Gives the shortest digits that read back as the same double: plain decimals from 0.001 up to but
// not including 10000000, and the form 1.5E10 outside that range. The result always has a decimal
// point, except for NaN and the infinities, which callers producing JSON must filter out first.
std::string doubleToText(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    // Zero lies below the plain range and would otherwise come out as 0.0E0. It compares equal to
    // negative zero, so the sign has to be read with signbit.
    if (value == 0) {
        return std::signbit(value) ? "-0.0" : "0.0";
    }
    char buffer[64];
    const double absolute = std::fabs(value);
    if (absolute >= 1e-3 && absolute < 1e7) {
        // A value that is the double nearest to a decimal of at most three places (amounts,
        // prices): that decimal, its trailing zeros dropped, is the shortest text that reads back
        // as it, for no two decimals of at most fifteen digits read back as one double.
        const double thousandths = std::nearbyint(value * 1000);
        // This test decides whether three places are enough. 12.5 gives 12500, which divides back
        // exactly; 0.1234567 gives 123, which reads back as 0.123 and so goes on to to_chars.
        // Values here are below 10000000, so the thousandths fit an int64 easily.
        if (static_cast<double>(static_cast<std::int64_t>(thousandths)) / 1000 == value) {
            const auto scaled = static_cast<std::int64_t>(thousandths);
            const std::uint64_t magnitude =
                static_cast<std::uint64_t>(scaled < 0 ? -scaled : scaled);
            std::uint64_t fraction = magnitude % 1000;
            // A negative number leaves the first character free for the sign, and the whole part
            // is written from the magnitude.
            char* end = std::to_chars(buffer + (scaled < 0), buffer + 32, magnitude / 1000).ptr;
            if (scaled < 0)
                buffer[0] = '-';
            *end++ = '.';
            int places = 3;
            // Drops trailing zeros but keeps one place: for 12.5 the fraction 500 shrinks to 5
            // with one place, and for 5.0 it stays 0 with one place.
            while (places > 1 && fraction % 10 == 0) {
                fraction /= 10;
                --places;
            }
            // Filled from the right so that leading zeros survive: 0.05 has fraction 5 and two
            // places, giving 5 and then 0 before it.
            for (int i = places - 1; i >= 0; --i) {
                end[i] = static_cast<char>('0' + fraction % 10);
                fraction /= 10;
            }
            return std::string(buffer, end + places);
        }
        // The same shortest digits, written in place: rows of values come through here.
        auto plain = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        std::string out(buffer, plain.ptr);
        if (out.find('.') == std::string::npos)
            out += ".0";
        return out;
    }
    // Shortest round-trip digits, as d.ddde±x.
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
    bool negative = sci.front() == '-';
    if (negative) {
        sci.remove_prefix(1);
    }
    // The digits are gathered without their point and the exponent is read as a number: 1.5e+10
    // becomes digits 15 and exponent 10.
    std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e)) {
        if (c != '.') {
            digits.push_back(c);
        }
    }
    int exponent = 0;
    std::string_view expText = sci.substr(e + 1);
    // from_chars does not accept a leading plus sign, though to_chars writes one.
    if (expText.front() == '+') {
        expText.remove_prefix(1);
    }
    // to_chars wrote the exponent, so it always reads back.
    [[maybe_unused]] const auto read =
        std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
    assert(read.ec == std::errc());

    std::string out = negative ? "-" : "";
    double magnitude = std::fabs(value);
    if (magnitude >= 1e-3 && magnitude < 1e7) {
        if (exponent >= 0) {
            auto intDigits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= intDigits) {
                out += digits;
                out.append(intDigits - digits.size(), '0');
                out += ".0";
            } else {
                out += digits.substr(0, intDigits);
                out += '.';
                out += digits.substr(intDigits);
            }
        } else {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        }
        return out;
    }
    out += digits.front();
    out += '.';
    // A single digit gets a zero after the point: 1e+07 becomes 1.0E7, and 1e-04 becomes 1.0E-4.
    out += digits.size() > 1 ? digits.substr(1) : "0";
    out += 'E';
    out += std::to_string(exponent);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Boost.JSON values

boost::json::value toBoostJson(const JsonElement& value) {
    switch (value.kind()) {
        case JsonElement::Kind::Null:
            return nullptr;
        case JsonElement::Kind::Boolean:
            return value.asBool();
        case JsonElement::Kind::Number: {
            const std::string& text = value.numberText();
            // The order matters: int64 comes first, uint64 takes whole numbers above its range,
            // such as 18446744073709551615, and the double is the last resort because it may
            // round.
            if (const auto i = parseDecimal<std::int64_t>(text))
                return *i;
            if (const auto u = parseDecimal<std::uint64_t>(text))
                return *u;
            // Every JSON number reads as a double; beyond its range as ±infinity or ±0.
            return parseDouble(text).value();
        }
        case JsonElement::Kind::String:
            return boost::json::string(value.asString());
        case JsonElement::Kind::Array: {
            boost::json::array array;
            array.reserve(value.asArray().size());
            for (const JsonElement& item : value.asArray()) {
                array.push_back(toBoostJson(item));
            }
            return array;
        }
        case JsonElement::Kind::Object: {
            boost::json::object object;
            object.reserve(value.asObject().size());
            for (const auto& [k, v] : value.asObject()) {
                object.insert_or_assign(k, toBoostJson(v));
            }
            return object;
        }
    }
    return nullptr;
}

// The reverse of toBoostJson, rebuilding number text from the stored type. Text such as 1.50 does
// not survive the round trip: it passes through a double and returns as 1.5.
JsonElement fromBoostJson(const boost::json::value& value) {
    switch (value.kind()) {
        case boost::json::kind::null:
            return JsonElement();
        case boost::json::kind::bool_:
            return JsonElement::fromBool(value.get_bool());
        case boost::json::kind::int64:
            return JsonElement::fromInt(value.get_int64());
        case boost::json::kind::uint64:
            // Formatted directly, because values above the int64 maximum would not survive
            // fromInt's signed parameter.
            return JsonElement::fromNumberText(std::to_string(value.get_uint64()));
        case boost::json::kind::double_:
            // A double that is NaN or infinite becomes a null element here.
            return JsonElement::fromDouble(value.get_double());
        case boost::json::kind::string:
            return JsonElement::fromString(std::string(value.get_string()));
        case boost::json::kind::array: {
            JsonArray array;
            array.reserve(value.get_array().size());
            for (const boost::json::value& item : value.get_array()) {
                array.push_back(fromBoostJson(item));
            }
            return JsonElement(std::move(array));
        }
        case boost::json::kind::object: {
            JsonObject object;
            object.reserve(value.get_object().size());
            for (const auto& member : value.get_object()) {
                object.insertOrAssign(std::string(member.key()), fromBoostJson(member.value()));
            }
            return JsonElement(std::move(object));
        }
    }
    return JsonElement();
}

}  // namespace orvane
