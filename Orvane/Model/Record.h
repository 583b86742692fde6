#pragma once
// The record kit. An engine record is a plain struct with default member initialisers equal to
// its JSON defaults, a defaulted operator== and one static describe() table:
//
//     struct Link {
//         std::string href;
//         std::string rel;
//         bool operator==(const Link&) const = default;
//         static constexpr auto describe() {
//             using namespace rec;
//             return record<Link>("com.veltra.nzt.response.Link", "Link",
//                                 field("href", &Link::href), field("rel", &Link::rel));
//         }
//     };
//
// From the table, generic code derives the JSON codec (keys in declaration order; required keys
// always written, optional keys only when they differ from the default, "always" keys always;
// absent optional keys keep the default; every missing required key named in one error), the
// 31-multiplier hash and the "Link(href=…, rel=…)" text form.
//
// A codec is a type with `using Value = T;`, `static T decode(const JsonElement&)` and
// `static void encode(JsonWriter&, const T&)`. Codec<T> is the plain codec of a type; a field
// names another codec with field<TheCodec>(...).

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Orvane/DataKernel/UnifiedHashCode.h"
#include "Orvane/Model/Json.h"
#include "Orvane/Model/OrderedMap.h"
#include "Orvane/Model/Ref.h"
#include "Orvane/Model/SerializationException.h"

