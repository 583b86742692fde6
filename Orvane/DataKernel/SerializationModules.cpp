/*
 * Converts the kernel's types, constraints, handles and values to JSON and back, and gathers the
 * converters into modules keyed by serial name. Decoders check an object's keys with objectOf,
 * read its fields and build a shared const object; encoders mirror them through ObjectWriter.
 * Where the concrete type is fixed, converters call one another directly; where it can vary, they
 * go through readType and polyType or AnyValueCodec. buildBaseModule registers the pairs, and the
 * handle pairs serve a second time in two closed families. Modules and families are function-local
 * statics built on first call, so their builders may call each other only as long as no call leads
 * back to one still being built.
 */
#include "Orvane/DataKernel/SerializationModules.h"

#include <charconv>
#include <cstdlib>

#include "Orvane/DataKernel/DataCollections.h"
#include "Orvane/DataKernel/LocalRecords.h"
#include "Orvane/DataKernel/SerdeCodecs.h"
#include "Orvane/DataKernel/ValueConverters.h"
#include "Platform/Foundation/NoDestructor.h"

namespace orvane::kernel {

namespace {

using namespace codecs;

// ---------------------------------------------------------------------------------------------
// Types.

template <class S>
std::shared_ptr<const S> decodeSingleton(const JsonElement& e, const Ctx& ctx) {
    // Called for its checks alone: both key lists are empty, so no key is known and none is
    // required. The returned object is dropped because a singleton has no fields, and instance()
    // hands back the shared object instead of a new one.
    objectOf(e, S::kSerialName, {}, {}, ctx);
    return S::instance();
}
// The empty object says nothing about which singleton it stands for. That comes from the serial
// name the pair is registered under, so two singletons must not share one name within a family.
template <class S>
JsonElement encodeSingleton(const S&, const Ctx&) {
    return JsonElement(JsonObject{});
}

// A scalar's payload is a bare string, where the other types here use an object. The string must
// be a name valueOf accepts, which is why encodeScalar writes exactly name() and nothing else.
std::shared_ptr<const YScalarType> decodeScalar(const JsonElement& e, const Ctx&) {
    return YScalarType::valueOf(e.asString());
}
JsonElement encodeScalar(const YScalarType& t, const Ctx&) {
    return str(t.name());
}

// One body serves both YGroupType and YListType. C has to offer kSerialName, a static
// make(valueType) that yields a collection with its usual key type, and a constructor taking value
// type, width and key type.
template <class C>
std::shared_ptr<const C> decodeCollection(const JsonElement& e, const Ctx& ctx) {
    // The first list holds the keys that may appear, the second those that must. The find results
    // of required keys are therefore dereferenced without a test throughout these decoders, while
    // optional keys are tested first. Moving a key out of the second list means adding a test
    // where it is read.
    const JsonObject& o =
        objectOf(e, C::kSerialName, {"valueType", "width", "keyType"}, {"valueType"}, ctx);
    YTypePtr valueType = readType(*o.find("valueType"), ctx);
    TypeWidth width = TypeWidth::POINTER;
    // A temporary collection is built just to ask C for its default key type. This has to come
    // before valueType is moved into the result below, since make would otherwise receive an
    // emptied pointer.
    auto keyType = C::make(valueType)->keyType();
    if (const JsonElement* w = o.find("width")) {
        width = typeWidthFromName(w->asString());
    }
    if (const JsonElement* k = o.find("keyType")) {
        keyType = YScalarType::valueOf(k->asString());
    }
    return std::make_shared<const C>(std::move(valueType), width, std::move(keyType));
}
// The default key type is worked out the same way as in decodeCollection, so a field treated as
// default here is filled in with the same key type on reading. The flag given to optional means
// "holds its default": a collection of POINTER width with its usual key type has both optional
// fields flagged, and only "valueType" is always put.
template <class C>
JsonElement encodeCollection(const C& t, const Ctx& ctx) {
    auto defaultKey = C::make(t.valueType())->keyType();
    return ObjectWriter(ctx)
        .put("valueType", polyType(t.valueType(), ctx))
        .optional("width", t.width() == TypeWidth::POINTER,
                  [&] { return str(toString(t.width())); })
        .optional("keyType", t.keyType() == defaultKey, [&] { return str(t.keyType()->name()); })
        .done();
}

// The bound is read with readType, so it may be a deeply nested type of its own. Both keys are
// required, which means a variable cannot leave out its bound.
std::shared_ptr<const YTypeVariable> decodeTypeVariable(const JsonElement& e, const Ctx& ctx) {
    const JsonObject& o =
        objectOf(e, YTypeVariable::kSerialName, {"name", "bound"}, {"name", "bound"}, ctx);
    return std::make_shared<const YTypeVariable>(o.find("name")->asString(),
                                                 readType(*o.find("bound"), ctx));
}
JsonElement encodeTypeVariable(const YTypeVariable& t, const Ctx& ctx) {
    return ObjectWriter(ctx)
        .put("name", str(t.name()))
        .put("bound", polyType(t.bound(), ctx))
        .done();
}

// The handle decoders and KCodec<Ref<YFunctionType>> call this directly, so a change to the format
// here also changes every handle signature. Only the width may be missing; empty parameter lists
// must still be present as [].
std::shared_ptr<const YFunctionType> decodeFunctionType(const JsonElement& e, const Ctx& ctx) {
    const JsonObject& o = objectOf(e, YFunctionType::kSerialName,
                                   {"typeParameters", "returnType", "parameters", "width"},
                                   {"typeParameters", "returnType", "parameters"}, ctx);
    std::vector<std::shared_ptr<const YTypeVariable>> typeParameters;
    // Type parameters are read straight as type variables, not through readType, because the
    // vector holds nothing but YTypeVariable. encodeFunctionType matches this by calling
    // encodeTypeVariable; using polyType on one side alone would break the round trip.
    for (const JsonElement& p : o.find("typeParameters")->asArray()) {
        typeParameters.push_back(decodeTypeVariable(p, ctx));
    }
    std::vector<YTypePtr> parameters;
    for (const JsonElement& p : o.find("parameters")->asArray()) {
        parameters.push_back(readType(p, ctx));
    }
    TypeWidth width = TypeWidth::POINTER;
    if (const JsonElement* w = o.find("width")) {
        width = typeWidthFromName(w->asString());
    }
    // The order in which these arguments are evaluated is unspecified. That does no harm, since
    // std::move only casts and the readType call touches neither vector.
    return std::make_shared<const YFunctionType>(std::move(typeParameters),
                                                 readType(*o.find("returnType"), ctx),
                                                 std::move(parameters), width);
}
// Both arrays are written with put even when empty, because the decoder requires their keys. A
// function without parameters or type parameters gives "typeParameters": [] and "parameters": [].
// Array order is declaration order and has to be kept.
JsonElement encodeFunctionType(const YFunctionType& t, const Ctx& ctx) {
    JsonArray typeParameters;
    for (const auto& p : t.typeParameters()) {
        typeParameters.push_back(encodeTypeVariable(*p, ctx));
    }
    JsonArray parameters;
    for (const auto& p : t.parameters()) {
        parameters.push_back(polyType(p, ctx));
    }
    return ObjectWriter(ctx)
        .put("typeParameters", JsonElement(std::move(typeParameters)))
        .put("returnType", polyType(t.returnType(), ctx))
        .put("parameters", JsonElement(std::move(parameters)))
        .optional("width", t.width() == TypeWidth::POINTER,
                  [&] { return str(toString(t.width())); })
        .done();
}

// Here "type" holds an arbitrary value read by AnyValueCodec, not a YType as in most of the
// neighbouring formats. The scope, when there is one, is a real type and goes through readType.
std::shared_ptr<const YAnonymousType> decodeAnonymousType(const JsonElement& e, const Ctx& ctx) {
    const JsonObject& o =
        objectOf(e, YAnonymousType::kSerialName, {"type", "scope", "width"}, {"type"}, ctx);
    YTypePtr scope;
    // A missing scope and an explicit null both end up as a null pointer, so the encoder may
    // either omit the field or write null without changing what is read back.
    if (const JsonElement* s = o.find("scope"); s && !s->isNull()) {
        scope = readType(*s, ctx);
    }
    TypeWidth width = TypeWidth::POINTER;
    if (const JsonElement* w = o.find("width")) {
        width = typeWidthFromName(w->asString());
    }
    return std::make_shared<const YAnonymousType>(AnyValueCodec::decode(*o.find("type"), ctx),
                                                  std::move(scope), width);
}
// The scope callback tests for null itself, although a null scope is already flagged as default.
// If the writer does ask for a default field's value, the callback yields a JSON null instead of
// passing a null type to polyType.
JsonElement encodeAnonymousType(const YAnonymousType& t, const Ctx& ctx) {
    return ObjectWriter(ctx)
        .put("type", AnyValueCodec::encode(t.type(), ctx))
        .optional("scope", !t.scope(),
                  [&] { return t.scope() ? polyType(t.scope(), ctx) : JsonElement(); })
        .optional("width", t.width() == TypeWidth::POINTER,
                  [&] { return str(toString(t.width())); })
        .done();
}

// Used in two ways: registered as a FieldDefinition, and called directly for the entries of a
// symbol table. Both therefore share this layout, with all three keys required.
std::shared_ptr<const LocalVariable> decodeLocalVariable(const JsonElement& e, const Ctx& ctx) {
    const JsonObject& o = objectOf(e, LocalVariable::kSerialName, {"name", "ytype", "position"},
                                   {"name", "ytype", "position"}, ctx);
    return std::make_shared<const LocalVariable>(o.find("name")->asString(),
                                                 readType(*o.find("ytype"), ctx),
                                                 expectInt(*o.find("position")));
}
JsonElement encodeLocalVariable(const LocalVariable& v, const Ctx& ctx) {
    return ObjectWriter(ctx)
        .put("name", str(v.name()))
        .put("ytype", polyType(v.type(), ctx))
        .put("position", JsonElement::fromInt(v.position()))
        .done();
}

// The three keys are all required, so an empty table still spells out an empty object and two
// empty arrays.
std::shared_ptr<const YSymbolTable> decodeSymbolTable(const JsonElement& e, const Ctx& ctx) {
    const JsonObject& o = objectOf(e, YSymbolTable::kSerialName, {"symbols", "maxes", "declNames"},
                                   {"symbols", "maxes", "declNames"}, ctx);
    OrderedMap<std::string, LocalVariablePtr> symbols;
    // Each symbol is keyed by the name in the JSON object, while the variable carries its own
    // "name" inside its payload. The two are stored separately, so both come back unchanged even
    // if they differ.
    for (const auto& [name, variable] : o.find("symbols")->asObject()) {
        symbols.append(name, decodeLocalVariable(variable, ctx));
    }
    return std::make_shared<const YSymbolTable>(
        std::move(symbols), KCodec<std::vector<std::int32_t>>::decode(*o.find("maxes"), ctx),
        readStrings(*o.find("declNames"), ctx));
}
JsonElement encodeSymbolTable(const YSymbolTable& t, const Ctx& ctx) {
    JsonObject symbols;
    // The names come from the keys of a map and so cannot repeat, which is what allows
    // appendDistinct here. The variables are written without polyType, matching the direct
    // decodeLocalVariable call on reading.
    for (const auto& [name, variable] : t.symbols()) {
        symbols.appendDistinct(name, encodeLocalVariable(*variable, ctx));
    }
    return ObjectWriter(ctx)
        .put("symbols", JsonElement(std::move(symbols)))
        .put("maxes", KCodec<std::vector<std::int32_t>>::encode(t.maxes(), ctx))
        .put("declNames", strings(t.declNames(), ctx))
        .done();
}

// The trailing true makes an unexpected key an error whatever the context is set to. DataList and
// Relationship do the same; the other objectOf calls here leave the matter to the context.
std::shared_ptr<const ParamDefinition> decodeParamDefinition(const JsonElement& e, const Ctx& ctx) {
    const JsonObject& o =
        objectOf(e, ParamDefinition::kSerialName, {"type", "name"}, {"type", "name"}, ctx, true);
    return std::make_shared<const ParamDefinition>(readType(*o.find("type"), ctx),
                                                   o.find("name")->asString());
}
JsonElement encodeParamDefinition(const ParamDefinition& p, const Ctx& ctx) {
    return ObjectWriter(ctx).put("type", polyType(p.type(), ctx)).put("name", str(p.name())).done();
}

// ---------------------------------------------------------------------------------------------
// Constraints.

std::shared_ptr<const EnumeratedPointerConstraint> decodeEnumerated(const JsonElement& e,
                                                                    const Ctx& ctx) {
    const JsonObject& o =
        objectOf(e, EnumeratedPointerConstraint::kSerialName, {"values"}, {"values"}, ctx);
    // The values land in a set and the result of insert is ignored, so a value repeated in the
    // JSON array raises no error here. Encoding may then give a shorter array than the one that
    // was read.
    OrderedSet<Value> values;
    for (const JsonElement& v : o.find("values")->asArray()) {
        values.insert(AnyValueCodec::decode(v, ctx));
    }
    return std::make_shared<const EnumeratedPointerConstraint>(std::move(values));
}
JsonElement encodeEnumerated(const EnumeratedPointerConstraint& c, const Ctx& ctx) {
    JsonArray values;
    for (const Value& v : c.values()) {
        values.push_back(AnyValueCodec::encode(v, ctx));
    }
    return ObjectWriter(ctx).put("values", JsonElement(std::move(values))).done();
}

std::shared_ptr<const PromptListPointerConstraint> decodePromptList(const JsonElement& e,
                                                                    const Ctx& ctx) {
    const JsonObject& o =
        objectOf(e, PromptListPointerConstraint::kSerialName, {"pairs"}, {"pairs"}, ctx);
    // A vector of pairs, not a map: several pairs may share the same first value, and their order
    // is kept in both directions. Each side of a pair is an arbitrary value with its own
    // AnyValueCodec form.
    std::vector<PromptListPointerConstraint::Pair> pairs;
    for (const JsonElement& p : o.find("pairs")->asArray()) {
        // The name passed here serves the key check only. encodePromptList writes plain objects
        // with "first" and "second", so a pair does not carry this name in the JSON.
        const JsonObject& pair =
            objectOf(p, "kotlin.Pair", {"first", "second"}, {"first", "second"}, ctx);
        pairs.emplace_back(AnyValueCodec::decode(*pair.find("first"), ctx),
                           AnyValueCodec::decode(*pair.find("second"), ctx));
    }
    return std::make_shared<const PromptListPointerConstraint>(std::move(pairs));
}
JsonElement encodePromptList(const PromptListPointerConstraint& c, const Ctx& ctx) {
    JsonArray pairs;
    for (const auto& [first, second] : c.pairs()) {
        pairs.push_back(ObjectWriter(ctx)
                            .put("first", AnyValueCodec::encode(first, ctx))
                            .put("second", AnyValueCodec::encode(second, ctx))
                            .done());
    }
    return ObjectWriter(ctx).put("pairs", JsonElement(std::move(pairs))).done();
}

// ---------------------------------------------------------------------------------------------
// Handles.

JsonElement signatureOf(const FunctionTypePtr& s, const Ctx& ctx) {
    // A signature is known to be a function type, so its payload is written directly. The handle
    // decoders read it with decodeFunctionType, and writing it with polyType here would no longer
    // match them. The pointer is dereferenced untested, so a handle must have a signature.
    return encodeFunctionType(*s, ctx);
}

// "type" is the one optional key. When it is missing the handle gets kDefaultType, the same
// constant the encoder compares against, so leaving the field out and writing the default
// explicitly give equal handles.
std::shared_ptr<const PlatformFunctionHandle> decodePlatformHandle(const JsonElement& e,
                                                                   const Ctx& ctx) {
    const JsonObject& o = objectOf(e, PlatformFunctionHandle::kSerialName,
                                   {"namespace", "functionName", "signature", "type"},
                                   {"namespace", "functionName", "signature"}, ctx);
    const JsonElement* type = o.find("type");
    return std::make_shared<const PlatformFunctionHandle>(
        o.find("namespace")->asString(), o.find("functionName")->asString(),
        decodeFunctionType(*o.find("signature"), ctx),
        type ? type->asString() : std::string(PlatformFunctionHandle::kDefaultType));
}
JsonElement encodePlatformHandle(const PlatformFunctionHandle& h, const Ctx& ctx) {
    return ObjectWriter(ctx)
        .put("namespace", str(h.ns()))
        .put("functionName", str(h.functionName()))
        .put("signature", signatureOf(h.signature(), ctx))
        .optional("type", h.type() == PlatformFunctionHandle::kDefaultType,
                  [&] { return str(h.type()); })
        .done();
}

// Follows the platform handle, including the default for "type", but also names the declaring
// class. The JSON key for it is "className", while the encoder takes it from declaringClassName().
std::shared_ptr<const YDeclareExpressionHandle> decodeDeclareHandle(const JsonElement& e,
                                                                    const Ctx& ctx) {
    const JsonObject& o = objectOf(e, YDeclareExpressionHandle::kSerialName,
                                   {"className", "namespace", "name", "signature", "type"},
                                   {"className", "namespace", "name", "signature"}, ctx);
    const JsonElement* type = o.find("type");
    return std::make_shared<const YDeclareExpressionHandle>(
        o.find("className")->asString(), o.find("namespace")->asString(),
        o.find("name")->asString(), decodeFunctionType(*o.find("signature"), ctx),
        type ? type->asString() : std::string(YDeclareExpressionHandle::kDefaultType));
}
JsonElement encodeDeclareHandle(const YDeclareExpressionHandle& h, const Ctx& ctx) {
    return ObjectWriter(ctx)
        .put("className", str(h.declaringClassName()))
        .put("namespace", str(h.ns()))
        .put("name", str(h.name()))
        .put("signature", signatureOf(h.signature(), ctx))
        .optional("type", h.type() == YDeclareExpressionHandle::kDefaultType,
                  [&] { return str(h.type()); })
        .done();
}

// Only the signature and the executor are required. The executor and each additional argument are
// arbitrary values, so what they may contain depends on the any-value converters registered in the
// context's module.
std::shared_ptr<const YAnonymousRuleHandle> decodeAnonymousHandle(const JsonElement& e,
                                                                  const Ctx& ctx) {
    const JsonObject& o =
        objectOf(e, YAnonymousRuleHandle::kSerialName,
                 {"signature", "executor", "additionalArgs", "identifier", "type"},
                 {"signature", "executor"}, ctx);
    // Stays a null pointer when "additionalArgs" is missing, whereas an empty array gives a
    // pointer to an empty list. The constructor can thus tell "not given" from "given but empty";
    // merging the two cases here would lose that.
    std::shared_ptr<const YAnonymousRuleHandle::Args> args;
    if (const JsonElement* a = o.find("additionalArgs")) {
        auto list = std::make_shared<YAnonymousRuleHandle::Args>();
        for (const JsonElement& item : a->asArray()) {
            list->push_back(AnyValueCodec::decode(item, ctx));
        }
        // The list is filled through a mutable pointer and then moved into the one passed to the
        // constructor, so no mutable handle to it is left in this function.
        args = std::move(list);
    }
    const JsonElement* identifier = o.find("identifier");
    const JsonElement* type = o.find("type");
    // A missing identifier becomes an empty vector, which is also what the encoder flags as
    // default. An absent identifier and an empty array therefore mean the same thing.
    return std::make_shared<const YAnonymousRuleHandle>(
        decodeFunctionType(*o.find("signature"), ctx),
        AnyValueCodec::decode(*o.find("executor"), ctx), std::move(args),
        identifier ? readStrings(*identifier, ctx) : std::vector<std::string>{},
        type ? type->asString() : std::string(YAnonymousRuleHandle::kDefaultType));
}
// The three optional fields use different tests for their default: the handle's own
// hasDefaultArgs, an empty identifier, and equality with kDefaultType. Each has to agree with what
// decodeAnonymousHandle puts in for a missing key, or omitting the field would change the handle.
JsonElement encodeAnonymousHandle(const YAnonymousRuleHandle& h, const Ctx& ctx) {
    return ObjectWriter(ctx)
        .put("signature", signatureOf(h.signature(), ctx))
        .put("executor", AnyValueCodec::encode(h.executor(), ctx))
        .optional("additionalArgs", h.hasDefaultArgs(),
                  [&] {
                      JsonArray out;
                      for (const Value& v : *h.additionalArgs()) {
                          out.push_back(AnyValueCodec::encode(v, ctx));
                      }
                      return JsonElement(std::move(out));
                  })
        .optional("identifier", h.identifier().empty(),
                  [&] { return strings(h.identifier(), ctx); })
        .optional("type", h.type() == YAnonymousRuleHandle::kDefaultType,
                  [&] { return str(h.type()); })
        .done();
}

// The rule's "name" is a list of strings, unlike the single "functionName" string of a platform
// handle. All keys are required, so there are no defaults to keep in step with the encoder.
std::shared_ptr<const YRuleHandle> decodeRuleHandle(const JsonElement& e, const Ctx& ctx) {
    const JsonObject& o = objectOf(e, YRuleHandle::kSerialName, {"namespace", "name", "signature"},
                                   {"namespace", "name", "signature"}, ctx);
    return std::make_shared<const YRuleHandle>(o.find("namespace")->asString(),
                                               readStrings(*o.find("name"), ctx),
                                               decodeFunctionType(*o.find("signature"), ctx));
}
JsonElement encodeRuleHandle(const YRuleHandle& h, const Ctx& ctx) {
    return ObjectWriter(ctx)
        .put("namespace", str(h.ns()))
        .put("name", strings(h.name(), ctx))
        .put("signature", signatureOf(h.signature(), ctx))
        .done();
}

std::shared_ptr<const YMonomorphicRuleHandle> decodeMonomorphicHandle(const JsonElement& e,
                                                                      const Ctx& ctx) {
    const JsonObject& o = objectOf(e, YMonomorphicRuleHandle::kSerialName,
                                   {"namespace", "type", "name", "signature", "scope"},
                                   {"namespace", "type", "name", "signature"}, ctx);
    // Scope has three cases. A missing key means YValueType, an explicit null means no scope, and
    // anything else is read as a type. This differs from decodeRuleInstanceHandle and
    // decodeAnonymousType, where a missing key and null are the same.
    YTypePtr scope = YValueType::instance();
    if (const JsonElement* s = o.find("scope")) {
        scope = s->isNull() ? nullptr : readType(*s, ctx);
    }
    return std::make_shared<const YMonomorphicRuleHandle>(
        o.find("namespace")->asString(), o.find("type")->asString(),
        readStrings(*o.find("name"), ctx), decodeFunctionType(*o.find("signature"), ctx), scope);
}
JsonElement encodeMonomorphicHandle(const YMonomorphicRuleHandle& h, const Ctx& ctx) {
    // A null scope is deliberately not a default. It has to be written as an explicit null,
    // because leaving the key out would bring it back as YValueType. The null test also guards the
    // equals call that follows it.
    const bool isDefault = h.scope() && h.scope()->equals(*YValueType::instance());
    return ObjectWriter(ctx)
        .put("namespace", str(h.ns()))
        .put("type", str(h.type()))
        .put("name", strings(h.name(), ctx))
        .put("signature", signatureOf(h.signature(), ctx))
        .optional("scope", isDefault,
                  [&] { return h.scope() ? polyType(h.scope(), ctx) : JsonElement(); })
        .done();
}

// Same layout as the monomorphic handle without the scope: "scope" is not among the known keys
// here, so it counts as unexpected if it turns up.
std::shared_ptr<const YPolymorphicRuleHandle> decodePolymorphicHandle(const JsonElement& e,
                                                                      const Ctx& ctx) {
    const JsonObject& o =
        objectOf(e, YPolymorphicRuleHandle::kSerialName, {"namespace", "type", "name", "signature"},
                 {"namespace", "type", "name", "signature"}, ctx);
    return std::make_shared<const YPolymorphicRuleHandle>(
        o.find("namespace")->asString(), o.find("type")->asString(),
        readStrings(*o.find("name"), ctx), decodeFunctionType(*o.find("signature"), ctx));
}
JsonElement encodePolymorphicHandle(const YPolymorphicRuleHandle& h, const Ctx& ctx) {
    return ObjectWriter(ctx)
        .put("namespace", str(h.ns()))
        .put("type", str(h.type()))
        .put("name", strings(h.name(), ctx))
        .put("signature", signatureOf(h.signature(), ctx))
        .done();
}

// "type" is a full type read with readType here, whereas in the other handles that have the key it
// is plain text. "identifier" is a required list of strings, while the anonymous rule handle may
// omit it.
std::shared_ptr<const YRuleInstanceHandle> decodeRuleInstanceHandle(const JsonElement& e,
                                                                    const Ctx& ctx) {
    const JsonObject& o =
        objectOf(e, YRuleInstanceHandle::kSerialName, {"namespace", "identifier", "type", "scope"},
                 {"namespace", "identifier", "type"}, ctx);
    YTypePtr scope;
    if (const JsonElement* s = o.find("scope"); s && !s->isNull()) {
        scope = readType(*s, ctx);
    }
    return std::make_shared<const YRuleInstanceHandle>(o.find("namespace")->asString(),
                                                       readStrings(*o.find("identifier"), ctx),
                                                       readType(*o.find("type"), ctx), scope);
}
// The scope callback returns a JSON null for a null scope, as for anonymous types. Unlike in the
// monomorphic handle, omitting the field is harmless, since the decoder reads a missing scope as
// null.
JsonElement encodeRuleInstanceHandle(const YRuleInstanceHandle& h, const Ctx& ctx) {
    return ObjectWriter(ctx)
        .put("namespace", str(h.ns()))
        .put("identifier", strings(h.identifier(), ctx))
        .put("type", polyType(h.type(), ctx))
        .optional("scope", !h.scope(),
                  [&] { return h.scope() ? polyType(h.scope(), ctx) : JsonElement(); })
        .done();
}

// ---------------------------------------------------------------------------------------------
// Values under "any value": primitives, literals and data lists.

void registerPrimitives(SerializersModule& m) {
    // The primitive encoders dereference getIf without a test. They rely on being chosen by the
    // type the Value really holds, so the C++ type in each getIf must be the one the matching
    // decoder stores.
    m.addAny(kStringSerialName,
             {[](const JsonElement& e, const Ctx&) { return Value(e.asString()); },
              [](const Value& v, const Ctx&) {
                  return JsonElement::fromString(*v.getIf<std::string>());
              }});
    // Integers are kept as std::int32_t, the type the encoder asks for. Storing another integer
    // type in the decoder would make getIf<std::int32_t> give null.
    m.addAny(kIntSerialName, {[](const JsonElement& e, const Ctx&) { return Value(expectInt(e)); },
                              [](const Value& v, const Ctx&) {
                                  return JsonElement::fromInt(*v.getIf<std::int32_t>());
                              }});
    m.addAny(kDoubleSerialName,
             {[](const JsonElement& e, const Ctx&) {
                  // The double is parsed from the number's text as it stands in the JSON, so it is
                  // converted just once and not by way of another numeric type.
                  const std::string& text = e.numberText();
                  return Value(std::strtod(text.c_str(), nullptr));
              },
              [](const Value& v, const Ctx&) {
                  double d = *v.getIf<double>();
                  // Catches NaN and both infinities without a library call. NaN differs from
                  // itself, and infinity minus infinity is NaN, which is not equal to 0. A finite
                  // value such as 1.5 gives 1.5 - 1.5 = 0 and passes.
                  if (d != d || d - d != 0) {
                      throw SerializationException("A non-finite double has no JSON form");
                  }
                  return JsonElement::fromDouble(d);
              }});
    m.addAny(kBooleanSerialName,
             {[](const JsonElement& e, const Ctx&) { return Value(e.asBool()); },
              [](const Value& v, const Ctx&) { return JsonElement::fromBool(*v.getIf<bool>()); }});
}

// {"value": text}; the last "value" wins, a missing one fails with "Required value was null.".
std::string readLiteral(const JsonElement& e, std::string_view serialName, const Ctx& ctx) {
    // "value" is listed as known but not as required. objectOf therefore lets an object without it
    // through, and the test below reports the gap with its own message.
    const JsonObject& o = objectOf(e, serialName, {"value"}, {}, ctx);
    const JsonElement* value = o.find("value");
    if (!value) {
        requiredValueWasNull();
    }
    return value->asString();
}

// Registers a type that travels as {"value": text}. Read turns the text into something a Value can
// hold, and Write turns a T back into text. Read must yield exactly T, because the encoder looks
// the value up with getIf<T>.
template <class T, class Read, class Write>
void registerLiteral(SerializersModule& m, std::string_view serialName, Read read, Write write) {
    // The name is copied into a string that the decoder captures by value. A captured string_view
    // would depend on the caller's characters living as long as the module does.
    std::string name(serialName);
    m.addAny(serialName,
             {[name, read](const JsonElement& e, const Ctx& ctx) {
                  return Value(read(readLiteral(e, name, ctx)));
              },
              [write](const Value& v, const Ctx& ctx) {
                  return ObjectWriter(ctx).put("value", str(write(*v.getIf<T>()))).done();
              }});
}

// The list's type is read directly as a YListType payload, so it has no type name of its own in
// the JSON, and encodeDataList writes it with encodeCollection to match. Elements are arbitrary
// values and may be data lists themselves. Unexpected keys fail whatever the context is set to.
std::shared_ptr<const DataList> decodeDataList(const JsonElement& e, const Ctx& ctx) {
    const JsonObject& o =
        objectOf(e, DataList::kSerialName, {"type", "delegate"}, {"type", "delegate"}, ctx, true);
    auto type = decodeCollection<YListType>(*o.find("type"), ctx);
    auto elements = std::make_shared<DataList::Elements>();
    for (const JsonElement& item : o.find("delegate")->asArray()) {
        elements->push_back(AnyValueCodec::decode(item, ctx));
    }
    return std::make_shared<const DataList>(std::move(type), std::move(elements));
}
// The elements are encoded one by one as arbitrary values and not checked against the list's
// declared type here.
JsonElement encodeDataList(const DataList& list, const Ctx& ctx) {
    JsonArray elements;
    for (const Value& v : list.delegate()) {
        elements.push_back(AnyValueCodec::encode(v, ctx));
    }
    return ObjectWriter(ctx)
        .put("type", encodeCollection(*list.type(), ctx))
        .put("delegate", JsonElement(std::move(elements)))
        .done();
}

// ---------------------------------------------------------------------------------------------
// Property type descriptors, through their describe() tables.

template <class D>
std::shared_ptr<const D> decodeDescriptor(const JsonElement& e, const Ctx& ctx) {
    // No key names appear here: decodeRecord works from D's describe() table, so a new field is
    // added in that table and not in this function. The wrapper only puts the record into the
    // shared const pointer that registration expects.
    return std::make_shared<const D>(decodeRecord<D>(e, ctx));
}
template <class D>
JsonElement encodeDescriptor(const D& d, const Ctx& ctx) {
    return encodeRecord(d, ctx);
}
// The serial name comes from the same describe() table as the fields. D needs nothing further to
// be usable wherever a PropertyTypeDescriptor is read.
template <class D>
void registerDescriptor(SerializersModule& m) {
    registerIn<D, PropertyTypeDescriptor>(m, D::describe().serialName, &decodeDescriptor<D>,
                                          &encodeDescriptor<D>);
}

// In registerIn the first type is the concrete one and the rest are the base types it can be found
// under. A new type needs an entry for each base it is read through. Handles that can also occur
// as plain values need a registerAny call as well.
SerializersModule buildBaseModule() {
    SerializersModule m;
    registerIn<YValueType, YType>(m, YValueType::kSerialName, &decodeSingleton<YValueType>,
                                  &encodeSingleton<YValueType>);
    registerIn<YTypeVariable, YType>(m, YTypeVariable::kSerialName, &decodeTypeVariable,
                                     &encodeTypeVariable);
    registerIn<YFunctionType, YType>(m, YFunctionType::kSerialName, &decodeFunctionType,
                                     &encodeFunctionType);
    registerIn<YScalarType, YType>(m, YScalarType::kSerialName, &decodeScalar, &encodeScalar);
    // Collections are listed under two bases, so they can be read where any type is allowed and
    // also where a collection is demanded. YSymbolTable and YParamRecordType do the same with
    // YRecordType.
    registerIn<YGroupType, YType, YCollectionType>(
        m, YGroupType::kSerialName, &decodeCollection<YGroupType>, &encodeCollection<YGroupType>);
    registerIn<YListType, YType, YCollectionType>(
        m, YListType::kSerialName, &decodeCollection<YListType>, &encodeCollection<YListType>);
    registerIn<YSymbolTable, YType, YRecordType>(m, YSymbolTable::kSerialName, &decodeSymbolTable,
                                                 &encodeSymbolTable);
    // Local variables and parameter definitions are fields, not types, so they are registered
    // under FieldDefinition and readType has no entry for them from here.
    registerIn<LocalVariable, FieldDefinition>(m, LocalVariable::kSerialName, &decodeLocalVariable,
                                               &encodeLocalVariable);
    registerIn<YParamRecordType, YType, YRecordType>(m, YParamRecordType::kSerialName,
                                                     &decodeSingleton<YParamRecordType>,
                                                     &encodeSingleton<YParamRecordType>);
    registerIn<ParamDefinition, FieldDefinition>(m, ParamDefinition::kSerialName,
                                                 &decodeParamDefinition, &encodeParamDefinition);
    registerIn<YNumberType, YType>(m, YNumberType::kSerialName, &decodeSingleton<YNumberType>,
                                   &encodeSingleton<YNumberType>);
    registerIn<YNothingType, YType>(m, YNothingType::kSerialName, &decodeSingleton<YNothingType>,
                                    &encodeSingleton<YNothingType>);
    registerIn<YAnonymousType, YType>(m, YAnonymousType::kSerialName, &decodeAnonymousType,
                                      &encodeAnonymousType);

    registerIn<EnumeratedPointerConstraint, Constraint>(m, EnumeratedPointerConstraint::kSerialName,
                                                        &decodeEnumerated, &encodeEnumerated);
    registerIn<PromptListPointerConstraint, Constraint>(m, PromptListPointerConstraint::kSerialName,
                                                        &decodePromptList, &encodePromptList);
    registerIn<ValidEmailConstraint, Constraint>(m, ValidEmailConstraint::kSerialName,
                                                 &decodeSingleton<ValidEmailConstraint>,
                                                 &encodeSingleton<ValidEmailConstraint>);
    registerIn<ValidPhoneNumberConstraint, Constraint>(
        m, ValidPhoneNumberConstraint::kSerialName, &decodeSingleton<ValidPhoneNumberConstraint>,
        &encodeSingleton<ValidPhoneNumberConstraint>);
    registerIn<ValidURLConstraint, Constraint>(m, ValidURLConstraint::kSerialName,
                                               &decodeSingleton<ValidURLConstraint>,
                                               &encodeSingleton<ValidURLConstraint>);
    registerIn<ValidSocialSecurityNumberConstraint, Constraint>(
        m, ValidSocialSecurityNumberConstraint::kSerialName,
        &decodeSingleton<ValidSocialSecurityNumberConstraint>,
        &encodeSingleton<ValidSocialSecurityNumberConstraint>);

    // Entered as a function handle and a generic handle, but not with registerAny; the same goes
    // for YDeclareExpressionHandle below. The other five handles get both calls.
    registerIn<PlatformFunctionHandle, YFunctionHandle, YGenericHandle>(
        m, PlatformFunctionHandle::kSerialName, &decodePlatformHandle, &encodePlatformHandle);
    registerIn<YRuleHandle, YFunctionHandle, YGenericHandle>(m, YRuleHandle::kSerialName,
                                                             &decodeRuleHandle, &encodeRuleHandle);
    registerAny<YRuleHandle>(m, YRuleHandle::kSerialName, &decodeRuleHandle, &encodeRuleHandle);
    registerIn<YMonomorphicRuleHandle, YFunctionHandle, YGenericHandle>(
        m, YMonomorphicRuleHandle::kSerialName, &decodeMonomorphicHandle, &encodeMonomorphicHandle);
    registerAny<YMonomorphicRuleHandle>(m, YMonomorphicRuleHandle::kSerialName,
                                        &decodeMonomorphicHandle, &encodeMonomorphicHandle);
    // A rule instance is not a function handle, so YGenericHandle is its only base.
    // genericHandleSerializer reflects this by adding it after the function handles.
    registerIn<YRuleInstanceHandle, YGenericHandle>(
        m, YRuleInstanceHandle::kSerialName, &decodeRuleInstanceHandle, &encodeRuleInstanceHandle);
    registerAny<YRuleInstanceHandle>(m, YRuleInstanceHandle::kSerialName, &decodeRuleInstanceHandle,
                                     &encodeRuleInstanceHandle);
    registerIn<YPolymorphicRuleHandle, YFunctionHandle, YGenericHandle>(
        m, YPolymorphicRuleHandle::kSerialName, &decodePolymorphicHandle, &encodePolymorphicHandle);
    registerAny<YPolymorphicRuleHandle>(m, YPolymorphicRuleHandle::kSerialName,
                                        &decodePolymorphicHandle, &encodePolymorphicHandle);
    registerIn<YAnonymousRuleHandle, YFunctionHandle, YGenericHandle>(
        m, YAnonymousRuleHandle::kSerialName, &decodeAnonymousHandle, &encodeAnonymousHandle);
    registerAny<YAnonymousRuleHandle>(m, YAnonymousRuleHandle::kSerialName, &decodeAnonymousHandle,
                                      &encodeAnonymousHandle);
    registerIn<YDeclareExpressionHandle, YFunctionHandle, YGenericHandle>(
        m, YDeclareExpressionHandle::kSerialName, &decodeDeclareHandle, &encodeDeclareHandle);

    // Data lists have no base family here and are registered purely as a value. This entry is also
    // what lets one list be nested inside another through AnyValueCodec.
    registerAny<DataList>(m, DataList::kSerialName, &decodeDataList, &encodeDataList);
    // The literal forms take their text conversions from the value converters.
    registerLiteral<YDecimal>(m, "com.veltra.data.kernel.typesystem.objects.decimal.BigDecimal",
                              ValueConverters::textToDecimal(), ValueConverters::decimalToText());
    // This is the any-value form of a YDateTime, an object with a "value" text. A field declared
    // as YDateTime goes through KCodec<YDateTime> instead and is a bare string, so the two forms
    // are not interchangeable.
    registerLiteral<YDateTime>(m, "com.veltra.data.kernel.typesystem.objects.time.Instant",
                               ValueConverters::textToDateTime(),
                               ValueConverters::datetimeToText());
    registerLiteral<YDate>(m, "com.veltra.data.kernel.typesystem.objects.time.YDate",
                           ValueConverters::textToDate(), ValueConverters::dateToText());

    registerValueReferences(m);
    registerPrimitives(m);
    // Pulls in the identifier module, which is built on its own first. That module must not call
    // baseModule() in return, because a static would then be entered again during its own
    // initialisation.
    m.include(identifierSerialModule());
    return m;
}

}  // namespace

// A fixed list of the function handles, usable without looking anything up in a module. It repeats
// the six registrations made under YFunctionHandle in buildBaseModule, so a new function handle
// has to be added in both places to be readable both ways.
const ClosedFamilySerializer<YFunctionHandle>& functionHandleSerializer() {
    using F = YFunctionHandle;
    // Never destroyed, as the modules below: engine threads may still decode while the process
    // exits.
    static const NoDestructor<ClosedFamilySerializer<F>> family(ClosedFamilySerializer<F>(
        "com.veltra.data.kernel.typesystem.function.YFunctionHandle",
        {
            memberOf<YAnonymousRuleHandle, F>(YAnonymousRuleHandle::kSerialName,
                                              &decodeAnonymousHandle, &encodeAnonymousHandle),
            memberOf<YDeclareExpressionHandle, F>(YDeclareExpressionHandle::kSerialName,
                                                  &decodeDeclareHandle, &encodeDeclareHandle),
            memberOf<YMonomorphicRuleHandle, F>(YMonomorphicRuleHandle::kSerialName,
                                                &decodeMonomorphicHandle, &encodeMonomorphicHandle),
            memberOf<YPolymorphicRuleHandle, F>(YPolymorphicRuleHandle::kSerialName,
                                                &decodePolymorphicHandle, &encodePolymorphicHandle),
            memberOf<YRuleHandle, F>(YRuleHandle::kSerialName, &decodeRuleHandle,
                                     &encodeRuleHandle),
            memberOf<PlatformFunctionHandle, F>(PlatformFunctionHandle::kSerialName,
                                                &decodePlatformHandle, &encodePlatformHandle),
        },
        false));
    return *family;
}

// Reuses the function handle family instead of listing its members again, so a handle added there
// appears here as well. The first call also triggers the building of that family.
const ClosedFamilySerializer<YGenericHandle>& genericHandleSerializer() {
    using G = YGenericHandle;
    static const NoDestructor<ClosedFamilySerializer<G>> family([] {
        std::vector<ClosedFamilySerializer<G>::Member> members;
        // The six function handles, then the rule instance.
        for (const auto& m : functionHandleSerializer().members()) {
            // The lambdas below capture entry by copy although it is a reference here, so each new
            // member owns its converters and does not depend on the source family's storage.
            const auto& entry = m.entry;
            members.push_back(
                {m.type,
                 m.serialName,
                 {[entry](const JsonElement& e, const Ctx& ctx) -> std::shared_ptr<const G> {
                      // The entry returns a pointer to a function handle, which converts
                      // implicitly to the wider base. The lambda's explicit return type makes that
                      // conversion happen here.
                      return entry.decode(e, ctx);
                  },
                  [entry](const G& handle, const Ctx& ctx) {
                      // The entry expects a YFunctionHandle, but this family only knows the wider
                      // base. The cast is checked at run time and throws std::bad_cast if the
                      // handle is not a function handle, which does not happen as long as members
                      // are chosen by their recorded type.
                      return entry.encode(dynamic_cast<const YFunctionHandle&>(handle), ctx);
                  }}});
        }
        members.push_back(memberOf<YRuleInstanceHandle, G>(YRuleInstanceHandle::kSerialName,
                                                           &decodeRuleInstanceHandle,
                                                           &encodeRuleInstanceHandle));
        return ClosedFamilySerializer<G>(
            "com.veltra.data.kernel.typesystem.function.YGenericHandle", std::move(members), false);
    }());
    return *family;
}

// Kept apart from the base module so that it can be used by itself. Both lambdas hand over to
// KCodec<Identifier>, so the registered form and the direct form of an identifier stay the same;
// the decoder only adds the shared pointer.
const SerializersModule& identifierSerialModule() {
    static const NoDestructor<SerializersModule> module([] {
        SerializersModule m;
        m.add<Identifier>(Identifier::kSerialName, {[](const JsonElement& e, const Ctx& ctx) {
                                                        return std::make_shared<const Identifier>(
                                                            KCodec<Identifier>::decode(e, ctx));
                                                    },
                                                    [](const Identifier& id, const Ctx& ctx) {
                                                        return KCodec<Identifier>::encode(id, ctx);
                                                    }});
        return m;
    }());
    return *module;
}

// The module is built on the first call, and later calls return the same object. Initialisation of
// a local static is thread-safe, so concurrent first callers wait for one build to finish.
const SerializersModule& baseModule() {
    static const NoDestructor<SerializersModule> module(buildBaseModule());
    return *module;
}

// Extends the base module with the property type descriptors. Code that reads descriptors needs
// this module, as baseModule() has no entries for them.
const SerializersModule& classMapDSLModule() {
    static const NoDestructor<SerializersModule> module([] {
        SerializersModule m;
        registerDescriptor<GroupPropertyTypeDescriptor>(m);
        registerDescriptor<ReferenceTypeDescriptor>(m);
        registerDescriptor<ListPropertyTypeDescriptor>(m);
        registerDescriptor<V2ListPropertyTypeDescriptor>(m);
        registerDescriptor<ScalarPropertyTypeDescriptor>(m);
        registerDescriptor<AutoPopulateTypeDescriptor>(m);
        registerDescriptor<RecordPropertyTypeDescriptor>(m);
        // Descriptors may contain types, handles and values, whose converters live in the base
        // module. Including it makes one lookup source enough for a whole class map.
        m.include(baseModule());
        return m;
    }());
    return *module;
}

// ---------------------------------------------------------------------------------------------

namespace {
// These names are part of the JSON format and are compared literally when decoding. Changing one
// makes existing documents unreadable.
constexpr std::string_view kOneToMany = "com.veltra.data.kernel.typesystem.calculations.OneToMany";
constexpr std::string_view kOneToOne = "com.veltra.data.kernel.typesystem.calculations.OneToOne";
}  // namespace

// The enum is written like a polymorphic object: the member's name joined with an empty payload,
// not a plain string or number. Whatever is not OneToMany is written as OneToOne, so a third
// enumerator would need a case of its own here and in decode.
JsonElement KCodec<Relationship>::encode(Relationship v, const SerdeContext&) {
    return joinPolymorphic(v == Relationship::OneToMany ? kOneToMany : kOneToOne,
                           JsonElement(JsonObject{}));
}
Relationship KCodec<Relationship>::decode(const JsonElement& e, const SerdeContext& ctx) {
    auto [name, payload] = splitPolymorphic(e, kSerialName);
    // Unknown names have to be stopped here. The return statement below only tests for OneToMany,
    // so a name that got past this point would be read as OneToOne.
    if (name != kOneToMany && name != kOneToOne) {
        throwNotRegistered(name, kSerialName);
    }
    // The members have no keys: any key is unexpected, whatever the configuration.
    objectOf(payload, name, {}, {}, ctx, true);
    return name == kOneToMany ? Relationship::OneToMany : Relationship::OneToOne;
}

// Writes a bare ISO 8601 string. Encode and decode use the same formatter, which keeps the two
// directions in step.
JsonElement KCodec<YDateTime>::encode(const YDateTime& v, const SerdeContext&) {
    return JsonElement::fromString(YDateTimeFormatter::ISO_8601().format(v));
}
YDateTime KCodec<YDateTime>::decode(const JsonElement& e, const SerdeContext&) {
    return YDateTimeFormatter::ISO_8601().parse(e.asString());
}

// For fields whose declared type is already a function type: the payload is written directly, just
// as in handle signatures. The reference is dereferenced without a test, so it must point to a
// type.
JsonElement KCodec<Ref<YFunctionType>>::encode(const Value& v, const SerdeContext& ctx) {
    return encodeFunctionType(*v, ctx);
}
KCodec<Ref<YFunctionType>>::Value KCodec<Ref<YFunctionType>>::decode(const JsonElement& e,
                                                                     const SerdeContext& ctx) {
    return Value(decodeFunctionType(e, ctx));
}

// The record is first read field by field and then checked as a whole, since validate() needs the
// complete object. Its result is not looked at here, so a rejection has to arrive as an exception,
// and the caller then gets no version at all.
ModelVersion KCodec<ModelVersion>::decode(const JsonElement& e, const SerdeContext& ctx) {
    ModelVersion version = decodeRecord<ModelVersion>(e, ctx);
    version.validate();
    return version;
}

// Works like the ModelVersion codec: the whole model is decoded before validate() runs, so rules
// that span several parts can be tested. Code that calls decodeRecord<DataModel> directly skips
// this step.
DataModel KCodec<DataModel>::decode(const JsonElement& e, const SerdeContext& ctx) {
    DataModel model = decodeRecord<DataModel>(e, ctx);
    model.validate();
    return model;
}

}  // namespace orvane::kernel
