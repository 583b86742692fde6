#pragma once
// The engine's generic JSON value: immutable, with ordered object members and numbers kept as
// their literal text (page values and raw view metadata depend on it). Parsed with Boost.JSON's
// basic_parser, strict, with a bounded nesting depth; written compactly.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace boost::json {
class value;
}

namespace orvane {

class JsonElement;
class JsonObject;
using JsonArray = std::vector<JsonElement>;

// Deeper documents are refused: deep enough for real view metadata, shallow enough for the stack.
inline constexpr std::size_t kJsonMaxDepth = 512;

class JsonElement {
  public:
    enum class Kind { Null, Boolean, Number, String, Array, Object };

    JsonElement() = default;  // null
    JsonElement(std::nullptr_t) {}
    JsonElement(JsonArray array);
    JsonElement(JsonObject object);

    static JsonElement fromBool(bool value);
    static JsonElement fromString(std::string value);
    // The text must be a valid JSON number; it is written back exactly.
    static JsonElement fromNumberText(std::string text);
    static JsonElement fromInt(std::int64_t value);
    // Shortest round-trip digits in the engine's double text form ("2.5", "1.0E7").
    static JsonElement fromDouble(double value);

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Boolean; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }
    // Null, booleans, numbers and strings.
    bool isLiteral() const { return !isArray() && !isObject(); }

    // Accessors throw JsonDecodingException when the element is of another kind.
    bool asBool() const;
    const std::string& numberText() const;
    const std::string& asString() const;
    const JsonArray& asArray() const;
    const JsonObject& asObject() const;

    // A literal's content: a string without quotes, a number's text, "true", "false", "null".
    std::string literalContent() const;
    // "null", "boolean", "number", "string", "array" or "object".
    std::string_view kindName() const;
    // The kind's name as the JSON library calls it: "JsonNull", "JsonLiteral", "JsonArray",
    // "JsonObject".
    std::string_view elementTypeName() const;

    // Structural equality; object members compare as maps, whatever their order.
    bool operator==(const JsonElement& other) const;
    std::int32_t hashCode() const;
    // Compact JSON text.
    std::string toString() const;

  private:
    struct Number {
        std::string text;
        bool operator==(const Number&) const = default;
    };
    using Storage =
        std::variant<std::monostate, bool, Number, std::string, std::shared_ptr<const JsonArray>,
                     std::shared_ptr<const JsonObject>>;
    explicit JsonElement(Storage storage) : storage_(std::move(storage)) {}

    Storage storage_;
};

// Object members in their order. Keys are unique: inserting an existing key replaces its value
// and keeps its first position.
class JsonObject {
  public:
    using Member = std::pair<std::string, JsonElement>;
    using const_iterator = std::vector<Member>::const_iterator;

    JsonObject() = default;
    JsonObject(std::initializer_list<Member> members);
    // For builders that know the keys are distinct.
    static JsonObject withDistinctMembers(std::vector<Member> members) {
        JsonObject object;
        object.members_ = std::move(members);
        return object;
    }

    const JsonElement* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    void insertOrAssign(std::string key, JsonElement value);
    // Adds without looking for the key; for builders that know the key is new.
    void appendDistinct(std::string key, JsonElement value) {
        members_.emplace_back(std::move(key), std::move(value));
    }
    void reserve(std::size_t n) { members_.reserve(n); }

    std::size_t size() const { return members_.size(); }
    bool empty() const { return members_.empty(); }
    const_iterator begin() const { return members_.begin(); }
    const_iterator end() const { return members_.end(); }

    bool operator==(const JsonObject& other) const;

  private:
    std::vector<Member> members_;
};

// Parses strict JSON text (RFC 8259, valid UTF-8, at most kJsonMaxDepth levels). Throws
// JsonDecodingException naming the offset and the cause.
JsonElement parseJson(std::string_view text);

// Compact JSON output: no blanks; strings escaped as Boost.JSON does ("\"", "\\", \b \t \n \f \r,
// other control characters as \u00xx), everything else raw UTF-8.
class JsonWriter {
  public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    void beginObject();
    void endObject();
    void key(std::string_view key);
    void beginArray();
    void endArray();

    void null();
    void boolean(bool value);
    void string(std::string_view value);
    void integer(std::int64_t value);
    void number(double value);  // the engine's double text form
    void numberText(std::string_view text);
    void element(const JsonElement& value);

    std::string& output() { return out_; }

  private:
    void separate();

    std::string& out_;
    bool needsComma_ = false;
};

std::string writeJson(const JsonElement& value);

// The double text form: shortest round-trip digits, at least one fraction digit, plain for
// magnitudes in [1e-3, 1e7), else mantissa "E" exponent (1.0E7, 1.0E-4). "NaN", "Infinity" and
// "-Infinity" for the non-finite values.
std::string doubleToText(double value);

// Conversions to and from Boost.JSON values. Numbers become int64, uint64 or double by their
// text; Boost.JSON doubles are written back in the engine's double text form.
boost::json::value toBoostJson(const JsonElement& value);
JsonElement fromBoostJson(const boost::json::value& value);

std::ostream& operator<<(std::ostream& os, const JsonElement& value);

}  // namespace orvane
