/*
 * Works out what a number field shows after each edit. format() reduces the text to one decimal
 * separator, lets unfinished input through as typed, and otherwise strips the grouping, parses the
 * digits and formats the value anew. The last text made that way is remembered, so that
 * shouldReformat() can tell a typed trailing zero from an edit that needs regrouping. Separators
 * and the fraction limit come from the NumberPresentation, which must not be null when format()
 * runs.
 */
#include "VeltraMobileClient/VeltraMobileClient/Theme/InputFormatterHelper.h"

#include <vector>

#include "Platform/Foundation/UTF8.h"

namespace {

// Pieces of `text` between separators, empty pieces skipped.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    if (separator.empty()) {
        if (!text.empty())
            pieces.push_back(text);
        return pieces;
    }
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto at = text.find(separator, start);
        const auto piece =
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        if (!piece.empty())
            pieces.push_back(piece);
        if (at == std::string_view::npos)
            break;
        start = at + separator.size();
    }
    return pieces;
}

// Occurrences do not overlap, as the search resumes behind each match. An empty separator counts
// as zero instead of looping forever.
std::size_t count(std::string_view text, std::string_view separator) {
    std::size_t n = 0;
    for (auto at = text.find(separator); !separator.empty() && at != std::string_view::npos;
         at = text.find(separator, at + separator.size()))
        ++n;
    return n;
}

void removeAll(std::string& text, std::string_view part) {
    if (part.empty())
        return;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

}  // namespace

InputFormatterHelper::InputFormatterHelper(
    std::shared_ptr<const NumberPresentation> presentationFormatter)
    : presentationFormatter_(std::move(presentationFormatter)) {}

std::string InputFormatterHelper::removingExtraDecimalSeparators(std::string_view text,
                                                                 std::string_view separator) {
    if (count(text, separator) < 2)
        return std::string(text);
    const auto pieces = split(text, separator);
    if (pieces.empty())
        return std::string(separator);
    if (pieces.size() == 1) {
        // Every separator stands before or after the digits: keep the digits once, and a
        // trailing separator when the text ends with one.
        std::string result(pieces.front());
        if (text.ends_with(separator))
            result += separator;
        return result;
    }
    std::string result(pieces[0]);
    result += separator;
    // The pieces are views into `text`, so the pointer difference is the offset of the second
    // piece. With a full stop as separator, "1.2.3" gives "1." plus "23"; a leading separator is
    // lost, so ".1.2" becomes "1.2".
    const auto rest = text.substr(pieces[1].data() - text.data());
    std::string tail(rest);
    removeAll(tail, separator);
    result += tail;
    return result;
}

bool InputFormatterHelper::shouldReformat(std::string_view text) const {
    if (text.empty())
        return false;
    const auto& separator = presentationFormatter_->decimalSeparator();
    const auto pieces = split(text, separator);
    // Characters, not bytes: the digits of some locales take several bytes.
    if (!pieces.empty() &&
        utf8CharacterCount(pieces.back()) >
            static_cast<std::size_t>(std::max(presentationFormatter_->maximumFractionDigits(), 0)))
        return true;
    // A zero typed at the end of the fraction would vanish in a round trip through the number.
    // After "1.5" the text "1.50" is left alone, while "1.505" with two fraction digits allowed
    // was already caught above.
    const auto previous = split(previouslyFormattedText_, separator);
    if (!previous.empty() && !pieces.empty() && previous.front() == pieces.front()) {
        if (text.find(separator) != std::string_view::npos)
            return text.back() != '0';
        return true;
    }
    return true;
}

std::optional<std::string> InputFormatterHelper::format(std::string_view text) {
    const auto& separator = presentationFormatter_->decimalSeparator();
    const std::string cleaned = removingExtraDecimalSeparators(text, separator);
    if (!separator.empty() && cleaned.starts_with(separator))
        return std::nullopt;
    // The fraction is still to come: parsing "12." and formatting it again could drop the
    // separator just typed. The remembered text stays as it was.
    if (!separator.empty() && cleaned.ends_with(separator))
        return cleaned;
    if (!shouldReformat(cleaned))
        return cleaned;
    std::string digits = cleaned;
    // After an edit the old grouping sits in the wrong places: with a comma, "1,2345" becomes
    // "12345" here and can then be grouped as "12,345".
    removeAll(digits, presentationFormatter_->groupingSeparator());
    const auto value = presentationFormatter_->parse(digits);
    if (!value)
        return std::nullopt;
    auto formatted = presentationFormatter_->format(*value);
    if (!formatted)
        return std::nullopt;
    previouslyFormattedText_ = *formatted;
    return formatted;
}
