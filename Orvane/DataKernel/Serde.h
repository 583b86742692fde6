#pragma once
// The JSON layer of the data kernel: a context (the serializers module and the configuration),
// polymorphic values found again through the module's registrations, and the generic codec of
// records described by a describe() table (see Orvane/Model/Record.h).
//
// JSON layout, the same everywhere:
// - A value in a polymorphic slot is a two-element array [serialName, payload]. The payload is the
//   value's own form: an object for records, the entry name for enumerations, an empty object for
//   singletons. Under "any value" the primitives travel the same way with the reserved serial
//   names "String", "Int", "Double" and "Boolean", the payload being the primitive itself
//   (["Int", 5]); JSON null stands for an absent value.
// - A map keyed by Identifier is an array of alternating keys and values [k1, v1, k2, v2, ...],
//   each key in the identifier's own object form.
// - Fields whose static type is a concrete class (a function type inside a handle, a list type
//   inside a data list) are plain objects with no serial name.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "Orvane/DataKernel/Identifier.h"
#include "Orvane/DataKernel/KernelValue.h"
#include "Orvane/Model/Json.h"
#include "Orvane/Model/OrderedMap.h"
#include "Orvane/Model/Record.h"
#include "Orvane/Model/Ref.h"
#include "Orvane/Model/SerializationException.h"

namespace orvane::kernel {

class SerializersModule;

inline constexpr std::string_view kStringSerialName = "String";
inline constexpr std::string_view kIntSerialName = "Int";
inline constexpr std::string_view kDoubleSerialName = "Double";
inline constexpr std::string_view kBooleanSerialName = "Boolean";

struct JsonConfiguration {
    // Write optional keys even when they hold their default.
    bool encodeDefaults = false;
    // Skip keys that a record does not declare instead of failing.
    bool ignoreUnknownKeys = true;
};

struct SerdeContext {
    const SerializersModule* module = nullptr;
    JsonConfiguration configuration;
};

// The scope of fields that hold any value at all.
struct AnyValueScope {};

// Registrations of concrete classes under base classes (scopes), by serial name.
class SerializersModule {
  public:
    template <class Base>
    struct Entry {
        std::function<std::shared_ptr<const Base>(const JsonElement&, const SerdeContext&)> decode;
        std::function<JsonElement(const Base&, const SerdeContext&)> encode;
    };
    struct AnyEntry {
        std::function<Value(const JsonElement&, const SerdeContext&)> decode;
        std::function<JsonElement(const Value&, const SerdeContext&)> encode;
    };

    template <class Base>
    void add(std::string_view serialName, Entry<Base> entry) {
        insert(typeid(Base), serialName, std::any(std::move(entry)));
    }
    void addAny(std::string_view serialName, AnyEntry entry) {
        insert(typeid(AnyValueScope), serialName, std::any(std::move(entry)));
    }
    // Every registration of `other`, after those of this module.
    void include(const SerializersModule& other);

    template <class Base>
    const Entry<Base>* find(std::string_view serialName) const {
        const std::any* entry = lookup(typeid(Base), serialName);
        return entry ? std::any_cast<Entry<Base>>(entry) : nullptr;
    }
    const AnyEntry* findAny(std::string_view serialName) const {
        const std::any* entry = lookup(typeid(AnyValueScope), serialName);
        return entry ? std::any_cast<AnyEntry>(entry) : nullptr;
    }

  private:
    void insert(std::type_index scope, std::string_view serialName, std::any entry);
    const std::any* lookup(std::type_index scope, std::string_view serialName) const;

    std::map<std::type_index, std::map<std::string, std::any, std::less<>>> scopes_;
};

template <class Concrete>
using DecodeFn = std::shared_ptr<const Concrete> (*)(const JsonElement&, const SerdeContext&);
template <class Concrete>
using EncodeFn = JsonElement (*)(const Concrete&, const SerdeContext&);

// The codec of a concrete class seen under the base class Base.
template <class Concrete, class Base>
SerializersModule::Entry<Base> entryFor(DecodeFn<Concrete> decode, EncodeFn<Concrete> encode) {
    return {[decode](const JsonElement& e, const SerdeContext& ctx) -> std::shared_ptr<const Base> {
                return decode(e, ctx);
            },
            [encode](const Base& value, const SerdeContext& ctx) {
                return encode(dynamic_cast<const Concrete&>(value), ctx);
            }};
}

// Registers concrete classes in the scope of one base class.
template <class Base>
class PolymorphicModuleBuilder {
  public:
    explicit PolymorphicModuleBuilder(SerializersModule& module) : module_(module) {}

