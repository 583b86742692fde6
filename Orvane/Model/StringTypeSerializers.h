#pragma once
// Codecs of values that travel as JSON strings but are held typed: the case API's date-times and
// decimals. A required form reads a string and converts it; an optional form reads null or ""
// as null. Both always write a JSON string.

#include <optional>
#include <string>

#include "Orvane/CaseAPI/Converter.h"
#include "Orvane/DataKernel/YDate.h"
#include "Orvane/DataKernel/YDecimal.h"
#include "Orvane/Model/Record.h"

namespace orvane {

template <class T, const Converter<T>& (*converter)()>
struct RequiredStringTypeSerializer {
    using Value = T;
    static T decode(const JsonElement& e) { return converter().deserializer(e.asString()); }
    static void encode(JsonWriter& w, const T& value) { w.string(converter().serializer(value)); }
};

template <class T, const Converter<T>& (*converter)()>
struct OptionalStringTypeSerializer {
    using Value = std::optional<T>;
    static Value decode(const JsonElement& e) {
        if (e.isNull() || e.asString().empty()) {
            return std::nullopt;
        }
        return converter().deserializer(e.asString());
    }
    static void encode(JsonWriter& w, const Value& value) {
        if (value) {
            w.string(converter().serializer(*value));
        } else {
            w.null();
        }
    }
};

// Date-times: every " GMT" becomes "Z", then the ISO-8601 formatter reads the compact or the
// extended form. Written in the extended form, yyyy-MM-ddTHH:mm:ss.SSSZ.
struct DateTimeSerializer {
    static const Converter<YDateTime>& converter();
    using Required = RequiredStringTypeSerializer<YDateTime, &DateTimeSerializer::converter>;
    using Optional = OptionalStringTypeSerializer<YDateTime, &DateTimeSerializer::converter>;
};

// Decimals as their plain text; read rounded to 34 significant digits.
struct DecimalSerializer {
    static const Converter<YDecimal>& converter();
    using Optional = OptionalStringTypeSerializer<YDecimal, &DecimalSerializer::converter>;
};

}  // namespace orvane