namespace orvane {

template <class T>
struct Codec;

namespace rec {

enum class Presence {
    Required,  // must be present (possibly as null when nullable); always written
    Optional,  // may be absent, then the default; written only when not the default
    Always,    // may be absent, then the default; always written
};
template <Presence P>
struct PresenceTag {
    static constexpr Presence value = P;
};
inline constexpr PresenceTag<Presence::Required> Required{};
inline constexpr PresenceTag<Presence::Optional> Optional{};
inline constexpr PresenceTag<Presence::Always> Always{};

// Stands for Codec<M> in a field; resolved only where the field is used, so that a record may
// hold itself (through Ref) before its table is complete.
struct DefaultCodec {};
template <class C, class M>
using ResolvedCodec = std::conditional_t<std::is_same_v<C, DefaultCodec>, orvane::Codec<M>, C>;

template <class T, class M, class C, Presence P>
struct FieldSpec {
    using Record = T;
    using Member = M;
    using CodecChoice = C;
    static constexpr Presence presence = P;
    std::string_view name;  // property name, for the text form
    std::string_view key;   // JSON key
    M T::*member;
};

template <class C = DefaultCodec, class T, class M, Presence P = Presence::Optional>
constexpr FieldSpec<T, M, C, P> field(std::string_view name, M T::*member, PresenceTag<P> = {}) {
    return {name, name, member};
}

template <class C = DefaultCodec, class T, class M, Presence P = Presence::Optional>
constexpr FieldSpec<T, M, C, P> field(std::string_view name, std::string_view key, M T::*member,
                                      PresenceTag<P> = {}) {
    return {name, key, member};
}

template <class T, class... F>
struct Description {
    std::string_view serialName;
    std::string_view name;  // the simple name of the text form
    std::tuple<F...> fields;
};

template <class T, class... F>
constexpr Description<T, F...> record(std::string_view serialName, std::string_view name,
                                      F... fields) {
    return {serialName, name, std::tuple<F...>(fields...)};
}

// The same table from fields gathered in a tuple: records that share a run of fields (the common
// fields of a family) concatenate that run with their own.
template <class T, class... F>
constexpr Description<T, F...> recordOf(std::string_view name, std::tuple<F...> fields) {
    return {name, name, fields};
}

template <class T>
concept Describable = requires {
    T::describe();
};

// The value every field takes when its key is absent.
template <class T>
const T& defaults() {
    static const T value{};
    return value;
}

}  // namespace rec

// ---------------------------------------------------------------------------------------------
// Hash and text form of field values, as the engine's records define them: a text hashes its
// UTF-16 code units, a boolean 1231/1237, null 0, a list from 1 with 31 per element, a map the sum
// of key hash xor value hash, a set the sum of its elements' hashes.

namespace detail {
template <class X>
struct IsOptional : std::false_type {};
template <class X>
struct IsOptional<std::optional<X>> : std::true_type {};
template <class X>
struct IsVector : std::false_type {};
template <class X, class A>
struct IsVector<std::vector<X, A>> : std::true_type {};
template <class X>
struct IsOrderedMap : std::false_type {};
template <class K, class V>
struct IsOrderedMap<OrderedMap<K, V>> : std::true_type {};
template <class X>
struct IsOrderedSet : std::false_type {};
template <class X>
struct IsOrderedSet<OrderedSet<X>> : std::true_type {};
template <class X>
struct IsRef : std::false_type {};
template <class X>
struct IsRef<Ref<X>> : std::true_type {};
template <class X>
struct IsSharedPtr : std::false_type {};
template <class X>
struct IsSharedPtr<std::shared_ptr<X>> : std::true_type {};

template <class X>
struct IsVariant : std::false_type {};
template <class... X>
struct IsVariant<std::variant<X...>> : std::true_type {};

template <class X>
inline constexpr bool kAlwaysFalse = false;
}  // namespace detail

template <class X>
std::int32_t hashOf(const X& value);
template <class X>
void appendText(std::string& out, const X& value);

template <class X>
std::string textOf(const X& value) {
    std::string out;
    appendText(out, value);
    return out;
}

namespace rec {

template <Describable T>
std::int32_t hashCode(const T& value) {
    static constexpr auto description = T::describe();
    std::uint32_t h = 0;
    bool first = true;
    std::apply(
        [&](const auto&... f) {
            ((h = (first ? 0u : 31u * h) + static_cast<std::uint32_t>(hashOf(value.*(f.member))),
              first = false),
             ...);
        },
        description.fields);
    return static_cast<std::int32_t>(h);
}

template <Describable T>
void appendText(std::string& out, const T& value) {
    static constexpr auto description = T::describe();
    out.append(description.name);
    out.push_back('(');
    bool first = true;
    std::apply(
        [&](const auto&... f) {
            (([&] {
                 if (!first) {
                     out.append(", ");
                 }
                 first = false;
                 out.append(f.name);
                 out.push_back('=');
                 orvane::appendText(out, value.*(f.member));
             }()),
             ...);
        },
        description.fields);
    out.push_back(')');
}

// True when every field of the table holds equal values in `a` and `b`.
template <Describable T>
bool fieldsEqual(const T& a, const T& b) {
    static constexpr auto description = T::describe();
    return std::apply([&](const auto&... f) { return ((a.*(f.member) == b.*(f.member)) && ...); },
                      description.fields);
}

template <Describable T>
std::string toString(const T& value) {
    std::string out;
    rec::appendText(out, value);
    return out;
}

}  // namespace rec

template <class X>
std::int32_t hashOf(const X& value) {
    if constexpr (std::is_same_v<X, std::string> || std::is_same_v<X, std::string_view>) {
        return unifiedHashCode(value);
    } else if constexpr (std::is_same_v<X, bool>) {
        return value ? 1231 : 1237;
    } else if constexpr (std::is_enum_v<X>) {
        return static_cast<std::int32_t>(value) + 1;
    } else if constexpr (std::is_integral_v<X> && sizeof(X) <= 4) {
        return static_cast<std::int32_t>(value);
    } else if constexpr (std::is_integral_v<X>) {
        auto bits = static_cast<std::uint64_t>(value);
        return static_cast<std::int32_t>(bits ^ (bits >> 32));
    } else if constexpr (std::is_floating_point_v<X>) {
        std::uint64_t bits;
        double d = value;
        std::memcpy(&bits, &d, sizeof bits);
        return static_cast<std::int32_t>(bits ^ (bits >> 32));
    } else if constexpr (detail::IsOptional<X>::value || detail::IsRef<X>::value ||
                         detail::IsSharedPtr<X>::value) {
        return value ? hashOf(*value) : 0;
    } else if constexpr (detail::IsVector<X>::value) {
        std::uint32_t h = 1;
        for (const auto& e : value) {
            h = 31 * h + static_cast<std::uint32_t>(hashOf(e));
        }
        return static_cast<std::int32_t>(h);
    } else if constexpr (detail::IsOrderedMap<X>::value) {
        std::uint32_t h = 0;
        for (const auto& [k, v] : value) {
            h += static_cast<std::uint32_t>(hashOf(k) ^ hashOf(v));
        }
        return static_cast<std::int32_t>(h);
    } else if constexpr (detail::IsOrderedSet<X>::value) {
        std::uint32_t h = 0;
        for (const auto& e : value) {
            h += static_cast<std::uint32_t>(hashOf(e));
        }
        return static_cast<std::int32_t>(h);
    } else if constexpr (detail::IsVariant<X>::value) {
        // A closed family: the member's own hash.
        return std::visit([](const auto& member) { return hashOf(member); }, value);
    } else if constexpr (rec::Describable<X>) {
        return rec::hashCode(value);
    } else if constexpr (requires { value.hashCode(); }) {
        return value.hashCode();
    } else {
        static_assert(detail::kAlwaysFalse<X>, "no hash for this field type");
    }
}

template <class X>
void appendText(std::string& out, const X& value) {
    if constexpr (std::is_same_v<X, std::string> || std::is_same_v<X, std::string_view>) {
        out.append(value);
    } else if constexpr (std::is_same_v<X, bool>) {
        out.append(value ? "true" : "false");
    } else if constexpr (std::is_enum_v<X>) {
        out.append(toString(value));  // found by argument-dependent lookup
    } else if constexpr (std::is_integral_v<X>) {
        out.append(std::to_string(value));
    } else if constexpr (std::is_floating_point_v<X>) {
        out.append(doubleToText(value));
    } else if constexpr (detail::IsOptional<X>::value || detail::IsRef<X>::value ||
                         detail::IsSharedPtr<X>::value) {
        if (value) {
            appendText(out, *value);
        } else {
            out.append("null");
        }
    } else if constexpr (detail::IsVector<X>::value || detail::IsOrderedSet<X>::value) {
        out.push_back('[');
        bool first = true;
        for (const auto& e : value) {
            if (!first) {
                out.append(", ");
            }
            first = false;
            appendText(out, e);
        }
        out.push_back(']');
    } else if constexpr (detail::IsOrderedMap<X>::value) {
        out.push_back('{');
        bool first = true;
        for (const auto& [k, v] : value) {
            if (!first) {
                out.append(", ");
            }
            first = false;
            appendText(out, k);
            out.push_back('=');
            appendText(out, v);
        }
        out.push_back('}');
    } else if constexpr (detail::IsVariant<X>::value) {
        std::visit([&out](const auto& member) { appendText(out, member); }, value);
    } else if constexpr (rec::Describable<X>) {
        rec::appendText(out, value);
    } else if constexpr (requires { value.toString(); }) {
        out.append(value.toString());
    } else {
        static_assert(detail::kAlwaysFalse<X>, "no text form for this field type");
    }
}

// Records print their text form (also in test failure messages).
template <rec::Describable T>
std::ostream& operator<<(std::ostream& os, const T& value) {
    return os << rec::toString(value);
}

// Hash functor for unordered containers of records and field values.
struct Hasher {
    template <class X>
    std::size_t operator()(const X& value) const {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(hashOf(value)));
    }
};

