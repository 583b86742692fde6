#pragma once
// A JSON codec as a value, so that an endpoint's descriptor can name the serializers of its body
// and its response. EmptySerializer stands for a body or a response without content.

#include <string>
#include <string_view>

#include "Orvane/Model/Record.h"

namespace orvane {

// The value of a body or response that has no content.
struct Empty {
    bool operator==(const Empty&) const = default;
    std::int32_t hashCode() const { return 0; }
    std::string toString() const { return "Empty"; }
};

// Writes nothing and reads nothing.
struct EmptySerializer {
    using Value = Empty;
    static Empty decode(const JsonElement&) { return {}; }
    static void encode(JsonWriter&, const Empty&) {}
};

template <class T>
class Serializer {
  public:
    // The serializer of codec C (a type with Value, decode and encode, as the record kit's).
    template <class C = Codec<T>>
    static constexpr Serializer of() {
        static_assert(std::is_same_v<typename C::Value, T>, "the codec is for another type");
        return Serializer([](const T& value) { return encodeJson<T, C>(value); },
                          [](std::string_view text) {
                              if constexpr (std::is_same_v<C, EmptySerializer>) {
                                  return T{};  // the text is not even looked at
                              } else {
                                  return decodeJson<T, C>(text);
                              }
                          });
    }

    // JSON text; no text at all for the empty value.
    std::string encode(const T& value) const { return encode_(value); }
    // Throws the record kit's decoding errors.
    T decode(std::string_view text) const { return decode_(text); }

  private:
    using Encode = std::string (*)(const T&);
    using Decode = T (*)(std::string_view);
    constexpr Serializer(Encode encode, Decode decode) : encode_(encode), decode_(decode) {}

    Encode encode_;
    Decode decode_;
};

// A value that arrives as a JSON string holding its JSON text, or as the object itself.
template <class C>
using UnstringifyKSerializer = UnstringifyOf<C>;

inline constexpr Serializer<Empty> kEmptySerializer = Serializer<Empty>::of<EmptySerializer>();

}  // namespace orvane
