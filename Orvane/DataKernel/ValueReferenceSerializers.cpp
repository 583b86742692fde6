/*
 * Turns value references into JSON objects and back, with one decode and one encode function per
 * kind. A decoder passes the element through objectOf with the keys it knows and the keys it
 * requires, then builds a const reference from what it finds; the matching encoder puts the same
 * keys through an ObjectWriter. Kinds that hold another reference recurse, either through
 * valueReferenceSerializer or through Poly. The function pairs are handed out in two places: six
 * kinds go to the closed family, and those six plus four field-definition kinds go to a
 * SerializersModule. A change to a key must be made in both functions of a pair.
 */
#include <optional>
#include <string>

#include "Orvane/DataKernel/SerdeCodecs.h"
#include "Orvane/DataKernel/SerializationModules.h"
#include "Orvane/DataKernel/ValueReference.h"
#include "Platform/Foundation/NoDestructor.h"

// The JSON forms of value references: the field-derived forms and the hand-written ones of the
// indexed and fixed kinds, their registrations, and the closed family of the six kinds.

namespace orvane::kernel {

namespace {

using namespace codecs;

// A missing key and an explicit null both come back as nullopt. A caller that must tell them apart
// has to test for the key first, as decodeUnevaluated does.
std::optional<std::string> readNamespace(const JsonObject& o) {
    const JsonElement* ns = o.find("namespace");
    if (!ns || ns->isNull()) {
        return std::nullopt;
    }
    return ns->asString();
}
// Only a missing key takes the fallback. An explicit null is not treated as missing, unlike in
// readNamespace: it goes on to asString like any other value. The default fallback must stay equal
// to the format that writeNameParts treats as its default, because a format left out there is
// filled in here.
Identifier::Format readFormat(const JsonObject& o,
                              Identifier::Format fallback = Identifier::Format::CAMEL_CASE) {
    const JsonElement* f = o.find("identifierFormat");
    return f ? identifierFormatFromName(f->asString()) : fallback;
}
// Nested references: the field-derived forms read and write them through the closed family, the
// hand-written ones through the module's registrations; both give the same text.
ValueReferencePtr readReference(const JsonElement& e, const Ctx& ctx) {
    // ValueReferencePtr points to a non-const reference while the decoder yields a pointer to
    // const, so the cast only bridges the two types. The decoders below make their objects as
    // const, and nothing should be changed through this pointer.
    return std::const_pointer_cast<ValueReference>(Poly<ValueReference>::decode(e, ctx));
}
JsonElement writeReference(const ValueReferencePtr& r, const Ctx& ctx) {
    return Poly<ValueReference>::encode(r, ctx);
}
// The family is looked up at call time. That lets it hold decodeIndirect and decodeUnevaluated
// while these two call back into it for their nested references.
ValueReferencePtr readFamilyReference(const JsonElement& e, const Ctx& ctx) {
    return std::const_pointer_cast<ValueReference>(valueReferenceSerializer().decode(e, ctx));
}
// Dereferences r, so the nested reference must not be null here; writeReference hands on the
// pointer itself.
JsonElement writeFamilyReference(const ValueReferencePtr& r, const Ctx& ctx) {
    return valueReferenceSerializer().encode(*r, ctx);
}
FieldPtr readField(const JsonElement& e, const Ctx& ctx) {
    return Poly<FieldDefinition>::decode(e, ctx);
}
JsonElement writeField(const FieldPtr& field, const Ctx& ctx) {
    return Poly<FieldDefinition>::encode(field, ctx);
}
// Each optional call gets the key, whether the value equals its default, and a lambda that builds
// the element. The namespace lambda copes with an absent namespace by itself, so it stays valid
// even if the writer asks for a value that equals the default.
void writeNameParts(ObjectWriter& w, const ValueReference& r) {
    w.optional("namespace", !r.ns(), [&] { return r.ns() ? str(*r.ns()) : JsonElement(); });
    w.optional("identifierFormat", r.identifierFormat() == Identifier::Format::CAMEL_CASE,
               [&] { return str(toString(r.identifierFormat())); });
}

std::shared_ptr<const DirectValueReference> decodeDirect(const JsonElement& e, const Ctx& ctx) {
    // The second list names the required keys. Their find results are dereferenced below without a
    // test, so a key may leave that list only if its use gains a null check.
    const JsonObject& o = objectOf(e, DirectValueReference::kSerialName,
                                   {"name", "namespace", "identifierFormat"}, {"name"}, ctx);
    return std::make_shared<const DirectValueReference>(o.find("name")->asString(),
                                                        readNamespace(o), readFormat(o));
}
JsonElement encodeDirect(const DirectValueReference& r, const Ctx& ctx) {
    ObjectWriter w(ctx);
    w.put("name", str(r.name()));
    writeNameParts(w, r);
    return w.done();
}

// The value of next is a complete reference object, so a chain a, b, c is decoded by one nested
// call per link, and the stack grows with the length of the chain.
std::shared_ptr<const IndirectValueReference> decodeIndirect(const JsonElement& e, const Ctx& ctx) {
    const JsonObject& o =
        objectOf(e, IndirectValueReference::kSerialName,
                 {"name", "next", "namespace", "identifierFormat"}, {"name", "next"}, ctx);
    return std::make_shared<const IndirectValueReference>(o.find("name")->asString(),
                                                          readFamilyReference(*o.find("next"), ctx),
                                                          readNamespace(o), readFormat(o));
}
JsonElement encodeIndirect(const IndirectValueReference& r, const Ctx& ctx) {
    ObjectWriter w(ctx);
    w.put("name", str(r.name())).put("next", writeFamilyReference(r.next(), ctx));
    writeNameParts(w, r);
    return w.done();
}

// Name, namespace and identifierFormat are overrides on top of the indexed reference. A missing
// key is passed on as an empty optional and not replaced by a fixed default, because
// encodeUnevaluated treats a part as default when it equals that part of the indexed reference.
std::shared_ptr<const UnevaluatedIndexValueReference> decodeUnevaluated(const JsonElement& e,
                                                                        const Ctx& ctx) {
    const JsonObject& o = objectOf(e, UnevaluatedIndexValueReference::kSerialName,
                                   {"indexedReference", "namespace", "name", "identifierFormat"},
                                   {"indexedReference"}, ctx);
    ValueReferencePtr indexed = readFamilyReference(*o.find("indexedReference"), ctx);
    // Two levels are needed. An empty outer optional means the key was missing; a set outer with
    // an empty inner means null was given. If the indexed reference has namespace "a", the first
    // says nothing about the namespace and the second says there is none. A single optional would
    // merge the two cases.
    std::optional<std::optional<std::string>> ns;
    if (o.contains("namespace")) {
        ns = readNamespace(o);
    }
    std::optional<std::string> name;
    if (const JsonElement* n = o.find("name")) {
        name = n->asString();
    }
    std::optional<Identifier::Format> format;
    if (o.contains("identifierFormat")) {
        // The key is known to be present, so the CAMEL_CASE fallback of readFormat plays no part
        // here.
        format = readFormat(o);
    }
    return std::make_shared<const UnevaluatedIndexValueReference>(std::move(indexed), std::move(ns),
                                                                  std::move(name), format);
}
// Defaults are taken from the indexed reference and not from constants. If both names are "x", the
// name counts as default. If the indexed reference has namespace "a" and this one has none, the
// comparison fails and an empty JsonElement is put under the key, which keeps "no namespace"
// distinct from a missing key. The indexed reference must not be null, as it is dereferenced
// first.
JsonElement encodeUnevaluated(const UnevaluatedIndexValueReference& r, const Ctx& ctx) {
    const ValueReference& indexed = *r.indexedReference();
    return ObjectWriter(ctx)
        .put("indexedReference", writeFamilyReference(r.indexedReference(), ctx))
        .optional("namespace", r.ns() == indexed.ns(),
                  [&] { return r.ns() ? str(*r.ns()) : JsonElement(); })
        .optional("name", r.name() == indexed.name(), [&] { return str(r.name()); })
        .optional("identifierFormat", r.identifierFormat() == indexed.identifierFormat(),
                  [&] { return str(toString(r.identifierFormat())); })
        .done();
}

std::shared_ptr<const DirectIndexedValueReference> decodeDirectIndexed(const JsonElement& e,
                                                                       const Ctx& ctx) {
    // The list of required keys is empty because presence is tested by hand below. The identifier
    // format is not among the keys, so this form does not carry it.
    const JsonObject& o = objectOf(e, DirectIndexedValueReference::kSerialName,
                                   {"name", "index", "namespace"}, {}, ctx);
    const JsonElement* name = o.find("name");
    const JsonElement* index = o.find("index");
    // The dereferences that follow depend on requiredValueWasNull not returning.
    if (!name || !index) {
        requiredValueWasNull();
    }
    // The index travels as text. An index whose toString gives 3 is written as the string "3" and
    // comes back as a Value built from that string, not from a number.
    return std::make_shared<const DirectIndexedValueReference>(
        name->asString(), Value(index->asString()), readNamespace(o));
}
JsonElement encodeDirectIndexed(const DirectIndexedValueReference& r, const Ctx& ctx) {
    ObjectWriter w(ctx);
    w.put("name", str(r.name())).put("index", str(r.index().toString()));
    // An absent namespace is left out unconditionally, without asking the writer's optional;
    // readNamespace turns the missing key back into nullopt.
    if (r.ns()) {
        w.put("namespace", str(*r.ns()));
    }
    return w.done();
}

// Reads next through Poly and thus through the module's registrations, which also cover the
// field-definition kinds that the closed family does not list.
std::shared_ptr<const IndirectIndexedValueReference> decodeIndirectIndexed(const JsonElement& e,
                                                                           const Ctx& ctx) {
    const JsonObject& o = objectOf(e, IndirectIndexedValueReference::kSerialName,
                                   {"name", "index", "next", "namespace"}, {}, ctx);
    const JsonElement* name = o.find("name");
    const JsonElement* index = o.find("index");
    const JsonElement* next = o.find("next");
    if (!name || !index || !next) {
        requiredValueWasNull();
    }
    return std::make_shared<const IndirectIndexedValueReference>(
        name->asString(), Value(index->asString()), readReference(*next, ctx), readNamespace(o));
}
JsonElement encodeIndirectIndexed(const IndirectIndexedValueReference& r, const Ctx& ctx) {
    ObjectWriter w(ctx);
    w.put("name", str(r.name()))
        .put("index", str(r.index().toString()))
        .put("next", writeReference(r.next(), ctx));
    if (r.ns()) {
        w.put("namespace", str(*r.ns()));
    }
    return w.done();
}

std::shared_ptr<const FixedValueReference> decodeFixed(const JsonElement& e, const Ctx& ctx) {
    const JsonObject& o = objectOf(e, FixedValueReference::kSerialName, {"value"}, {}, ctx);
    const JsonElement* value = o.find("value");
    if (!value) {
        requiredValueWasNull();
    }
    // A present key is not enough: a value that decodes to absent is refused as well, so a
    // reference built here holds a value that is not absent.
    Value v = AnyValueCodec::decode(*value, ctx);
    if (v.isAbsent()) {
        requiredValueWasNull();
    }
    return std::make_shared<const FixedValueReference>(std::move(v));
}
JsonElement encodeFixed(const FixedValueReference& r, const Ctx& ctx) {
    // Mirrors the test in decodeFixed and comes before the writer is created, so an absent value
    // is refused before anything is encoded.
    if (r.value().isAbsent()) {
        requiredValueWasNull();
    }
    return ObjectWriter(ctx).put("value", AnyValueCodec::encode(r.value(), ctx)).done();
}

// ---------------------------------------------------------------------------------------------
// Field-definition references.

std::shared_ptr<const FieldDefinitionValueReference> decodeFieldDefinitionReference(
    const JsonElement& e, const Ctx& ctx) {
    // Name, namespace and format are read from their own keys and not derived from the field
    // definition, so the JSON can express a reference whose name differs from that of its field.
    const JsonObject& o = objectOf(e, FieldDefinitionValueReference::kSerialName,
                                   {"name", "namespace", "identifierFormat", "fieldDefinition"},
                                   {"name", "fieldDefinition"}, ctx);
    return std::make_shared<const FieldDefinitionValueReference>(
        o.find("name")->asString(), readNamespace(o), readFormat(o),
        readField(*o.find("fieldDefinition"), ctx));
}
JsonElement encodeFieldDefinitionReference(const FieldDefinitionValueReference& r, const Ctx& ctx) {
    ObjectWriter w(ctx);
    w.put("name", str(r.name()));
    writeNameParts(w, r);
    return w.put("fieldDefinition", writeField(r.fieldDefinition(), ctx)).done();
}

// Joins the keys of the indirect form with a field definition. The nested reference goes through
// the closed family here, while the indexed field-definition form below uses Poly.
std::shared_ptr<const IndirectFieldDefinitionValueReference> decodeIndirectFieldDefinitionReference(
    const JsonElement& e, const Ctx& ctx) {
    const JsonObject& o =
        objectOf(e, IndirectFieldDefinitionValueReference::kSerialName,
                 {"name", "next", "namespace", "identifierFormat", "fieldDefinition"},
                 {"name", "next", "fieldDefinition"}, ctx);
    return std::make_shared<const IndirectFieldDefinitionValueReference>(
        o.find("name")->asString(), readFamilyReference(*o.find("next"), ctx), readNamespace(o),
        readFormat(o), readField(*o.find("fieldDefinition"), ctx));
}
JsonElement encodeIndirectFieldDefinitionReference(const IndirectFieldDefinitionValueReference& r,
                                                   const Ctx& ctx) {
    ObjectWriter w(ctx);
    w.put("name", str(r.name())).put("next", writeFamilyReference(r.next(), ctx));
    writeNameParts(w, r);
    return w.put("fieldDefinition", writeField(r.fieldDefinition(), ctx)).done();
}

// Guards both indexed field-definition encoders. As a template it asks of R only hasValidIndex and
// toString, so the two classes need no common base for it.
template <class R>
void requireValidIndex(const R& r) {
    if (!r.hasValidIndex()) {
        throw IllegalStateException("Invalid index specified for reference " + r.toString() + ".");
    }
}

std::shared_ptr<const DirectIndexedFieldDefinitionValueReference>
decodeDirectIndexedFieldDefinitionReference(const JsonElement& e, const Ctx& ctx) {
    // Neither a name nor a namespace is among the keys: the reference is built from the field
    // definition and the index alone.
    const JsonObject& o = objectOf(e, DirectIndexedFieldDefinitionValueReference::kSerialName,
                                   {"fieldDefinition", "index"}, {}, ctx);
    const JsonElement* field = o.find("fieldDefinition");
    const JsonElement* index = o.find("index");
    if (!field || !index) {
        requiredValueWasNull();
    }
    return std::make_shared<const DirectIndexedFieldDefinitionValueReference>(
        readField(*field, ctx), Value(index->asString()));
}
JsonElement encodeDirectIndexedFieldDefinitionReference(
    const DirectIndexedFieldDefinitionValueReference& r, const Ctx& ctx) {
    // Has to come first: an invalid index then ends the call before the field definition is
    // encoded.
    requireValidIndex(r);
    return ObjectWriter(ctx)
        .put("fieldDefinition", writeField(r.fieldDefinition(), ctx))
        .put("index", str(r.index().toString()))
        .done();
}

std::shared_ptr<const IndirectIndexedFieldDefinitionValueReference>
decodeIndirectIndexedFieldDefinitionReference(const JsonElement& e, const Ctx& ctx) {
    const JsonObject& o = objectOf(e, IndirectIndexedFieldDefinitionValueReference::kSerialName,
                                   {"fieldDefinition", "index", "next"}, {}, ctx);
    const JsonElement* field = o.find("fieldDefinition");
    const JsonElement* index = o.find("index");
    const JsonElement* next = o.find("next");
    // All three keys are tested before any nested decoding starts, so a missing next is reported
    // without first working through the field definition.
    if (!field || !index || !next) {
        requiredValueWasNull();
    }
    return std::make_shared<const IndirectIndexedFieldDefinitionValueReference>(
        readField(*field, ctx), Value(index->asString()), readReference(*next, ctx));
}
JsonElement encodeIndirectIndexedFieldDefinitionReference(
    const IndirectIndexedFieldDefinitionValueReference& r, const Ctx& ctx) {
    requireValidIndex(r);
    return ObjectWriter(ctx)
        .put("fieldDefinition", writeField(r.fieldDefinition(), ctx))
        .put("index", str(r.index().toString()))
        .put("next", writeReference(r.next(), ctx))
        .done();
}

}  // namespace

// Built on the first call and shared by later ones; the language guarantees a single construction
// even when first calls run at the same time. Construction is given the functions' addresses and
// does not call them, so their own calls to this function come later, when decoding or encoding
// runs. A kind added here also needs a registerIn call with the same pair of functions, or the two
// routes could give different JSON.
const ClosedFamilySerializer<ValueReference>& valueReferenceSerializer() {
    using V = ValueReference;
    // Never destroyed: engine threads may still decode while the process exits.
    static const NoDestructor<ClosedFamilySerializer<V>> family(ClosedFamilySerializer<V>(
        "com.veltra.data.kernel.typesystem.reference.ValueReference",
        {
            memberOf<DirectIndexedValueReference, V>(DirectIndexedValueReference::kSerialName,
                                                     &decodeDirectIndexed, &encodeDirectIndexed),
            memberOf<DirectValueReference, V>(DirectValueReference::kSerialName, &decodeDirect,
                                              &encodeDirect),
            memberOf<FixedValueReference, V>(FixedValueReference::kSerialName, &decodeFixed,
                                             &encodeFixed),
            memberOf<IndirectIndexedValueReference, V>(IndirectIndexedValueReference::kSerialName,
                                                       &decodeIndirectIndexed,
                                                       &encodeIndirectIndexed),
            memberOf<IndirectValueReference, V>(IndirectValueReference::kSerialName,
                                                &decodeIndirect, &encodeIndirect),
            memberOf<UnevaluatedIndexValueReference, V>(UnevaluatedIndexValueReference::kSerialName,
                                                        &decodeUnevaluated, &encodeUnevaluated),
        },
        true));
    return *family;
}

namespace codecs {

// Uses the same serial names and functions as the family for the six shared kinds, which keeps
// both routes in step. The four field-definition kinds are registered here and are not members of
// the family.
void registerValueReferences(SerializersModule& m) {
    registerIn<IndirectIndexedValueReference, ValueReference>(
        m, IndirectIndexedValueReference::kSerialName, &decodeIndirectIndexed,
        &encodeIndirectIndexed);
    registerIn<UnevaluatedIndexValueReference, ValueReference>(
        m, UnevaluatedIndexValueReference::kSerialName, &decodeUnevaluated, &encodeUnevaluated);
    registerIn<DirectValueReference, ValueReference>(m, DirectValueReference::kSerialName,
                                                     &decodeDirect, &encodeDirect);
    registerIn<FixedValueReference, ValueReference>(m, FixedValueReference::kSerialName,
                                                    &decodeFixed, &encodeFixed);
    registerIn<IndirectValueReference, ValueReference>(m, IndirectValueReference::kSerialName,
                                                       &decodeIndirect, &encodeIndirect);
    registerIn<DirectIndexedValueReference, ValueReference>(
        m, DirectIndexedValueReference::kSerialName, &decodeDirectIndexed, &encodeDirectIndexed);
    registerIn<IndirectIndexedFieldDefinitionValueReference, ValueReference>(
        m, IndirectIndexedFieldDefinitionValueReference::kSerialName,
        &decodeIndirectIndexedFieldDefinitionReference,
        &encodeIndirectIndexedFieldDefinitionReference);
    registerIn<DirectIndexedFieldDefinitionValueReference, ValueReference>(
        m, DirectIndexedFieldDefinitionValueReference::kSerialName,
        &decodeDirectIndexedFieldDefinitionReference, &encodeDirectIndexedFieldDefinitionReference);
    // The third type argument names DirectValueReference as a further base beside ValueReference.
    // The indirect field-definition kind below does the same with IndirectValueReference; the two
    // indexed ones name ValueReference alone.
    registerIn<FieldDefinitionValueReference, ValueReference, DirectValueReference>(
        m, FieldDefinitionValueReference::kSerialName, &decodeFieldDefinitionReference,
        &encodeFieldDefinitionReference);
    registerIn<IndirectFieldDefinitionValueReference, ValueReference, IndirectValueReference>(
        m, IndirectFieldDefinitionValueReference::kSerialName,
        &decodeIndirectFieldDefinitionReference, &encodeIndirectFieldDefinitionReference);
}

}  // namespace codecs

}  // namespace orvane::kernel