// ---------------------------------------------------------------------------------------------
// Codecs of the plain field types.

template <>
struct Codec<std::string> {
    using Value = std::string;
    static std::string decode(const JsonElement& e) { return e.asString(); }
    static void encode(JsonWriter& w, const std::string& v) { w.string(v); }
};

template <>
struct Codec<bool> {
    using Value = bool;
    static bool decode(const JsonElement& e) { return e.asBool(); }
    static void encode(JsonWriter& w, bool v) { w.boolean(v); }
};

// 32-bit integers: an integer literal in range; "1.0" and "1e2" are refused.
template <>
struct Codec<std::int32_t> {
    using Value = std::int32_t;
    static std::int32_t decode(const JsonElement& e);
    static void encode(JsonWriter& w, std::int32_t v) { w.integer(v); }
};

template <>
struct Codec<std::int64_t> {
    using Value = std::int64_t;
    static std::int64_t decode(const JsonElement& e);
    static void encode(JsonWriter& w, std::int64_t v) { w.integer(v); }
};

template <>
struct Codec<double> {
    using Value = double;
    static double decode(const JsonElement& e);
    static void encode(JsonWriter& w, double v) { w.number(v); }
};

// Raw JSON, held undecoded and written back unchanged.
template <>
struct Codec<JsonElement> {
    using Value = JsonElement;
    static JsonElement decode(const JsonElement& e) { return e; }
    static void encode(JsonWriter& w, const JsonElement& v) { w.element(v); }
};

// A nullable value through the codec C of its non-null form: JSON null is null.
template <class C>
struct NullableOf {
    using Value = std::optional<typename C::Value>;
    static Value decode(const JsonElement& e) {
        if (e.isNull()) {
            return std::nullopt;
        }
        return C::decode(e);
    }
    static void encode(JsonWriter& w, const Value& v) {
        if (v) {
            C::encode(w, *v);
        } else {
            w.null();
        }
    }
};

// A shared record through the codec C of the record: JSON null is an empty Ref.
template <class C>
struct RefOf {
    using Value = Ref<typename C::Value>;
    static Value decode(const JsonElement& e) {
        if (e.isNull()) {
            return nullptr;
        }
        return Value(C::decode(e));
    }
    static void encode(JsonWriter& w, const Value& v) {
        if (v) {
            C::encode(w, *v);
        } else {
            w.null();
        }
    }
};

