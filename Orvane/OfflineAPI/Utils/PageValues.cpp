/*
 * Reads loosely typed page elements as typed values and makes normalised copies of pages. Dates,
 * date-times and times take two steps: a serial function rewrites compact text into ISO form, then
 * a typed reader parses that and turns a failure into nothing. getComparable picks a reader by
 * field type, while copy uses the serial step alone, so its dates stay text. Exceptions are thrown
 * here only for page types in getComparable, mixed lists in getPageList and non-objects in
 * decodePage.
 */
#include "Orvane/OfflineAPI/Utils/PageValues.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "Orvane/Model/SerializationException.h"
#include "Orvane/OfflineAPI/Utils/DateTimeText.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/NumberText.h"

namespace orvane::offline {
namespace {

const std::string* textElement(Element element) {
    return element ? element->string() : nullptr;
}

// Empty text counts as absent for the decimal and serial readers, whereas getStringOrNull returns
// it as an empty string.
const std::string* nonEmptyTextElement(Element element) {
    const std::string* value = textElement(element);
    return value && !value->empty() ? value : nullptr;
}

// HH:mm, HH:mm:ss or HH:mm:ss.fraction.
std::optional<objects::TimeOfDay> parseIsoTimeOfDay(std::string_view iso) {
    // Gives nothing when the two characters run past the end, so a position can be tried before
    // the full length is known.
    auto two = [&](std::size_t at) -> std::optional<int> {
        if (at + 2 > iso.size() || iso[at] < '0' || iso[at] > '9' || iso[at + 1] < '0' ||
            iso[at + 1] > '9')
            return std::nullopt;
        return (iso[at] - '0') * 10 + (iso[at + 1] - '0');
    };
    auto hours = two(0);
    // The size test must come before iso[2] is read; it also refuses anything shorter than HH:mm.
    auto minutes = iso.size() >= 5 && iso[2] == ':' ? two(3) : std::nullopt;
    if (!hours || !minutes || *hours > 23 || *minutes > 59)
        return std::nullopt;
    std::chrono::nanoseconds value = std::chrono::hours(*hours) + std::chrono::minutes(*minutes);
    if (iso.size() == 5)
        return objects::TimeOfDay{value};
    // The text is longer than five characters here, so iso[5] exists. A second of 60 is refused
    // below, as is an hour of 24 above.
    auto seconds = iso[5] == ':' ? two(6) : std::nullopt;
    if (!seconds || *seconds > 59)
        return std::nullopt;
    value += std::chrono::seconds(*seconds);
    if (iso.size() == 8)
        return objects::TimeOfDay{value};
    // One to nine fraction digits fit, which makes a total length of 10 to 18. The upper limit
    // also keeps the fraction below one second in nanoseconds.
    if (iso[8] != '.' || iso.size() == 9 || iso.size() > 18)
        return std::nullopt;
    std::int64_t fraction = 0;
    std::size_t digits = 0;
    for (char c : iso.substr(9)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        fraction = fraction * 10 + (c - '0');
        ++digits;
    }
    // Pads the fraction to nine digits, which makes it nanoseconds: ".5" is read as 5 with one
    // digit and grows to 500000000.
    for (; digits < 9; ++digits)
        fraction *= 10;
    return objects::TimeOfDay{value + std::chrono::nanoseconds(fraction)};
}

}  // namespace

std::optional<std::string> getStringOrNull(Element element) {
    if (const std::string* value = textElement(element))
        return *value;
    return std::nullopt;
}

std::optional<std::int32_t> getIntOrNull(Element element) {
    if (!element)
        return std::nullopt;
    if (const std::int32_t* value = element->integer())
        return *value;
    const std::string* value = element->string();
    if (!value || value->empty())
        return std::nullopt;
    // Text that is not a 32-bit decimal integer gives nothing, like a missing element.
    return parseDecimalInt32(*value);
}

std::optional<double> getDoubleOrNull(Element element) {
    if (!element)
        return std::nullopt;
    if (const double* value = element->doubleValue())
        return *value;
    const std::string* value = element->string();
    if (!value)
        return std::nullopt;
    // Decimal textElement with optional sign, fraction and exponent, also "NaN" and "Infinity".
    std::string_view number = *value;
    // Blanks and control characters are trimmed at both ends; the cast keeps bytes of 0x80 and
    // above from counting as negative and being trimmed too.
    while (!number.empty() && static_cast<unsigned char>(number.front()) <= ' ')
        number.remove_prefix(1);
    while (!number.empty() && static_cast<unsigned char>(number.back()) <= ' ')
        number.remove_suffix(1);
    if (number.empty())
        return std::nullopt;
    std::string_view body = number;
    bool negative = false;
    // The sign is taken off by hand because from_chars does not accept a leading plus. It is
    // applied again at the end, so "-1.5d" is parsed as 1.5 and returned as -1.5.
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body == "NaN")
        return std::nan("");
    if (body == "Infinity")
        return negative ? -HUGE_VAL : HUGE_VAL;
    // from_chars would also take a second sign, "inf" and "nan".
    if (body.empty() || body.front() == '+' || body.front() == '-' || isASCIIAlpha(body.front()))
        return std::nullopt;
    double parsed = 0;
    auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), parsed);
    if (error != std::errc() && error != std::errc::result_out_of_range)
        return std::nullopt;
    // At most one character may be left over, and only a type letter: "2f" is accepted, "2ff" and
    // "2x" are not.
    if (end != body.data() + body.size()) {
        // A trailing type letter is accepted (1.5d, 2f), as the server's number reader does.
        if (end + 1 != body.data() + body.size() ||
            std::string_view("dDfF").find(*end) == std::string_view::npos)
            return std::nullopt;
    }
    return negative ? -parsed : parsed;
}

