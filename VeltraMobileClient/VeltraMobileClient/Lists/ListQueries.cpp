#include "VeltraMobileClient/VeltraMobileClient/Lists/ListQueries.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<ListFieldContentType, std::string_view>, 5> contentTypeNames{{
    {ListFieldContentType::datetime, "datetime"},
    {ListFieldContentType::date, "date"},
    {ListFieldContentType::timeofday, "timeofday"},
    {ListFieldContentType::integer, "integer"},
    {ListFieldContentType::decimal, "decimal"},
}};

}  // namespace

std::optional<ListFieldContentType> listFieldContentType(std::string_view text) {
    for (const auto& [type, name] : contentTypeNames) {
        if (name == text)
            return type;
    }
    return std::nullopt;
}

std::string_view rawValue(ListFieldContentType type) {
    for (const auto& [known, name] : contentTypeNames) {
        if (known == type)
            return name;
    }
    return {};
}

std::optional<std::string> ListQuery::matchExpression(const std::optional<std::string>& phrase) {
    if (!phrase || phrase->empty())
        return std::nullopt;
    std::string expression;
    std::string_view rest = *phrase;
    while (!rest.empty()) {
        const auto blank = rest.find(' ');
        const auto word = rest.substr(0, blank);
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        if (word.empty())
            continue;
        if (!expression.empty())
            expression += " + ";
        expression += '"';
        for (const char c : word) {
            if (c == '"')
                expression += '"';
            expression += c;
        }
        expression += "\"*";
    }
    return expression;
}