template <class C>
struct ListOf {
    using Value = std::vector<typename C::Value>;
    static Value decode(const JsonElement& e) {
        const JsonArray& array = e.asArray();
        Value out;
        out.reserve(array.size());
        for (const JsonElement& item : array) {
            out.push_back(C::decode(item));
        }
        return out;
    }
    // Any range of values, so that sets write through here too.
    template <class Range>
    static void encode(JsonWriter& w, const Range& v) {
        w.beginArray();
        for (const auto& item : v) {
            C::encode(w, item);
        }
        w.endArray();
    }
};

// A JSON array read into a set: a repeated element keeps its first place.
template <class C>
struct SetOf {
    using Value = OrderedSet<typename C::Value>;
    static Value decode(const JsonElement& e) {
        Value out;
        for (const JsonElement& item : e.asArray()) {
            out.insert(C::decode(item));
        }
        return out;
    }
    static void encode(JsonWriter& w, const Value& v) { ListOf<C>::encode(w, v); }
};

// A JSON object with text keys, in member order.
template <class C>
struct MapOf {
    using Value = OrderedMap<std::string, typename C::Value>;
    static Value decode(const JsonElement& e) {
        const JsonObject& object = e.asObject();
        Value out;
        out.reserve(object.size());
        for (const auto& [k, v] : object) {
            out.append(k, C::decode(v));  // the parser already made keys unique
        }
        return out;
    }
    static void encode(JsonWriter& w, const Value& v) {
        w.beginObject();
        for (const auto& [k, item] : v) {
            w.key(k);
            C::encode(w, item);
        }
        w.endObject();
    }
};

template <class X>
struct Codec<std::optional<X>> : NullableOf<Codec<X>> {};
template <class X>
struct Codec<Ref<X>> : RefOf<Codec<X>> {};
template <class X>
struct Codec<std::vector<X>> : ListOf<Codec<X>> {};
template <class X>
struct Codec<OrderedSet<X>> : SetOf<Codec<X>> {};
template <class X>
struct Codec<OrderedMap<std::string, X>> : MapOf<Codec<X>> {};

// ---------------------------------------------------------------------------------------------
// The generated codec of a record.

namespace rec {

namespace detail {

// A record's keys grouped by length, so that a member's key is compared only with the keys of its
// own length: the record's table is read once per member instead of the object once per key.
inline constexpr std::size_t kKeyBuckets = 33;  // lengths 0 to 31, then 32 and longer
constexpr std::size_t keyBucket(std::size_t length) {
    return length < kKeyBuckets - 1 ? length : kKeyBuckets - 1;
}

template <std::size_t N>
struct KeyTable {
    std::array<std::string_view, N> keys{};
    std::array<std::size_t, N> order{};                // field indices by key length
    std::array<std::size_t, kKeyBuckets + 1> start{};  // order[start[b], start[b + 1]): bucket b
};

template <class Fields, std::size_t... I>
constexpr auto makeKeyTable(const Fields& fields, std::index_sequence<I...>) {
    KeyTable<sizeof...(I)> table;
    table.keys = {std::get<I>(fields).key...};
    for (std::string_view key : table.keys) {
        ++table.start[keyBucket(key.size()) + 1];
    }
    for (std::size_t b = 0; b < kKeyBuckets; ++b) {
        table.start[b + 1] += table.start[b];
    }
    std::array<std::size_t, kKeyBuckets + 1> next = table.start;
    for (std::size_t i = 0; i < table.keys.size(); ++i) {
        table.order[next[keyBucket(table.keys[i].size())]++] = i;
    }
    return table;
}

}  // namespace detail

template <Describable T>
void decodeInto(T& value, const JsonElement& element);

// Decodes one member into a field. A record under its generated codec is decoded where it stands
// when the field starts out as that record's default, saving a move of the whole record.
// I, the field's place in the table, keeps apart fields of one type, whose defaults may differ.
template <std::size_t I, class Record, class F>
void decodeField(Record& value, const F& f, const JsonElement& member) {
    using M = typename F::Member;
    using C = ResolvedCodec<typename F::CodecChoice, M>;
    static_assert(std::is_same_v<typename C::Value, M>, "the field's codec is for another type");
    if constexpr (Describable<M> && requires { requires C::kFromTable; } &&
                  std::equality_comparable<M>) {
        static const bool startsAsDefault = defaults<Record>().*(f.member) == defaults<M>();
        if (startsAsDefault) {
            decodeInto(value.*(f.member), member);
            return;
        }
    }
    value.*(f.member) = C::decode(member);
}

// Decodes an object into a value that holds the record's defaults: each present key is decoded in
// the table's order, absent optional keys keep the default, and every missing required key is
// named in one error.
template <Describable T>
void decodeInto(T& value, const JsonElement& element) {
    static constexpr auto description = T::describe();
    if (!element.isObject()) {
        throw JsonDecodingException("Expected an object for '" +
                                    std::string(description.serialName) + "', but found " +
                                    std::string(element.kindName()) + " " + element.toString());
    }
    constexpr std::size_t kFields = std::tuple_size_v<decltype(description.fields)>;
    static constexpr auto table =
        detail::makeKeyTable(description.fields, std::make_index_sequence<kFields>());
    std::array<const JsonElement*, kFields> found{};
    for (const auto& [key, member] : element.asObject()) {
        const std::size_t bucket = detail::keyBucket(key.size());
        for (std::size_t j = table.start[bucket]; j < table.start[bucket + 1]; ++j) {
            const std::size_t i = table.order[j];
            if (table.keys[i] == key) {
                found[i] = &member;  // no break: two fields may read one key
            }
        }
    }
    std::vector<std::string> missing;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (([&] {
             const auto& f = std::get<I>(description.fields);
             if (found[I] != nullptr) {
                 decodeField<I>(value, f, *found[I]);
             } else if constexpr (std::remove_cvref_t<decltype(f)>::presence ==
                                  Presence::Required) {
                 missing.emplace_back(f.key);
             }
         }()),
         ...);
    }
    (std::make_index_sequence<kFields>());
    if (!missing.empty()) {
        throw MissingFieldException(std::move(missing), std::string(description.serialName));
    }
}