std::optional<bool> getBooleanOrNull(Element element) {
    if (!element)
        return std::nullopt;
    if (const bool* value = element->boolean())
        return *value;
    if (const std::string* value = element->string()) {
        if (*value == "true")
            return true;
        if (*value == "false")
            return false;
    }
    return std::nullopt;
}

// YDecimal reports malformed text by throwing; the catch turns that into nothing, as the other
// readers answer.
std::optional<YDecimal> getDecimalOrNull(Element element) {
    const std::string* value = nonEmptyTextElement(element);
    if (!value)
        return std::nullopt;
    try {
        return YDecimal(*value);
    } catch (const NumberFormatException&) {
        return std::nullopt;
    }
}

// Text that is not eight digits comes back unchanged, so a result does not mean that the text is a
// date; getDateOrNull finds that out by parsing.
std::optional<std::string> getSerialDate(Element element) {
    const std::string* value = nonEmptyTextElement(element);
    return value ? std::optional(parseDateString(*value)) : std::nullopt;
}

std::optional<std::string> getSerialDateTime(Element element) {
    const std::string* value = nonEmptyTextElement(element);
    return value ? std::optional(parseDateTimeString(*value)) : std::nullopt;
}

std::optional<std::string> getSerialTime(Element element) {
    const std::string* value = nonEmptyTextElement(element);
    return value ? std::optional(parseTimeString(*value)) : std::nullopt;
}

std::optional<YDate> getDateOrNull(Element element) {
    auto serial = getSerialDate(element);
    if (!serial)
        return std::nullopt;
    try {
        return YDateFormatter::ISO_8601().parse(*serial);
    } catch (const IllegalArgumentException&) {
        return std::nullopt;
    }
}

// Reads the ISO form made by getSerialDateTime, so compact and already extended texts go through
// the same parser.
std::optional<YDateTime> getDateTimeOrNull(Element element) {
    auto serial = getSerialDateTime(element);
    if (!serial)
        return std::nullopt;
    try {
        return YDateTimeFormatter::ISO_8601().parse(*serial);
    } catch (const IllegalArgumentException&) {
        return std::nullopt;
    }
}

std::optional<objects::TimeOfDay> getTimeOrNull(Element element) {
    auto serial = getSerialTime(element);
    return serial ? parseIsoTimeOfDay(*serial) : std::nullopt;
}

// Answers a null reference both for an absent element and for one of another kind; callers cannot
// tell the two apart.
ListRef getListOrNull(Element element) {
    const ListRef* list = element ? element->list() : nullptr;
    return list ? *list : nullptr;
}

PageRef getPageOrNull(Element element) {
    const PageRef* page = element ? element->page() : nullptr;
    return page ? *page : nullptr;
}

