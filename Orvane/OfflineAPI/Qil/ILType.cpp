/*
 * Maps JSON to the type descriptors: a scalar is found by matching the object's "name" against the
 * six shared kinds, and a page record reads and writes as an object without members. The scalar
 * reader hands out references to static instances, so a caller never owns or frees what it gets.
 */
#include "Orvane/OfflineAPI/Qil/ILType.h"

#include <array>

#include "Orvane/Model/SerializationException.h"

namespace orvane::qil {

ILPageRecordType ILPageRecordType::Serializer::decode(const JsonElement& element) {
    (void)element.asObject();
    // The descriptor carries no data, so members present in the object are ignored.
    return {};
}

void ILPageRecordType::Serializer::encode(JsonWriter& writer, const ILPageRecordType&) {
    writer.beginObject();
    writer.endObject();
}

const ILScalarSerializer& ILScalarSerializer::shared() {
    static const ILScalarSerializer instance;
    return instance;
}

const ILScalar& ILScalarSerializer::deserialize(const JsonElement& element) const {
    const JsonElement* name = element.asObject().find("name");
    if (!name)
        throw IllegalStateException("ILScalar deserialization failed, name is null");
    if (!name->isLiteral())
        throw JsonDecodingException("Element \"name\" is not a JsonPrimitive");
    const std::string content = name->literalContent();
    static const std::array<const ILScalar*, 6> kinds{
        &DoubleScalar::shared(),    &IntegerScalar::shared(), &TextScalar::shared(),
        &TrueFalseScalar::shared(), &DecimalScalar::shared(), &DateTimeScalar::shared()};
    // The match is exact and case-sensitive: "TEXT" finds its kind, while "text" reaches the
    // exception below.
    for (const ILScalar* kind : kinds) {
        if (kind->name() == content)
            return *kind;
    }
    throw IllegalStateException("ILScalar deserialization failed, unknown name " + content);
}

void ILScalarSerializer::serialize(JsonWriter&, const ILScalar&) const {
    throw NotImplementedError("An operation is not implemented: Not implemented yet");
}

}  // namespace orvane::qil