template <Describable T>
T decode(const JsonElement& element) {
    T value{};
    decodeInto(value, element);
    return value;
}

// The members of the record's object, for codecs that add members of their own (a class
// discriminator) around them.
template <Describable T>
void encodeMembers(JsonWriter& writer, const T& value) {
    static constexpr auto description = T::describe();
    std::apply(
        [&](const auto&... f) {
            (([&] {
                 using F = std::remove_cvref_t<decltype(f)>;
                 const auto& member = value.*(f.member);
                 if constexpr (F::presence == Presence::Optional) {
                     if (member == defaults<T>().*(f.member)) {
                         return;
                     }
                 }
                 writer.key(f.key);
                 ResolvedCodec<typename F::CodecChoice, typename F::Member>::encode(writer, member);
             }()),
             ...);
        },
        description.fields);
}

template <Describable T>
void encode(JsonWriter& writer, const T& value) {
    writer.beginObject();
    encodeMembers(writer, value);
    writer.endObject();
}

}  // namespace rec

template <rec::Describable T>
struct Codec<T> {
    using Value = T;
    static constexpr bool kFromTable = true;  // generated from describe(), not written by hand
    static T decode(const JsonElement& e) { return rec::decode<T>(e); }
    static void encode(JsonWriter& w, const T& v) { rec::encode(w, v); }
};

// ---------------------------------------------------------------------------------------------
// Entry points.

template <class T, class C = Codec<T>>
T decodeJson(const JsonElement& element) {
    return C::decode(element);
}

// Parses strict JSON text and decodes it; undeclared members are skipped.
template <class T, class C = Codec<T>>
T decodeJson(std::string_view text) {
    return C::decode(parseJson(text));
}

// Compact JSON text.
template <class T, class C = Codec<T>>
std::string encodeJson(const T& value) {
    std::string out;
    JsonWriter writer(out);
    C::encode(writer, value);
    return out;
}

template <class T, class C = Codec<T>>
JsonElement encodeJsonElement(const T& value) {
    return parseJson(encodeJson<T, C>(value));
}

// A value that travels as a JSON string holding JSON text: the string's text (or a literal's
// content) is parsed and decoded with C; an object is decoded with C directly; an array fails.
// Written as one JSON string holding the compact JSON text.
template <class C>
struct UnstringifyOf {
    using Value = typename C::Value;
    static Value decode(const JsonElement& e) {
        if (e.isObject()) {
            return C::decode(e);
        }
        if (e.isLiteral()) {
            return C::decode(parseJson(e.literalContent()));
        }
        throw SerializationException("Unexptected type of element " +
                                     std::string(e.elementTypeName()));
    }
    static void encode(JsonWriter& w, const Value& v) { w.string(encodeJson<Value, C>(v)); }
};

}  // namespace orvane
