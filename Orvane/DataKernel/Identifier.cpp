#include "Orvane/DataKernel/Identifier.h"

#include "Orvane/DataKernel/EnumNames.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include "Orvane/DataKernel/UnifiedHashCode.h"
#include "Orvane/Model/SerializationException.h"

namespace orvane::kernel {

namespace {
constexpr std::int32_t kMaxQualifiedNameLength = 200;

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::UnicodeString fromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// The first code point in title case; the mapping may be longer than one character.
icu::UnicodeString titleCaseFirst(const icu::UnicodeString& text) {
    UChar32 first = text.char32At(0);
    if (!u_islower(first)) {
        return text;
    }
    UChar buffer[8];
    int32_t length = 0;
    U16_APPEND_UNSAFE(buffer, length, first);
    UChar titled[32];
    UErrorCode status = U_ZERO_ERROR;
    int32_t titledLength = u_strToTitle(titled, 32, buffer, length, nullptr, "", &status);
    if (U_FAILURE(status)) {
        return text;
    }
    icu::UnicodeString out(titled, titledLength);
    out.append(text, U16_LENGTH(first), text.length() - U16_LENGTH(first));
    return out;
}
}  // namespace

bool isBlank(std::string_view text) {
    icu::UnicodeString u = fromUtf8(text);
    for (int32_t i = 0; i < u.length();) {
        UChar32 c = u.char32At(i);
        if (!u_isWhitespace(c) && !u_isUWhiteSpace(c)) {
            return false;
        }
        i += U16_LENGTH(c);
    }
    return true;
}

std::int32_t utf16Length(std::string_view text) {
    return fromUtf8(text).length();
}

std::string generate(Identifier::Format format, std::string_view ns, std::string_view name) {
    if (format == Identifier::Format::DOUBLE_UNDERSCORE) {
        std::string out(ns);
        out.append("__").append(name);
        return out;
    }
    icu::UnicodeString lowerNamespace = fromUtf8(ns);
    lowerNamespace.toLower(icu::Locale::getRoot());
    icu::UnicodeString lowerName = fromUtf8(name);
    lowerName.toLower(icu::Locale::getRoot());
    if (!lowerName.isEmpty()) {
        lowerName = titleCaseFirst(lowerName);
    }
    return toUtf8(lowerNamespace) + toUtf8(lowerName);
}

namespace {
void checkName(std::string_view ns, std::string_view name) {
    if (isBlank(name)) {
        throw IllegalArgumentException(
            "Namespace " + std::string(ns) +
            " contains a name of a class, property, or rule that is blank");
    }
}
void checkLength(const std::string& q) {
    std::int32_t length = utf16Length(q);
    if (length > kMaxQualifiedNameLength) {
        throw IllegalArgumentException(
            "Qualified name (" + q + ") is " + std::to_string(length) +
            " characters long and needs to be no more than 200 characters long");
    }
}
}  // namespace

std::string qualifiedName(Identifier::Format format, std::string_view ns, std::string_view name) {
    checkName(ns, name);
    std::string q = generate(format, ns, name);
    checkLength(q);
    return q;
}

Identifier::Identifier(std::string ns, std::string name, Format format)
    : namespace_(std::move(ns)), name_(std::move(name)), format_(format) {
    qualifiedName_ = kernel::qualifiedName(format_, namespace_, name_);
}

Identifier Identifier::withQualifiedName(std::string ns, std::string name, Format format,
                                         std::string qualifiedName) {
    if (isBlank(qualifiedName)) {
        throw IllegalArgumentException(
            "Namespace " + ns + " contains a name of a class, property, or rule that is blank");
    }
    checkLength(qualifiedName);
    return Identifier(Unchecked{}, std::move(ns), std::move(name), format,
                      std::move(qualifiedName));
}

std::int32_t Identifier::hashCode() const {
    return static_cast<std::int32_t>(31u * static_cast<std::uint32_t>(unifiedHashCode(namespace_)) +
                                     static_cast<std::uint32_t>(unifiedHashCode(name_)));
}

namespace {
constexpr std::string_view kFormatNames[] = {"CAMEL_CASE", "DOUBLE_UNDERSCORE"};
}  // namespace

std::string_view toString(Identifier::Format format) {
    return enumName(format, kFormatNames);
}

Identifier::Format identifierFormatFromName(std::string_view name) {
    return enumFromName<Identifier::Format>(
        name, kFormatNames, "com.veltra.data.kernel.typesystem.records.classes.Identifier.Format");
}

}  // namespace orvane::kernel
