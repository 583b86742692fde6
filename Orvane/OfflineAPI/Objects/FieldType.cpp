#include "Orvane/OfflineAPI/Objects/FieldType.h"

#include <array>

namespace orvane::objects {
namespace {

constexpr std::array<std::pair<FieldType, std::string_view>, 14> kFieldTypeDescriptors{{
    {FieldType::Date, "Date"},
    {FieldType::DateTime, "DateTime"},
    {FieldType::AltDateTime, "Date Time"},
    {FieldType::TimeOfDay, "TimeOfDay"},
    {FieldType::Decimal, "Decimal"},
    {FieldType::Double, "Double"},
    {FieldType::Integer, "Integer"},
    {FieldType::TrueFalse, "TrueFalse"},
    {FieldType::AltTrueFalse, "True-False"},
    {FieldType::Text, "Text"},
    {FieldType::Identifier, "Identifier"},
    {FieldType::PageList, "PageList"},
    {FieldType::AltPageList, "Page List"},
    {FieldType::Page, "Page"},
}};

template <class T>
int orderSign(const T& a, const T& b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

// Texts by their UTF-16 code units, as the server's platform orders them.
int compareUtf16Texts(const std::string& a, const std::string& b) {
    // Code-point order of UTF-8 equals UTF-16 unit order except across the surrogate range;
    // store texts beyond the basic plane are rare enough to take the exact road only then.
    const auto unitsOf = [](const std::string& text) {
        std::u16string units;
        for (std::size_t i = 0; i < text.size();) {
            auto c = static_cast<unsigned char>(text[i]);
            char32_t cp = c;
            std::size_t n = 1;
            if (c >= 0xF0) {
                cp = c & 0x07;
                n = 4;
            } else if (c >= 0xE0) {
                cp = c & 0x0F;
                n = 3;
            } else if (c >= 0xC0) {
                cp = c & 0x1F;
                n = 2;
            }
            for (std::size_t k = 1; k < n && i + k < text.size(); ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            i += n;
            if (cp >= 0x10000) {
                cp -= 0x10000;
                units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
                units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
            } else {
                units.push_back(static_cast<char16_t>(cp));
            }
        }
        return units;
    };
    const bool plain = [&] {
        for (const std::string* text : {&a, &b}) {
            for (char c : *text) {
                if (static_cast<unsigned char>(c) >= 0xEE)
                    return false;
            }
        }
        return true;
    }();
    if (plain)
        return orderSign(a, b);
    return orderSign(unitsOf(a), unitsOf(b));
}

}  // namespace

std::string_view descriptor(FieldType type) {
    for (const auto& [candidate, text] : kFieldTypeDescriptors) {
        if (candidate == type)
            return text;
    }
    return "Text";
}

std::optional<FieldType> fieldTypeFrom(std::string_view text) {
    for (const auto& [type, candidate] : kFieldTypeDescriptors) {
        if (candidate == text)
            return type;
    }
    return std::nullopt;
}

int Comparable::compareTo(const Comparable& other) const {
    if (isNull() || other.isNull())
        return isNull() == other.isNull() ? 0 : isNull() ? -1 : 1;
    if (value_.index() != other.value_.index())
        return orderSign(value_.index(), other.value_.index());
    return std::visit(
        [&](const auto& a) -> int {
            using T = std::decay_t<decltype(a)>;
            const T& b = std::get<T>(other.value_);
            if constexpr (std::is_same_v<T, std::monostate>) {
                return 0;
            } else if constexpr (std::is_same_v<T, YDate>) {
                return orderSign(a.localDate(), b.localDate());
            } else if constexpr (std::is_same_v<T, YDateTime>) {
                if (a.epochSeconds() != b.epochSeconds())
                    return orderSign(a.epochSeconds(), b.epochSeconds());
                return orderSign(a.nanosecond(), b.nanosecond());
            } else if constexpr (std::is_same_v<T, YDecimal>) {
                return a.compareTo(b);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return compareUtf16Texts(a, b);
            } else {
                return orderSign(a, b);
            }
        },
        value_);
}

}  // namespace orvane::objects
