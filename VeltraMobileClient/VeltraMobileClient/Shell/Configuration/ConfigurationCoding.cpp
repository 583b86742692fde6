/*
 * Parses JSON text into a property list and converts single values of it into typed scalars. The
 * lenient functions answer a value or nullopt; the header's decodeLenient calls them and turns
 * nullopt into a DecodingError at the key's path. DecodingContainer carries that path, with a
 * borrowed dictionary, down through nested objects. encodeDouble serves the way back to JSON.
 * Apart from one locale object, created on first use, no state is kept between calls.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/ConfigurationCoding.h"

#include <locale.h>

#include <boost/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "Platform/Foundation/PropertyListJSON.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"

namespace configuration_coding {

namespace {

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string typeMismatchDescription(std::string_view expected, const PropertyList& found) {
    return "Expected to decode " + std::string(expected) + " but found " +
           std::string(describeType(found)) + " instead.";
}

// Created once and kept for the life of the process. With it the decimal point is '.' whatever
// locale the user has set; under a comma locale plain strtod would stop at the point of "1.5".
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

}  // namespace

// from_chars takes a leading '-' but no '+', so one sign is stripped, the rest is checked and only
// '-' is put back. "+42" gives 42; "+-5" fails because the second sign is not a digit.
std::optional<std::int64_t> integerFromText(std::string_view text) {
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (digits.empty())
        return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    // Read with the sign so that the most negative value fits.
    std::string signedDigits = negative ? "-" : "";
    signedDigits += digits;
    std::int64_t value = 0;
    const auto [end, error] =
        std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    // Out of range lands here: "9223372036854775808" is all digits but one more than the type
    // holds, so it gives nullopt.
    if (error != std::errc() || end != signedDigits.data() + signedDigits.size())
        return std::nullopt;
    return value;
}

std::optional<double> doubleFromText(std::string_view text) {
    // strtod skips leading white space by itself, so " 5" has to be refused before the call.
    if (text.empty() || isCSpace(text.front()))
        return std::nullopt;
    // strtod needs a terminated text; an embedded NUL ends the number early and so fails below.
    const std::string terminated(text);
    char* end = nullptr;
    const double value = strtod_l(terminated.c_str(), &end, cLocale());
    // The whole text must be consumed: "5 " and "5px" stop early and fail, and a text with no
    // number leaves `end` at the start. The other C forms pass, so "1e3" is 1000 and "0x10" is 16.
    if (end != terminated.c_str() + terminated.size())
        return std::nullopt;
    return value;
}

// The match is exact: "True", "yes", "1" and the number 1 all give nullopt.
std::optional<bool> lenientBool(const PropertyList& value) {
    if (const bool* flag = value.boolValue())
        return *flag;
    if (const std::string* text = value.stringValue()) {
        if (*text == "true")
            return true;
        if (*text == "false")
            return false;
    }
    return std::nullopt;
}

std::optional<std::int64_t> lenientInteger(const PropertyList& value) {
    if (const std::int64_t* integer = value.integerValue())
        return *integer;
    if (const double* real = value.realValue()) {
        // 2^63 is exact as a double; every whole double below it converts.
        constexpr double limit = 9223372036854775808.0;
        // Whole numbers only: 5.0 gives 5 and 5.5 gives nullopt. NaN fails the first comparison
        // and the infinities fail the range, so the cast never sees a value outside 64 bits. The
        // upper bound is exclusive because 2^63 itself does not fit, while -2^63 does.
        if (std::trunc(*real) == *real && *real >= -limit && *real < limit)
            return static_cast<std::int64_t>(*real);
        return std::nullopt;
    }
    // Text follows the stricter integer rule, so the number 5.0 is accepted but the text "5.0" is
    // not.
    if (const std::string* text = value.stringValue())
        return integerFromText(*text);
    return std::nullopt;
}

std::optional<double> lenientDouble(const PropertyList& value) {
    if (const double* real = value.realValue())
        return *real;
    // JSON writes whole numbers without a point, so a key of type double must accept integers too.
    // Beyond 2^53 the conversion may round.
    if (const std::int64_t* integer = value.integerValue())
        return static_cast<double>(*integer);
    if (const std::string* text = value.stringValue())
        return doubleFromText(*text);
    return std::nullopt;
}

std::optional<std::string> lenientText(const PropertyList& value) {
    if (const std::string* text = value.stringValue())
        return *text;
    return std::nullopt;
}

std::optional<URL> lenientURL(const PropertyList& value) {
    if (const std::string* text = value.stringValue())
        return URL::make(*text);
    return std::nullopt;
}

std::optional<VKTDiagnosticLevel> lenientLevel(const PropertyList& value) {
    if (const std::string* text = value.stringValue())
        return VKTDiagnosticLevelDecode(*text);
    return std::nullopt;
}

PropertyList parseJSON(std::string_view text) {
    // Real configurations are a few levels deep; the bound keeps hostile files from recursing far.
    boost::json::parse_options options;
    options.max_depth = 64;
    boost::json::stream_parser parser({}, options);
    boost::system::error_code error;
    const std::size_t consumed = parser.write_some(text.data(), text.size(), error);
    // finish reports a text that ends too soon, such as "[1,", which write_some alone accepts as a
    // first piece. The error check below covers both calls.
    if (!error)
        parser.finish(error);
    if (error) {
        // Where the parser stopped, as an editor counts: lines and columns from 1.
        const std::string_view read = text.substr(0, std::min(consumed, text.size()));
        const auto line = std::count(read.begin(), read.end(), '\n') + 1;
        const auto lineStart = read.rfind('\n');
        const auto column =
            read.size() - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
        throw DecodingError(DecodingError::Kind::dataCorrupted, {},
                            "The given data was not valid JSON: " + error.message() + " at line " +
                                std::to_string(line) + ", column " + std::to_string(column) + ".");
    }
    return propertyListFromJSON(parser.release());
}

Result<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return makeError<CocoaError>(CocoaError::fileReadNoSuchFile,
                                     "The file \u201c" + path.filename().string() +
                                         "\u201d couldn\u2019t be opened because there is no "
                                         "such file.");
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::string_view describeType(const PropertyList& value) {
    switch (value.type()) {
        case PropertyList::Type::null:
            return "null";
        case PropertyList::Type::boolean:
            return "a boolean";
        // JSON has a single number type, so the message does not tell integers from reals.
        case PropertyList::Type::integer:
        case PropertyList::Type::real:
            return "a number";
        case PropertyList::Type::string:
            return "a string";
        case PropertyList::Type::data:
            return "data";
        case PropertyList::Type::date:
            return "a date";
        case PropertyList::Type::array:
            return "an array";
        case PropertyList::Type::dictionary:
            return "an object";
    }
    return "a value";
}

// Keeps a pointer into `value`, not a copy, so `value` must outlive the container and those nested
// from it. The error uses codingPath_ because the parameter has already been moved from.
DecodingContainer::DecodingContainer(const PropertyList& value, std::vector<std::string> codingPath)
    : dictionary_(value.dictionaryValue()), codingPath_(std::move(codingPath)) {
    if (!dictionary_)
        throw DecodingError(DecodingError::Kind::typeMismatch, codingPath_,
                            typeMismatchDescription("an object", value));
}

// Sections and enumerations ask through this, so null leaves their defaults in place. Scalars look
// the key up directly: a null there reaches the lenient conversion and fails.
const PropertyList* DecodingContainer::valueIfPresent(std::string_view key) const {
    const PropertyList* value = dictionary_->find(key);
    return value && !value->isNull() ? value : nullptr;
}

// Extends a copy, so the container's own path stays right for the next key.
std::vector<std::string> DecodingContainer::codingPath(std::string_view key) const {
    auto path = codingPath_;
    path.emplace_back(key);
    return path;
}

// `expected` travels as a separate argument: the debug description stays the fixed text and
// localizedDescription appends what the key takes.
void DecodingContainer::failCannotDecode(std::string_view key, std::string_view expected) const {
    throw DecodingError(DecodingError::Kind::dataCorrupted, codingPath(key),
                        cannotDecodeDescription, std::string(expected));
}

void DecodingContainer::failTypeMismatch(std::string_view key, std::string_view expected,
                                         const PropertyList& found) const {
    throw DecodingError(DecodingError::Kind::typeMismatch, codingPath(key),
                        typeMismatchDescription(expected, found));
}

// For a text that names no enumeration case, for example "Cannot initialize VKAPINMode from
// invalid String value pin".
void DecodingContainer::failInvalidRawValue(std::string_view key, std::string_view typeName,
                                            std::string_view text) const {
    throw DecodingError(DecodingError::Kind::dataCorrupted, codingPath(key),
                        "Cannot initialize " + std::string(typeName) +
                            " from invalid String value " + std::string(text));
}

PropertyList encodeDouble(double value) {
    constexpr double exactIntegers = 9007199254740992.0;  // 2^53
    // 300.0 is written as 300 and 0.5 stays a real. The bound keeps the cast in range and exact;
    // larger values, infinities and NaN stay reals. lenientDouble accepts integers, so the value
    // reads back as a double.
    if (std::trunc(value) == value && std::fabs(value) <= exactIntegers)
        return PropertyList(static_cast<std::int64_t>(value));
    return PropertyList(value);
}

}  // namespace configuration_coding