objects::Comparable getComparable(Element element, objects::FieldType fieldType) {
    using objects::FieldType;
    // Wraps a found value, or gives an empty Comparable when the reader found nothing.
    auto orNull = [](auto value) -> objects::Comparable {
        if (value)
            return objects::Comparable(std::move(*value));
        return {};
    };
    switch (fieldType) {
        case FieldType::Date:
            return orNull(getDateOrNull(element));
        case FieldType::DateTime:
        case FieldType::AltDateTime:
            return orNull(getDateTimeOrNull(element));
        case FieldType::TimeOfDay:
            return orNull(getTimeOrNull(element));
        case FieldType::Decimal:
            return orNull(getDecimalOrNull(element));
        case FieldType::Double:
            return orNull(getDoubleOrNull(element));
        case FieldType::Integer:
            return orNull(getIntOrNull(element));
        case FieldType::TrueFalse:
        case FieldType::AltTrueFalse:
            return orNull(getBooleanOrNull(element));
        case FieldType::Text:
        case FieldType::Identifier:
            return orNull(getStringOrNull(element));
        // Page types have no comparable value and leave the switch for the throw, even when the
        // element is null. With no default label, a field type not listed here would end there
        // too.
        case FieldType::PageList:
        case FieldType::AltPageList:
        case FieldType::Page:
            break;
    }
    throw IllegalArgumentException("Unknown field type \"" +
                                   std::string(objects::descriptor(fieldType)) + "\"");
}

// The key sets filter this level only: nested pages are copied with empty sets, while the field
// types apply by key name at every depth.
PageRef copy(const SerializablePage& page, const KeySet& include, const KeySet& exclude,
             const FieldTypes& fieldTypes) {
    using objects::FieldType;
    SerializablePage::Map entries;
    for (const auto& [key, element] : page) {
        if (!include.empty() && !include.contains(key))
            continue;
        // Exclusion wins when a key is in both sets.
        if (exclude.contains(key))
            continue;
        auto type = fieldTypes.find(key);
        // A key without a known type is kept unchanged, so an empty type map makes a plain
        // filtered copy.
        if (type == fieldTypes.end()) {
            entries.append(key, element);
            continue;
        }
        std::optional<std::string> normalised;
        switch (type->second) {
            case FieldType::Date:
                normalised = getSerialDate(&element);
                break;
            case FieldType::DateTime:
            case FieldType::AltDateTime:
                normalised = getSerialDateTime(&element);
                break;
            case FieldType::TimeOfDay:
                normalised = getSerialTime(&element);
                break;
            case FieldType::PageList:
            case FieldType::AltPageList:
                if (const ListRef* list = element.list()) {
                    SerializableList::Items items;
                    for (const auto& item : **list) {
                        // Null items and items that are not pages are left out, so the copied list
                        // can be shorter than its source. A list left with no items still keeps
                        // its key.
                        if (item && item->page())
                            items.emplace_back(copy(**item->page(), {}, {}, fieldTypes));
                    }
                    entries.append(
                        key, ListRef(std::make_shared<const SerializableList>(std::move(items))));
                }
                // Continues the loop over the entries, past the append for normalised text below.
                // A value that is not a list has added nothing, so its key is dropped.
                continue;
            case FieldType::Page:
                if (const PageRef* nested = element.page())
                    entries.append(key, copy(**nested, {}, {}, fieldTypes));
                continue;
            default:
                entries.append(key, element);
                continue;
        }
        // A date "20240301" is stored as "2024-03-01"; an empty text or a non-text element has no
        // normalised form, and its key is dropped.
        if (normalised)
            entries.append(key, StringPrimitive(std::move(*normalised)));
    }
    return SerializablePage::make(std::move(entries));
}

std::vector<PageRef> getPageList(const SerializablePage& page, std::string_view key) {
    ListRef list = getListOrNull(page.get(key));
    if (!list)
        return {};
    std::vector<PageRef> pages;
    pages.reserve(list->size());
    for (const auto& item : *list) {
        if (item && item->page())
            pages.push_back(*item->page());
    }
    // A shorter result means that an item was null or not a page: three items with two pages fail
    // instead of losing one silently. An empty list passes.
    if (pages.size() != list->size())
        throw IllegalStateException("NZTIO referenced SerializableList is polymorphic");
    return pages;
}

PageRef decodePage(std::string_view json) {
    // A JSON null and any other non-object value are refused alike, with the kind found named in
    // the message.
    OptionalPageElement element = parsePageElement(json);
    if (!element || !element->page()) {
        throw JsonDecodingException(
            "Expected a JSON object for a page, but found " +
            (element ? std::string(SerializablePageElement::kindName(element->kind()))
                     : std::string("null")));
    }
    return *element->page();
}

}  // namespace orvane::offline
