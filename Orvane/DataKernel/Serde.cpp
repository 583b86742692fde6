/*
 * Keeps the registrations that map a serial name to a codec within a scope, and implements the
 * non-template helpers and codecs built on them. Writing an arbitrary value picks its serial name,
 * finds the entry in the context's module and wraps the payload as [serialName, payload]; reading
 * splits that pair and looks the name up again. The module must therefore hold its registrations
 * before anything polymorphic is encoded or decoded. Malformed input and unknown names end in
 * exceptions, not in default values.
 */
#include "Orvane/DataKernel/Serde.h"

#include "Platform/Foundation/NumberText.h"

namespace orvane::kernel {

// A name is unique only within its scope, so one class can be registered under several bases. A
// duplicate throws and leaves the first entry in place.
void SerializersModule::insert(std::type_index scope, std::string_view serialName, std::any entry) {
    auto& names = scopes_[scope];
    if (names.find(serialName) != names.end()) {
        throw IllegalArgumentException("The serial name " + std::string(serialName) +
                                       " is already registered in this scope");
    }
    names.emplace(std::string(serialName), std::move(entry));
}

// Uses find rather than operator[], so a query never creates an empty scope. The pointer refers to
// a map node and stays valid as further entries are added.
const std::any* SerializersModule::lookup(std::type_index scope,
                                          std::string_view serialName) const {
    auto names = scopes_.find(scope);
    if (names == scopes_.end()) {
        return nullptr;
    }
    auto entry = names->second.find(serialName);
    return entry == names->second.end() ? nullptr : &entry->second;
}

// Copies entry by entry through insert, so a name present in both modules throws midway, and the
// entries copied before it stay.
void SerializersModule::include(const SerializersModule& other) {
    for (const auto& [scope, names] : other.scopes_) {
        for (const auto& [name, entry] : names) {
            insert(scope, name, entry);
        }
    }
}

// Never returns, which is why callers use the entry pointer right after their null check.
void throwNotRegistered(std::string_view serialName, std::string_view scope) {
    throw PolymorphismException("Serializer for subclass '" + std::string(serialName) +
                                "' is not found in the polymorphic scope of '" +
                                std::string(scope) + "'");
}

std::pair<std::string, JsonElement> splitPolymorphic(const JsonElement& element,
                                                     std::string_view scope) {
    // The size is tested before element 0 is touched, so an empty array is rejected here. ["Int",
    // 5] passes and yields "Int" and 5.
    if (!element.isArray() || element.asArray().size() != 2 || !element.asArray()[0].isString()) {
        throw PolymorphismException("Expected a polymorphic value [serialName, value] of scope '" +
                                    std::string(scope) + "', but found " +
                                    std::string(element.kindName()));
    }
    return {element.asArray()[0].asString(), element.asArray()[1]};
}

JsonElement joinPolymorphic(std::string_view serialName, JsonElement payload) {
    return JsonElement(
        JsonArray{JsonElement::fromString(std::string(serialName)), std::move(payload)});
}

// The result refers into element, which must outlive it.
const JsonObject& expectObject(const JsonElement& element, std::string_view serialName) {
    if (!element.isObject()) {
        throw JsonDecodingException("Expected an object for '" + std::string(serialName) +
                                    "', but found " + std::string(element.kindName()));
    }
    return element.asObject();
}

const std::string& expectString(const JsonElement& element) {
    return element.asString();
}

// Parses the number's text straight to 32 bits, with no detour through a double.
std::int32_t expectInt(const JsonElement& element) {
    const std::string& text = element.numberText();
    const auto value = parseDecimal<std::int32_t>(text);
    if (!value)
        throw JsonDecodingException("Expected a 32-bit integer, but found " + text);
    return *value;
}

void checkKeys(const JsonObject& object, std::initializer_list<std::string_view> known,
               std::string_view serialName, const SerdeContext& ctx, bool strict) {
    // strict wins over the configuration: with strict set, unknown keys fail even when
    // ignoreUnknownKeys is true.
    if (!strict && ctx.configuration.ignoreUnknownKeys) {
        return;
    }
    for (const auto& [key, value] : object) {
        bool found = false;
        for (std::string_view k : known) {
            found = found || k == key;
        }
        if (!found) {
            throw JsonDecodingException("Encountered an unknown key '" + key + "' in " +
                                        std::string(serialName));
        }
    }
}

JsonElement AnyValueCodec::encode(const Value& v, const SerdeContext& ctx) {
    if (v.isAbsent()) {
        return JsonElement();
    }
    std::string_view serialName;
    if (v.is<std::string>()) {
        serialName = kStringSerialName;
    } else if (v.is<std::int32_t>()) {
        serialName = kIntSerialName;
    } else if (v.is<double>()) {
        serialName = kDoubleSerialName;
    } else if (v.is<bool>()) {
        serialName = kBooleanSerialName;
    } else if (v.is<YDecimal>()) {
        serialName = "com.veltra.data.kernel.typesystem.objects.decimal.BigDecimal";
    } else if (v.is<YDate>()) {
        serialName = "com.veltra.data.kernel.typesystem.objects.time.YDate";
    } else if (v.is<YDateTime>()) {
        serialName = "com.veltra.data.kernel.typesystem.objects.time.Instant";
    } else {
        // Whatever matched no branch above is treated as a KernelObject that names itself. An
        // empty name means it has none, so the error quotes the class name instead.
        serialName = v.object<KernelObject>()->serialName();
        if (serialName.empty()) {
            throwNotRegistered(v.className(), "Any");
        }
    }
    // Primitives need a registration too: without an "Int" entry in the module, the value 5 cannot
    // be written.
    const auto* entry = ctx.module->findAny(serialName);
    if (!entry) {
        throwNotRegistered(serialName, "Any");
    }
    return joinPolymorphic(serialName, entry->encode(v, ctx));
}

Value AnyValueCodec::decode(const JsonElement& e, const SerdeContext& ctx) {
    // Mirrors the absent case of encode, and must precede the split, which rejects null.
    if (e.isNull()) {
        return {};
    }
    auto [serialName, payload] = splitPolymorphic(e, "Any");
    const auto* entry = ctx.module->findAny(serialName);
    if (!entry) {
        throwNotRegistered(serialName, "Any");
    }
    return entry->decode(payload, ctx);
}

JsonElement KCodec<Identifier>::encode(const Identifier& v, const SerdeContext& ctx) {
    JsonObject out;
    out.appendDistinct("namespace", JsonElement::fromString(v.ns()));
    out.appendDistinct("name", JsonElement::fromString(v.name()));
    if (ctx.configuration.encodeDefaults || v.format() != Identifier::Format::CAMEL_CASE) {
        out.appendDistinct("format", JsonElement::fromString(std::string(toString(v.format()))));
    }
    // Compared with the name generated from the identifier's own format; a qualified name that
    // differs has to be written or it would be lost on reading.
    if (ctx.configuration.encodeDefaults ||
        v.qualifiedName() != generate(v.format(), v.ns(), v.name())) {
        out.appendDistinct("qualifiedName", JsonElement::fromString(v.qualifiedName()));
    }
    return JsonElement(std::move(out));
}

Identifier KCodec<Identifier>::decode(const JsonElement& e, const SerdeContext& ctx) {
    const JsonObject& object = expectObject(e, Identifier::kSerialName);
    // Runs before the check for missing keys, so an object with both problems reports the unknown
    // key.
    checkKeys(object, {"namespace", "name", "format", "qualifiedName"}, Identifier::kSerialName,
              ctx);
    const JsonElement* ns = object.find("namespace");
    const JsonElement* name = object.find("name");
    if (!ns || !name) {
        // Collects both names before throwing, so an empty object reports namespace and name
        // together.
        std::vector<std::string> missing;
        if (!ns) {
            missing.emplace_back("namespace");
        }
        if (!name) {
            missing.emplace_back("name");
        }
        throw MissingFieldException(std::move(missing), std::string(Identifier::kSerialName));
    }
    // Has to match the format that encode leaves out, or identifiers written without the key would
    // change format.
    Identifier::Format format = Identifier::Format::CAMEL_CASE;
    if (const JsonElement* f = object.find("format")) {
        format = identifierFormatFromName(f->asString());
    }
    // An explicit qualified name is passed on as read, without comparing it to the generated one.
    if (const JsonElement* q = object.find("qualifiedName")) {
        return Identifier::withQualifiedName(ns->asString(), name->asString(), format,
                                             q->asString());
    }
    return Identifier(ns->asString(), name->asString(), format);
}

JsonElement parseKernelJson(std::string_view text) {
    return parseJson(text);
}

}  // namespace orvane::kernel
