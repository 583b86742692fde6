/*
 * Turns style attributes into a font. Size and weight are parsed from their texts, then the first
 * family name, the weight and the italic flag are spelled as a PostScript name and looked up. If
 * no such font exists, a regular weight gets a second try under another spelling before the system
 * font is used.
 */
#include "VeltraMobileSDK/Sources/Core/VKTFontStyle.h"

#include <optional>
#include <string>

#include "Platform/Foundation/NumberText.h"

namespace {

struct Weight {
    UIFontWeight value;
    const char* name;  // empty for regular
};

const std::string* text(const UserInfo& style, const char* key) {
    auto it = style.find(key);
    if (it == style.end())
        return nullptr;
    // The pointer form of any_cast gives null for another type, so a size stored as a number
    // counts as absent.
    return std::any_cast<std::string>(&it->second);
}

// The leading decimal number, as a float conversion of the text reads it; 0 when none.
double leadingNumber(std::string_view text) {
    // " +14.5px" loses the space and the sign and reads as 14.5.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto number = parseDoublePrefix(text);
    return number ? number->value : 0;
}

// Only the listed hundreds select a named weight; a missing text, "400", "450" and "bold" all give
// regular.
Weight weight(const std::string* text) {
    static const Weight regular{UIFontWeight::regular, ""};
    if (!text)
        return regular;
    std::string_view digits = *text;
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    const auto number = parseDecimal<int>(digits);
    if (!number)
        return regular;
    switch (*number) {
        case 100:
            return {UIFontWeight::thin, "Thin"};
        case 200:
            return {UIFontWeight::ultraLight, "UltraLight"};
        case 300:
            return {UIFontWeight::light, "Light"};
        case 500:
            return {UIFontWeight::medium, "Medium"};
        case 600:
            return {UIFontWeight::semibold, "Semibold"};
        case 700:
            return {UIFontWeight::bold, "Bold"};
        case 800:
            return {UIFontWeight::heavy, "Heavy"};
        case 900:
            return {UIFontWeight::black, "Black"};
        default:
            return regular;
    }
}

std::optional<std::string> family(const std::string* text) {
    if (!text)
        return std::nullopt;
    std::size_t start = 0;
    while (start <= text->size()) {
        // Empty entries are skipped: in ",Arial" the comma at 0 moves the start to 1, and "Arial"
        // is returned. Without a further comma the cap at the text's size makes the next start
        // size + 1, which ends the loop.
        const auto comma = std::min(text->find(',', start), text->size());
        if (comma > start)
            return text->substr(start, comma - start);
        start = comma + 1;
    }
    return std::nullopt;
}

// "Courier New" in bold italic becomes "CourierNewPS-BoldItalicMT"; "Arial" in regular italic
// becomes "Arial-ItalicMT".
std::string postScriptName(const std::string& family, const Weight& weight, bool italic) {
    std::string base;
    for (char c : family) {
        if (c != ' ' && c != '\'')
            base += c;
    }
    // A copy, because the test for "MT" still needs the bare name after "PS" and the style have
    // been appended.
    std::string name = base;
    if (base == "CourierNew" || base == "TimesNewRoman")
        name += "PS";
    if (italic) {
        name += std::string("-") + weight.name + "Italic";
    } else if (*weight.name) {
        name += std::string("-") + weight.name;
    }
    if (base == "Arial" || base == "CourierNew" || base == "TimesNewRoman")
        name += "MT";
    return name;
}

}  // namespace

std::shared_ptr<UIFont> fontFromStyle(const UserInfo& style) {
    const std::string* sizeText = text(style, "font-size");
    if (!sizeText)
        return nullptr;
    const CGFloat size = leadingNumber(*sizeText);
    const Weight fontWeight = weight(text(style, "font-weight"));
    const std::string* styleText = text(style, "font-style");
    const bool italic = styleText && *styleText == "italic";

    if (auto fontFamily = family(text(style, "font-family"))) {
        if (auto font = UIFont::fontWithName(postScriptName(*fontFamily, fontWeight, italic), size))
            return font;
        // The first name carried no weight, so this catches families whose plain face is named
        // with "-Regular".
        if (!*fontWeight.name) {
            if (auto font = UIFont::fontWithName(*fontFamily + "-Regular", size))
                return font;
        }
    }
    return UIFont::systemFont(size, fontWeight.value);
}
