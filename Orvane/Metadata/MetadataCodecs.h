#pragma once
// The view-metadata JSON format on top of the record kit: primitives are read leniently (a text
// from any primitive, booleans "true"/"false" in any letter case, integers quoted or not), JSON
// null only where a key may be null, undeclared keys skipped. meta::entry picks the codec of a
// member from its type, so a record's describe() table reads as a list of its keys.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "Orvane/Metadata/AnnotatedString.h"
#include "Orvane/Model/Record.h"
#include "Platform/Foundation/ASCII.h"

namespace orvane::views {

using ::equalsIgnoringASCIICase;

// A text from any JSON primitive but null: 12 reads "12", true reads "true".
struct LenientString {
    using Value = std::string;
    static std::string decode(const JsonElement& element);
    static void encode(JsonWriter& writer, const std::string& value);
};

// "true" or "false" in any letter case, quoted or not.
struct LenientBool {
    using Value = bool;
    static bool decode(const JsonElement& element);
    static void encode(JsonWriter& writer, bool value);
};

// A whole number in the 32-bit range, quoted or not.
struct LenientInt32 {
    using Value = std::int32_t;
    static std::int32_t decode(const JsonElement& element);
    static void encode(JsonWriter& writer, std::int32_t value);
};

// A JSON object held unchanged.
struct JsonObjectValue {
    using Value = JsonElement;
    static JsonElement decode(const JsonElement& element);
    static void encode(JsonWriter& writer, const JsonElement& value);
};

// The codec of a member type in the view-metadata format; records use their generated codec.
template <class M>
struct MetaCodecOf {
    using type = Codec<M>;
};
template <>
struct MetaCodecOf<std::string> {
    using type = LenientString;
};
template <>
struct MetaCodecOf<bool> {
    using type = LenientBool;
};
template <>
struct MetaCodecOf<std::int32_t> {
    using type = LenientInt32;
};
template <>
struct MetaCodecOf<AnnotatedString> {
    using type = AnnotatedStringCodec;
};
template <>
struct MetaCodecOf<JsonElement> {
    using type = JsonObjectValue;
};
template <class X>
struct MetaCodecOf<std::optional<X>> {
    using type = NullableOf<typename MetaCodecOf<X>::type>;
};
template <class X>
struct MetaCodecOf<std::vector<X>> {
    using type = ListOf<typename MetaCodecOf<X>::type>;
};
template <class X>
struct MetaCodecOf<OrderedMap<std::string, X>> {
    using type = MapOf<typename MetaCodecOf<X>::type>;
};

namespace meta {

using rec::Optional;
using rec::Required;

template <class T, class M, rec::Presence P = rec::Presence::Optional>
constexpr auto entry(std::string_view key, M T::*member, rec::PresenceTag<P> presence = {}) {
    return rec::field<typename MetaCodecOf<M>::type>(key, member, presence);
}

// A key whose JSON spelling differs from the member's name ("ID" for `id`).
template <class T, class M, rec::Presence P = rec::Presence::Optional>
constexpr auto entry(std::string_view name, std::string_view key, M T::*member,
                     rec::PresenceTag<P> presence = {}) {
    return rec::field<typename MetaCodecOf<M>::type>(name, key, member, presence);
}

// A record whose keys come in groups (the common keys of field configurations around a
// record's own keys).
template <class T, class... Parts>
constexpr auto recordOf(std::string_view serialName, std::string_view name, Parts... parts) {
    return std::apply([&](auto... fields) { return rec::record<T>(serialName, name, fields...); },
                      std::tuple_cat(parts...));
}

// False when decoding T from `element` is bound to fail for want of a key: it is not an object,
// or lacks a required key of T or of a required record inside it. Lets a decoder that tries one
// form after another skip a form without throwing.
template <rec::Describable T>
bool hasRequiredKeys(const JsonElement& element) {
    if (!element.isObject()) {
        return false;
    }
    const JsonObject& object = element.asObject();
    static constexpr auto description = T::describe();
    return std::apply(
        [&](const auto&... f) {
            return ([&] {
                using F = std::remove_cvref_t<decltype(f)>;
                if constexpr (F::presence == rec::Presence::Required) {
                    const JsonElement* member = object.find(f.key);
                    if (!member) {
                        return false;
                    }
                    using M = typename F::Member;
                    using C = rec::ResolvedCodec<typename F::CodecChoice, M>;
                    if constexpr (rec::Describable<M> && std::is_same_v<C, Codec<M>>) {
                        return hasRequiredKeys<M>(*member);
                    }
                }
                return true;
            }() && ...);
        },
        description.fields);
}

// Equality over the keys of a record's table, for records compared through a base class.
template <rec::Describable T>
bool equalFields(const T& a, const T& b) {
    static constexpr auto description = T::describe();
    return std::apply([&](const auto&... f) { return ((a.*(f.member) == b.*(f.member)) && ...); },
                      description.fields);
}

}  // namespace meta

}  // namespace orvane::views
