#pragma once
// The serializers modules of the data kernel: baseModule registers the type system's own
// polymorphic classes (types, constraints, handles, value references, literals, data lists and
// the primitives under "any value"), classMapDSLModule adds the data-model builder's records.
// The JSON layout they serve is documented in Serde.h.

#include <string>
#include <string_view>

#include "Orvane/DataKernel/Calculations.h"
#include "Orvane/DataKernel/Handles.h"
#include "Orvane/DataKernel/ModelDescriptors.h"
#include "Orvane/DataKernel/Serde.h"

namespace orvane::kernel {

// Built once on first use, also under concurrent first use.
const SerializersModule& baseModule();
const SerializersModule& classMapDSLModule();
// Registers Identifier in its own scope.
const SerializersModule& identifierSerialModule();

// The closed family of value references: the six kinds by their own codecs, any other class or
// serial name through the module's ValueReference registrations.
const ClosedFamilySerializer<ValueReference>& valueReferenceSerializer();
// The closed families of handles (six and seven members); nothing else is read or written.
const ClosedFamilySerializer<YFunctionHandle>& functionHandleSerializer();
const ClosedFamilySerializer<YGenericHandle>& genericHandleSerializer();

// A reference's relationship: a closed family of two members without keys, ["…OneToMany", {}].
template <>
struct KCodec<Relationship> {
    using Value = Relationship;
    static constexpr std::string_view kSerialName =
        "com.veltra.data.kernel.typesystem.calculations.Relationship";
    static JsonElement encode(Relationship v, const SerdeContext& ctx);
    static Relationship decode(const JsonElement& e, const SerdeContext& ctx);
};

// Enumerations travel as their entry names.
template <class E>
requires std::is_enum_v<E> && requires(E e) {
    toString(e);
}
struct KCodec<E> {
    using Value = E;
    static JsonElement encode(E v, const SerdeContext&) {
        return JsonElement::fromString(std::string(toString(v)));
    }
    static E decode(const JsonElement& e, const SerdeContext&) {
        const std::string& name = expectString(e);
        if constexpr (std::is_same_v<E, TypeWidth>) {
            return typeWidthFromName(name);
        } else if constexpr (std::is_same_v<E, ClassModifier>) {
            return classModifierFromName(name);
        } else if constexpr (std::is_same_v<E, PropertyAccessModifier>) {
            return accessModifierFromName(name);
        } else {
            static_assert(std::is_same_v<E, LoadStrategy>, "no decoder for this enumeration");
            return loadStrategyFromName(name);
        }
    }
};

template <>
struct KCodec<YDateTime> {
    using Value = YDateTime;
    static JsonElement encode(const YDateTime& v, const SerdeContext&);
    static YDateTime decode(const JsonElement& e, const SerdeContext&);
};

// A function type as its own plain object, with no serial name.
template <>
struct KCodec<Ref<YFunctionType>> {
    using Value = Ref<YFunctionType>;
    static JsonElement encode(const Value& v, const SerdeContext& ctx);
    static Value decode(const JsonElement& e, const SerdeContext& ctx);
};

template <>
struct KCodec<ModelVersion> {
    using Value = ModelVersion;
    static JsonElement encode(const ModelVersion& v, const SerdeContext& ctx) {
        return encodeRecord(v, ctx);
    }
    static ModelVersion decode(const JsonElement& e, const SerdeContext& ctx);
};

template <>
struct KCodec<DataModel> {
    using Value = DataModel;
    static JsonElement encode(const DataModel& v, const SerdeContext& ctx) {
        return encodeRecord(v, ctx);
    }
    static DataModel decode(const JsonElement& e, const SerdeContext& ctx);
};

template <KernelRecord T>
struct KCodec<T> {
    using Value = T;
    static JsonElement encode(const T& v, const SerdeContext& ctx) { return encodeRecord(v, ctx); }
    static T decode(const JsonElement& e, const SerdeContext& ctx) {
        return decodeRecord<T>(e, ctx);
    }
};

// Entry points: a value through the codec of its static type, as compact JSON text.
template <class T>
std::string encodeToString(const T& value, const SerializersModule& module,
                           JsonConfiguration configuration = {}) {
    SerdeContext ctx{&module, configuration};
    return writeJson(KCodec<T>::encode(value, ctx));
}

template <class T>
T decodeFromString(std::string_view text, const SerializersModule& module,
                   JsonConfiguration configuration = {}) {
    SerdeContext ctx{&module, configuration};
    return KCodec<T>::decode(parseJson(text), ctx);
}

// A polymorphic value under the base class Base.
template <class Base>
std::string encodePolymorphic(const std::shared_ptr<const Base>& value,
                              const SerializersModule& module,
                              JsonConfiguration configuration = {}) {
    SerdeContext ctx{&module, configuration};
    return writeJson(Poly<Base>::encode(value, ctx));
}

template <class Base>
std::shared_ptr<const Base> decodePolymorphic(std::string_view text,
                                              const SerializersModule& module,
                                              JsonConfiguration configuration = {}) {
    SerdeContext ctx{&module, configuration};
    return Poly<Base>::decode(parseJson(text), ctx);
}

}  // namespace orvane::kernel