    template <class Concrete>
    void subclass(std::string_view serialName, DecodeFn<Concrete> decode,
                  EncodeFn<Concrete> encode) {
        module_.add<Base>(serialName, entryFor<Concrete, Base>(decode, encode));
    }

  private:
    SerializersModule& module_;
};

template <class Base, class Block>
void polymorphicScope(SerializersModule& module, Block& block) {
    PolymorphicModuleBuilder<Base> scope(module);
    block(scope);
}
// Runs `block` once for each base class, in order, with a builder of that scope, so that every
// class the block registers is readable and writable under each of them. A registration error
// passes through; the scopes done before it keep their registrations.
template <class... Bases, class Block>
void polymorphic(SerializersModule& module, Block&& block) {
    (polymorphicScope<Bases>(module, block), ...);
}

// ---------------------------------------------------------------------------------------------
// Helpers for codecs.

[[noreturn]] void throwNotRegistered(std::string_view serialName, std::string_view scope);
// The [serialName, payload] pair of a polymorphic slot.
std::pair<std::string, JsonElement> splitPolymorphic(const JsonElement& element,
                                                     std::string_view scope);
JsonElement joinPolymorphic(std::string_view serialName, JsonElement payload);
const JsonObject& expectObject(const JsonElement& element, std::string_view serialName);
const std::string& expectString(const JsonElement& element);
std::int32_t expectInt(const JsonElement& element);
// Fails for a key outside `known` unless the configuration ignores unknown keys (or `strict`
// demands failure whatever the configuration).
void checkKeys(const JsonObject& object, std::initializer_list<std::string_view> known,
               std::string_view serialName, const SerdeContext& ctx, bool strict = false);

// The polymorphic codec of values under the base class Base.
template <class Base>
struct Poly {
    using Value = std::shared_ptr<const Base>;
    static JsonElement encode(const Value& v, const SerdeContext& ctx) {
        std::string_view serialName = v->serialName();
        const auto* entry = ctx.module->find<Base>(serialName);
        if (!entry) {
            throwNotRegistered(serialName, Base::kScopeName);
        }
        return joinPolymorphic(serialName, entry->encode(*v, ctx));
    }
    static Value decode(const JsonElement& e, const SerdeContext& ctx) {
        auto [serialName, payload] = splitPolymorphic(e, Base::kScopeName);
        const auto* entry = ctx.module->find<Base>(serialName);
        if (!entry) {
            throwNotRegistered(serialName, Base::kScopeName);
        }
        return entry->decode(payload, ctx);
    }
};

// The codec of a closed family: a fixed list of member classes, each found by its exact class on
// writing and by its serial name on reading, without asking the module. A family that allows it
// hands other classes and serial names to the module's registrations for Base.
template <class Base>
class ClosedFamilySerializer {
  public:
    struct Member {
        const std::type_info* type;
        std::string serialName;
        typename SerializersModule::template Entry<Base> entry;
    };

    ClosedFamilySerializer(std::string serialName, std::vector<Member> members, bool moduleFallback)
        : serialName_(std::move(serialName)),
          members_(std::move(members)),
          moduleFallback_(moduleFallback) {}

    const std::string& serialName() const { return serialName_; }
    const std::vector<Member>& members() const { return members_; }

    JsonElement encode(const Base& value, const SerdeContext& ctx) const {
        for (const Member& m : members_) {
            if (*m.type == typeid(value)) {
                return joinPolymorphic(m.serialName, m.entry.encode(value, ctx));
            }
        }
        const auto* entry = moduleFallback_ ? ctx.module->find<Base>(value.serialName()) : nullptr;
        if (!entry) {
            throwNotRegistered(value.serialName(), serialName_);
        }
        return joinPolymorphic(value.serialName(), entry->encode(value, ctx));
    }

    std::shared_ptr<const Base> decode(const JsonElement& element, const SerdeContext& ctx) const {
        auto [name, payload] = splitPolymorphic(element, serialName_);
        for (const Member& m : members_) {
            if (m.serialName == name) {
                return m.entry.decode(payload, ctx);
            }
        }
        const auto* entry = moduleFallback_ ? ctx.module->find<Base>(name) : nullptr;
        if (!entry) {
            throwNotRegistered(name, serialName_);
        }
        return entry->decode(payload, ctx);
    }

