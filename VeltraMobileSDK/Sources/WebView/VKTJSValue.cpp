#include "VeltraMobileSDK/Sources/WebView/VKTJSValue.h"

#include <date/date.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <variant>

#include "Platform/Foundation/JSONString.h"
#include "Platform/Foundation/PropertyList.h"

struct VKTJSValue::Storage {
    struct Boolean {
        bool value;
        bool fromPage;
    };
    std::variant<Null, Boolean, VKTJSNumber, std::string, Date, Array, Dictionary> held;
};

template <class T>
std::shared_ptr<const VKTJSValue::Storage> VKTJSValue::store(T value) {
    return std::make_shared<const Storage>(Storage{std::move(value)});
}

namespace {

std::string isoDateText(VKTJSValue::Date date) {
    const auto milliseconds = date::floor<std::chrono::milliseconds>(date);
    return date::format("%FT%TZ", milliseconds);
}

// A single-quoted JavaScript string literal that evaluates to exactly `text`.
std::string singleQuoted(std::string_view text) {
    std::string out = "'";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\'':
                out += "\\'";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                if (text.substr(i, 3) == "\xE2\x80\xA8") {
                    out += "\\u2028";
                    i += 2;
                } else if (text.substr(i, 3) == "\xE2\x80\xA9") {
                    out += "\\u2029";
                    i += 2;
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('\'');
    return out;
}

VKTJSValue::Date secondsSince1970(long double seconds) {
    using Duration = VKTJSValue::Date::duration;
    const long double perSecond = static_cast<long double>(Duration::period::den) /
                                  static_cast<long double>(Duration::period::num);
    const long double ticks = seconds * perSecond;
    if (std::isnan(ticks))
        return VKTJSValue::Date{};
    if (ticks >= static_cast<long double>(Duration::max().count()))
        return VKTJSValue::Date::max();
    if (ticks <= static_cast<long double>(Duration::min().count()))
        return VKTJSValue::Date::min();
    return VKTJSValue::Date{Duration{static_cast<Duration::rep>(ticks)}};
}

}  // namespace

VKTJSValue::VKTJSValue(Null) : storage_(store(Null{})) {}
VKTJSValue::VKTJSValue(bool value) : storage_(store(Storage::Boolean{value, false})) {}
VKTJSValue::VKTJSValue(VKTJSNumber number) : storage_(store(number)) {}
VKTJSValue::VKTJSValue(std::string text) : storage_(store(std::move(text))) {}
VKTJSValue::VKTJSValue(Date date) : storage_(store(date)) {}
VKTJSValue::VKTJSValue(Array array) : storage_(store(std::move(array))) {}
VKTJSValue::VKTJSValue(Dictionary dictionary) : storage_(store(std::move(dictionary))) {}

const VKTJSValue& VKTJSValue::undefined() {
    static const VKTJSValue value;
    return value;
}

const VKTJSValue& VKTJSValue::null() {
    static const VKTJSValue value(Null{});
    return value;
}

VKTJSValue VKTJSValue::fromPage(const PropertyList& value) {
    switch (value.type()) {
        case PropertyList::Type::null:
        case PropertyList::Type::data:
            return VKTJSValue(Null{});
        case PropertyList::Type::boolean:
            return VKTJSValue(store(Storage::Boolean{*value.boolValue(), true}));
        case PropertyList::Type::integer:
            return VKTJSValue(*value.integerValue());
        case PropertyList::Type::real:
            return VKTJSValue(*value.realValue());
        case PropertyList::Type::string:
            return VKTJSValue(*value.stringValue());
        case PropertyList::Type::date:
            return VKTJSValue(*value.dateValue());
        case PropertyList::Type::array: {
            Array array;
            array.reserve(value.arrayValue()->size());
            for (const auto& element : *value.arrayValue())
                array.push_back(fromPage(element));
            return VKTJSValue(std::move(array));
        }
        case PropertyList::Type::dictionary: {
            Dictionary dictionary;
            for (const auto& entry : *value.dictionaryValue())
                dictionary.insert_or_assign(entry.key, fromPage(entry.value));
            return VKTJSValue(std::move(dictionary));
        }
    }
    return VKTJSValue(Null{});
}

VKTJSValue::Kind VKTJSValue::kind() const {
    if (!storage_)
        return Kind::undefined;
    return static_cast<Kind>(storage_->held.index() + 1);
}

bool VKTJSValue::isBoolean() const {
    switch (kind()) {
        case Kind::boolean:
            return true;
        case Kind::number:
            return std::get<VKTJSNumber>(storage_->held).isZeroOrOne();
        default:
            return false;
    }
}

std::string VKTJSValue::stringValue() const {
    switch (kind()) {
        case Kind::undefined:
            return "undefined";
        case Kind::null:
            return "null";
        case Kind::boolean: {
            const auto& boolean = std::get<Storage::Boolean>(storage_->held);
            if (boolean.fromPage)
                return boolean.value ? "1" : "0";
            return boolean.value ? "true" : "false";
        }
        case Kind::number:
            return std::get<VKTJSNumber>(storage_->held).description();
        case Kind::string:
            return std::get<std::string>(storage_->held);
        case Kind::date:
            return VKTJSDateText(std::get<Date>(storage_->held));
        case Kind::array:
        case Kind::dictionary:
            return jsonText();
    }
    return {};
}

std::optional<std::string> VKTJSValue::stringValueIfPresent() const {
    if (!isString())
        return std::nullopt;
    return std::get<std::string>(storage_->held);
}

VKTJSNumber VKTJSValue::numberValue() const {
    if (auto number = numberValueIfPresent())
        return *number;
    if (isString()) {
        if (auto parsed = VKTParseLocalizedNumber(std::get<std::string>(storage_->held)))
            return *parsed;
    }
    return VKTJSNumber(0);
}

std::optional<VKTJSNumber> VKTJSValue::numberValueIfPresent() const {
    switch (kind()) {
        case Kind::boolean:
            return VKTJSNumber(std::get<Storage::Boolean>(storage_->held).value);
        case Kind::number:
            return std::get<VKTJSNumber>(storage_->held);
        default:
            return std::nullopt;
    }
}

bool VKTJSValue::boolValue() const {
    if (auto boolean = boolValueIfPresent())
        return *boolean;
    return !isUndefined() && !isNull();
}

std::optional<bool> VKTJSValue::boolValueIfPresent() const {
    switch (kind()) {
        case Kind::boolean:
            return std::get<Storage::Boolean>(storage_->held).value;
        case Kind::number: {
            const auto& number = std::get<VKTJSNumber>(storage_->held);
            if (!number.isZeroOrOne())
                return std::nullopt;
            return number.exactValue() == 1;
        }
        default:
            return std::nullopt;
    }
}

VKTJSValue::Date VKTJSValue::dateValue() const {
    if (isDate())
        return std::get<Date>(storage_->held);
    return secondsSince1970(numberValue().exactValue());
}

std::optional<VKTJSValue::Date> VKTJSValue::dateValueIfPresent() const {
    if (!isDate())
        return std::nullopt;
    return std::get<Date>(storage_->held);
}

const VKTJSValue::Array& VKTJSValue::arrayValue() const {
    static const Array empty;
    return isArray() ? std::get<Array>(storage_->held) : empty;
}

std::optional<VKTJSValue::Array> VKTJSValue::arrayValueIfPresent() const {
    if (!isArray())
        return std::nullopt;
    return std::get<Array>(storage_->held);
}

const VKTJSValue::Dictionary& VKTJSValue::dictionaryValue() const {
    static const Dictionary empty;
    return isDictionary() ? std::get<Dictionary>(storage_->held) : empty;
}

std::optional<VKTJSValue::Dictionary> VKTJSValue::dictionaryValueIfPresent() const {
    if (!isDictionary())
        return std::nullopt;
    return std::get<Dictionary>(storage_->held);
}

std::string VKTJSValue::description() const {
    switch (kind()) {
        case Kind::undefined:
            return "undefined";
        case Kind::null:
            return "null";
        case Kind::boolean:
        case Kind::number:
            if (auto boolean = boolValueIfPresent())
                return *boolean ? "true" : "false";
            return numberValue().javaScriptLiteral();
        case Kind::string:
            return singleQuoted(std::get<std::string>(storage_->held));
        case Kind::date:
            return "'" + VKTJSDateText(std::get<Date>(storage_->held)) + "'";
        case Kind::array:
        case Kind::dictionary:
            return jsonText();
    }
    return {};
}

std::string VKTJSValue::debugDescription() const {
    return "VKTJSValue(" + description() + ")";
}

std::string VKTJSValue::jsonText() const {
    std::string out;
    writeJSON(out);
    return out;
}

void VKTJSValue::writeJSON(std::string& out) const {
    switch (kind()) {
        case Kind::undefined:
        case Kind::null:
            out += "null";
            return;
        case Kind::boolean:
            out += std::get<Storage::Boolean>(storage_->held).value ? "true" : "false";
            return;
        case Kind::number: {
            const auto& number = std::get<VKTJSNumber>(storage_->held);
            out += number.isFinite() ? number.description() : "null";
            return;
        }
        case Kind::string:
            appendJSONString(out, std::get<std::string>(storage_->held),
                             JSONStringEscaping::scriptSafe);
            return;
        case Kind::date:
            appendJSONString(out, isoDateText(std::get<Date>(storage_->held)),
                             JSONStringEscaping::scriptSafe);
            return;
        case Kind::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& element : std::get<Array>(storage_->held)) {
                if (!first)
                    out.push_back(',');
                first = false;
                element.writeJSON(out);
            }
            out.push_back(']');
            return;
        }
        case Kind::dictionary: {
            out.push_back('{');
            bool first = true;
            for (const auto& [key, element] : std::get<Dictionary>(storage_->held)) {
                if (!first)
                    out.push_back(',');
                first = false;
                appendJSONString(out, key, JSONStringEscaping::scriptSafe);
                out.push_back(':');
                element.writeJSON(out);
            }
            out.push_back('}');
            return;
        }
    }
}

