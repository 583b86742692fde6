#pragma once
// Helpers shared by the hand-written codecs of the serializers modules: registration of a class
// under several scopes, object reading with required and known keys, and an object writer that
// leaves out default values unless the configuration writes them. Private to the data kernel.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Orvane/DataKernel/Serde.h"
#include "Orvane/DataKernel/YType.h"

namespace orvane::kernel::codecs {

using Ctx = SerdeContext;

// Registers a concrete class under each of the base classes.
template <class Concrete, class... Bases>
void registerIn(SerializersModule& module, std::string_view serialName, DecodeFn<Concrete> decode,
                EncodeFn<Concrete> encode) {
    polymorphic<Bases...>(module, [&](auto& scope) { scope.subclass(serialName, decode, encode); });
}

// A member of the closed family of Base.
template <class Concrete, class Base>
typename ClosedFamilySerializer<Base>::Member memberOf(std::string_view serialName,
                                                       DecodeFn<Concrete> decode,
                                                       EncodeFn<Concrete> encode) {
    return {&typeid(Concrete), std::string(serialName), entryFor<Concrete, Base>(decode, encode)};
}

template <class Concrete>
void registerAny(SerializersModule& module, std::string_view serialName, DecodeFn<Concrete> decode,
                 EncodeFn<Concrete> encode) {
    module.addAny(serialName,
                  SerializersModule::AnyEntry{
                      [decode](const JsonElement& e, const Ctx& ctx) {
                          return Value(std::const_pointer_cast<Concrete>(decode(e, ctx)));
                      },
                      [encode](const Value& v, const Ctx& ctx) {
                          return encode(*v.object<const Concrete>(), ctx);
                      }});
}

// Fails with the missing-field error naming every required key the object lacks.
inline void requireKeys(const JsonObject& object, std::initializer_list<std::string_view> keys,
                        std::string_view serialName) {
    std::vector<std::string> missing;
    for (std::string_view key : keys) {
        if (!object.contains(key)) {
            missing.emplace_back(key);
        }
    }
    if (!missing.empty()) {
        throw MissingFieldException(std::move(missing), std::string(serialName));
    }
}

inline const JsonObject& objectOf(const JsonElement& e, std::string_view serialName,
                                  std::initializer_list<std::string_view> known,
                                  std::initializer_list<std::string_view> required, const Ctx& ctx,
                                  bool strict = false) {
    const JsonObject& object = expectObject(e, serialName);
    checkKeys(object, known, serialName, ctx, strict);
    requireKeys(object, required, serialName);
    return object;
}

class ObjectWriter {
  public:
    explicit ObjectWriter(const Ctx& ctx) : ctx_(ctx) {}
    ObjectWriter& put(std::string key, JsonElement value) {
        out_.appendDistinct(std::move(key), std::move(value));
        return *this;
    }
    // Written when not the default, or always when defaults are written.
    ObjectWriter& optional(std::string key, bool isDefault,
                           const std::function<JsonElement()>& value) {
        if (ctx_.configuration.encodeDefaults || !isDefault) {
            put(std::move(key), value());
        }
        return *this;
    }
    JsonElement done() { return JsonElement(std::move(out_)); }

  private:
    const Ctx& ctx_;
    JsonObject out_;
};

inline JsonElement str(std::string_view s) {
    return JsonElement::fromString(std::string(s));
}
inline JsonElement polyType(const YTypePtr& t, const Ctx& ctx) {
    return Poly<YType>::encode(t, ctx);
}
inline YTypePtr readType(const JsonElement& e, const Ctx& ctx) {
    return Poly<YType>::decode(e, ctx);
}

inline JsonElement strings(const std::vector<std::string>& v, const Ctx& ctx) {
    return KCodec<std::vector<std::string>>::encode(v, ctx);
}
inline std::vector<std::string> readStrings(const JsonElement& e, const Ctx& ctx) {
    return KCodec<std::vector<std::string>>::decode(e, ctx);
}

[[noreturn]] inline void requiredValueWasNull() {
    throw IllegalArgumentException(kRequiredValueWasNull);
}

// The ten kinds of value reference, each under ValueReference (the field-definition kinds also
// under their base kinds), in the order of the base module.
void registerValueReferences(SerializersModule& module);

}  // namespace orvane::kernel::codecs