  private:
    std::string serialName_;
    std::vector<Member> members_;
    bool moduleFallback_;
};

// Any value, polymorphically; null for an absent value.
struct AnyValueCodec {
    using Value = kernel::Value;
    static JsonElement encode(const Value& v, const SerdeContext& ctx);
    static Value decode(const JsonElement& e, const SerdeContext& ctx);
};

// ---------------------------------------------------------------------------------------------
// Plain codecs by member type.

template <class T>
struct KCodec;

template <>
struct KCodec<std::string> {
    using Value = std::string;
    static JsonElement encode(const std::string& v, const SerdeContext&) {
        return JsonElement::fromString(v);
    }
    static std::string decode(const JsonElement& e, const SerdeContext&) { return expectString(e); }
};
template <>
struct KCodec<bool> {
    using Value = bool;
    static JsonElement encode(bool v, const SerdeContext&) { return JsonElement::fromBool(v); }
    static bool decode(const JsonElement& e, const SerdeContext&) { return e.asBool(); }
};
template <>
struct KCodec<std::int32_t> {
    using Value = std::int32_t;
    static JsonElement encode(std::int32_t v, const SerdeContext&) {
        return JsonElement::fromInt(v);
    }
    static std::int32_t decode(const JsonElement& e, const SerdeContext&) { return expectInt(e); }
};
template <>
struct KCodec<kernel::Value> : AnyValueCodec {};
template <>
struct KCodec<Identifier::Format> {
    using Value = Identifier::Format;
    static JsonElement encode(Value v, const SerdeContext&) {
        return JsonElement::fromString(std::string(toString(v)));
    }
    static Value decode(const JsonElement& e, const SerdeContext&) {
        return identifierFormatFromName(expectString(e));
    }
};
template <>
struct KCodec<Identifier> {
    using Value = Identifier;
    static JsonElement encode(const Identifier& v, const SerdeContext& ctx);
    static Identifier decode(const JsonElement& e, const SerdeContext& ctx);
};
template <class X>
struct KCodec<std::optional<X>> {
    using Value = std::optional<X>;
    static JsonElement encode(const Value& v, const SerdeContext& ctx) {
        return v ? KCodec<X>::encode(*v, ctx) : JsonElement();
    }
    static Value decode(const JsonElement& e, const SerdeContext& ctx) {
        if (e.isNull()) {
            return std::nullopt;
        }
        return KCodec<X>::decode(e, ctx);
    }
};
// JSON arrays read into a list, or into a set where a repeated element keeps its first place.
template <class Container, class X>
struct SequenceCodec {
    using Value = Container;
    static JsonElement encode(const Value& v, const SerdeContext& ctx) {
        JsonArray out;
        for (const X& item : v) {
            out.push_back(KCodec<X>::encode(item, ctx));
        }
        return JsonElement(std::move(out));
    }
    static Value decode(const JsonElement& e, const SerdeContext& ctx) {
        Value out;
        for (const JsonElement& item : e.asArray()) {
            if constexpr (requires { out.push_back(KCodec<X>::decode(item, ctx)); }) {
                out.push_back(KCodec<X>::decode(item, ctx));
            } else {
                out.insert(KCodec<X>::decode(item, ctx));
            }
        }
        return out;
    }
};
template <class X>
struct KCodec<std::vector<X>> : SequenceCodec<std::vector<X>, X> {};
template <class X>
struct KCodec<OrderedSet<X>> : SequenceCodec<OrderedSet<X>, X> {};
template <class X>
struct KCodec<OrderedMap<std::string, X>> {
    using Value = OrderedMap<std::string, X>;
    static JsonElement encode(const Value& v, const SerdeContext& ctx) {
        JsonObject out;
        out.reserve(v.size());
        for (const auto& [k, item] : v) {
            out.appendDistinct(k, KCodec<X>::encode(item, ctx));
        }
        return JsonElement(std::move(out));
    }
    static Value decode(const JsonElement& e, const SerdeContext& ctx) {
        Value out;
        for (const auto& [k, item] : e.asObject()) {
            out.append(k, KCodec<X>::decode(item, ctx));
        }
        return out;
    }
};
// Maps keyed by identifiers: [k1, v1, k2, v2, ...].
template <class X>
struct KCodec<OrderedMap<Identifier, X>> {
    using Value = OrderedMap<Identifier, X>;
    static JsonElement encode(const Value& v, const SerdeContext& ctx) {
        JsonArray out;
        out.reserve(v.size() * 2);
        for (const auto& [k, item] : v) {
            out.push_back(KCodec<Identifier>::encode(k, ctx));
            out.push_back(KCodec<X>::encode(item, ctx));
        }
        return JsonElement(std::move(out));
    }
    static Value decode(const JsonElement& e, const SerdeContext& ctx) {
        const JsonArray& items = e.asArray();
        if (items.size() % 2 != 0) {
            throw JsonDecodingException("A map keyed by identifiers needs a value after every key");
        }
        Value out;
        for (std::size_t i = 0; i < items.size(); i += 2) {
            out.insertOrAssign(KCodec<Identifier>::decode(items[i], ctx),
                               KCodec<X>::decode(items[i + 1], ctx));
        }
        return out;
    }
};
// Shared polymorphic values held in value-compared Refs.
template <class X>
requires requires {
    X::kScopeName;
}
struct KCodec<Ref<X>> {
    using Value = Ref<X>;
    static JsonElement encode(const Value& v, const SerdeContext& ctx) {
        if (!v) {
            return JsonElement();
        }
        return Poly<X>::encode(v.shared(), ctx);
    }
    static Value decode(const JsonElement& e, const SerdeContext& ctx) {
        if (e.isNull()) {
            throw JsonDecodingException("Expected a value, found null");
        }
        return Value(Poly<X>::decode(e, ctx));
    }
};

// ---------------------------------------------------------------------------------------------
// The generic codec of described records.

template <class C, class M>
using KResolved = std::conditional_t<std::is_same_v<C, rec::DefaultCodec>, KCodec<M>, C>;

// A record's field table: serde() where the record keeps its own equality and hash, else the
// describe() table of the record kit.
template <class T>
concept KernelRecord = requires {
    T::serde();
}
|| rec::Describable<T>;

template <class T>
constexpr auto fieldTable() {
    if constexpr (requires { T::serde(); }) {
        return T::serde();
    } else {
        return T::describe();
    }
}

template <KernelRecord T>
JsonElement encodeRecord(const T& value, const SerdeContext& ctx) {
    static constexpr auto description = fieldTable<T>();
    JsonObject out;
    std::apply(
        [&](const auto&... f) {
            (([&] {
                 using F = std::remove_cvref_t<decltype(f)>;
                 const auto& member = value.*(f.member);
                 if constexpr (F::presence == rec::Presence::Optional) {
                     if (!ctx.configuration.encodeDefaults &&
                         member == rec::defaults<T>().*(f.member)) {
                         return;
                     }
                 }
                 out.appendDistinct(
                     std::string(f.key),
                     KResolved<typename F::CodecChoice, typename F::Member>::encode(member, ctx));
             }()),
             ...);
        },
        description.fields);
    return JsonElement(std::move(out));
}

template <KernelRecord T>
T decodeRecord(const JsonElement& element, const SerdeContext& ctx, bool strict = false) {
    static constexpr auto description = fieldTable<T>();
    const JsonObject& object = expectObject(element, description.serialName);
    if (strict || !ctx.configuration.ignoreUnknownKeys) {
        for (const auto& member : object) {
            const std::string& key = member.first;
            bool known = false;
            std::apply([&](const auto&... f) { ((known = known || f.key == key), ...); },
                       description.fields);
            if (!known) {
                throw JsonDecodingException("Encountered an unknown key '" + key + "' in " +
                                            std::string(description.serialName));
            }
        }
    }
    T value{};
    std::vector<std::string> missing;
    std::apply(
        [&](const auto&... f) {
            (([&] {
                 using F = std::remove_cvref_t<decltype(f)>;
                 if (const JsonElement* member = object.find(f.key)) {
                     value.*(f.member) =
                         KResolved<typename F::CodecChoice, typename F::Member>::decode(*member,
                                                                                        ctx);
                 } else if constexpr (F::presence == rec::Presence::Required) {
                     missing.emplace_back(f.key);
                 }
             }()),
             ...);
        },
        description.fields);
    if (!missing.empty()) {
        throw MissingFieldException(std::move(missing), std::string(description.serialName));
    }
    return value;
}

// Field-by-field equality of two described records.
template <KernelRecord T>
bool recordEquals(const T& a, const T& b) {
    static constexpr auto description = fieldTable<T>();
    return std::apply([&](const auto&... f) { return ((a.*(f.member) == b.*(f.member)) && ...); },
                      description.fields);
}

// Entry points.
JsonElement parseKernelJson(std::string_view text);

}  // namespace orvane::kernel