bool VKTJSValue::operator==(const VKTJSValue& other) const {
    if (storage_ == other.storage_)
        return true;
    const Kind mine = kind();
    const Kind theirs = other.kind();
    if (isNumber() && other.isNumber())
        return *numberValueIfPresent() == *other.numberValueIfPresent();
    if (mine != theirs)
        return false;
    switch (mine) {
        case Kind::undefined:
        case Kind::null:
            return true;
        case Kind::string:
            return std::get<std::string>(storage_->held) ==
                   std::get<std::string>(other.storage_->held);
        case Kind::date:
            return std::get<Date>(storage_->held) == std::get<Date>(other.storage_->held);
        case Kind::array:
            return std::get<Array>(storage_->held) == std::get<Array>(other.storage_->held);
        case Kind::dictionary:
            return std::get<Dictionary>(storage_->held) ==
                   std::get<Dictionary>(other.storage_->held);
        case Kind::boolean:
        case Kind::number:
            break;
    }
    return false;
}

std::size_t VKTJSValue::hash() const {
    // A marker for "held or not", then the held value's own hash.
    const std::size_t held = storage_ ? 1 : 0;
    std::size_t h = 0;
    switch (kind()) {
        case Kind::undefined:
            return 0;
        case Kind::null:
            h = 0x6e756c6c;
            break;
        case Kind::boolean:
        case Kind::number:
            h = numberValueIfPresent()->hash();
            break;
        case Kind::string:
            h = std::hash<std::string>()(std::get<std::string>(storage_->held));
            break;
        case Kind::date:
            h = std::hash<Date::rep>()(std::get<Date>(storage_->held).time_since_epoch().count());
            break;
        case Kind::array:
            h = std::get<Array>(storage_->held).size();
            break;
        case Kind::dictionary:
            h = std::get<Dictionary>(storage_->held).size() * 31 + 7;
            break;
    }
    return h * 2 + held;
}

std::optional<VKTJSNumber> VKTParseLocalizedNumber(std::string_view text,
                                                   const std::string& localeIdentifier) {
    if (text.empty())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = localeIdentifier.empty()
                                   ? icu::Locale::getDefault()
                                   : icu::Locale::createFromName(localeIdentifier.c_str());
    std::unique_ptr<icu::NumberFormat> formatter(
        icu::NumberFormat::createInstance(locale, UNUM_DECIMAL, status));
    if (U_FAILURE(status) || !formatter)
        return std::nullopt;
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::Formattable result;
    icu::ParsePosition position(0);
    formatter->parse(unicode, result, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != unicode.length())
        return std::nullopt;
    status = U_ZERO_ERROR;
    switch (result.getType()) {
        case icu::Formattable::kLong:
        case icu::Formattable::kInt64: {
            const std::int64_t whole = result.getInt64(status);
            if (U_SUCCESS(status))
                return VKTJSNumber(whole);
            return std::nullopt;
        }
        case icu::Formattable::kDouble:
            return VKTJSNumber(result.getDouble());
        default:
            return std::nullopt;
    }
}

std::string VKTJSDateText(VKTJSValue::Date date) {
    const auto seconds = date::floor<std::chrono::seconds>(date);
    return date::format("%Y-%m-%d %H:%M:%S +0000", seconds);
}
