/*
 * Turns filter logic text into a FilterNode tree by recursive descent. from() enters parseLogic,
 * which opens a leading parenthesis or hands the text to joinLogic. joinLogic takes the first
 * operator that splitLogic finds and sends everything after it back to parseLogic, which is why
 * chains group to the right. The pieces passed down are views into the caller's text, while the
 * labels kept in the nodes are copies.
 */
#include "Orvane/OfflineAPI/Filters/FilterNode.h"

#include <optional>

#include "Platform/Foundation/ASCII.h"

namespace orvane {
namespace {

constexpr const char* kInvalidFilterExpression = "Invalid filter expression : ";

// `length` is written only on a match. `at` may equal the text's size, where substr gives an empty
// view; a larger value makes substr throw std::out_of_range.
std::optional<FilterNode::FilterLogicOperator> logicOperatorAt(std::string_view text,
                                                               std::size_t at,
                                                               std::size_t& length) {
    if (text.substr(at, 3) == "AND") {
        length = 3;
        return FilterNode::FilterLogicOperator::AND;
    }
    if (text.substr(at, 2) == "OR") {
        length = 2;
        return FilterNode::FilterLogicOperator::OR;
    }
    return std::nullopt;
}

// Whether the text after an operator can be the operand: line ends only in its leading blanks.
bool isLogicOperandText(std::string_view rest) {
    std::size_t at = 0;
    while (at < rest.size() && isASCIISpace(rest[at]))
        ++at;
    for (; at < rest.size(); ++at) {
        // The cast is needed for the comparisons with 0xC2 and 0xE2: where char is signed, such a
        // byte would be negative and never match.
        const auto c = static_cast<unsigned char>(rest[at]);
        if (c == '\n' || c == '\r')
            return false;
        if (c == 0xC2 && at + 1 < rest.size() && static_cast<unsigned char>(rest[at + 1]) == 0x85)
            return false;
        if (c == 0xE2 && rest.substr(at + 1, 2) == "\x80\xA8")
            return false;
        if (c == 0xE2 && rest.substr(at + 1, 2) == "\x80\xA9")
            return false;
    }
    return true;
}

std::string_view trimLogic(std::string_view text) {
    while (!text.empty() && isASCIISpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isASCIISpace(text.back()))
        text.remove_suffix(1);
    return text;
}

struct LogicSplit {
    std::string label;  // empty when no label was written
    FilterNode::FilterLogicOperator logicOperator;
    std::string_view rest;
};

// The first way, in the grammar's order of trying, in which the text is an optional label, an
// operator and the rest: blanks before, label characters as few as possible, blanks, operator.
std::optional<LogicSplit> splitLogic(std::string_view text) {
    // The operator at `at` or after blanks that follow it, with an operand after it.
    auto operatorFrom = [&](std::size_t at) -> std::optional<std::pair<std::size_t, std::size_t>> {
        for (;;) {
            std::size_t length = 0;
            // An operator whose operand text is refused does not count: with a line end between '1
            // AND 2' and 'OR 3', AND is ruled out, no other split is found and the whole text
            // becomes one label.
            if (logicOperatorAt(text, at, length) && isLogicOperandText(text.substr(at + length)))
                return std::pair{at, length};
            if (at < text.size() && isASCIISpace(text[at])) {
                ++at;
            } else {
                return std::nullopt;
            }
        }
    };
    for (std::size_t lead = 0;; ++lead) {
        std::size_t length = 0;
        // No label is tried where an operator word begins, so 'ORDER' splits into an empty label,
        // OR and 'DER'.
        if (!logicOperatorAt(text, lead, length)) {
            // Shortest label first: for 'COLOR' the ends 1 and 2 find no operator, end 3 finds OR,
            // and the empty rest then makes parseLogic throw.
            for (std::size_t end = lead + 1;
                 end <= text.size() && isASCIIAlphanumeric(text[end - 1]); ++end) {
                if (auto found = operatorFrom(end)) {
                    std::size_t unused = 0;
                    return LogicSplit{std::string(text.substr(lead, end - lead)),
                                      *logicOperatorAt(text, found->first, unused),
                                      text.substr(found->first + found->second)};
                }
            }
        }
        if (auto found = operatorFrom(lead)) {
            std::size_t unused = 0;
            return LogicSplit{std::string(), *logicOperatorAt(text, found->first, unused),
                              text.substr(found->first + found->second)};
        }
        if (lead >= text.size() || !isASCIISpace(text[lead]))
            return std::nullopt;
    }
}

FilterNode::Ptr parseLogic(std::string_view expression, std::size_t depth);

// Null means that no operator was found, and the caller decides: parseLogic takes text without a
// leading parenthesis as a label but refuses such text after a group. The label from splitLogic is
// used only when no left operand is passed.
FilterNode::Ptr joinLogic(std::string_view text, FilterNode::Ptr left, std::size_t depth) {
    auto parts = splitLogic(text);
    if (!parts)
        return nullptr;
    if (!left)
        left = std::make_shared<const FilterNode>(FilterNode::FilterLabel{std::move(parts->label)});
    auto right = parseLogic(parts->rest, depth + 1);
    return std::make_shared<const FilterNode>(
        FilterNode::FilterExpression{parts->logicOperator, std::move(left), std::move(right)});
}

FilterNode::Ptr parseLogic(std::string_view expression, std::size_t depth) {
    // Depths 0 to 128 pass. Each operator of a chain costs a level just as a parenthesis does: '1
    // AND 2 OR 3' reaches depth 2.
    if (depth > FilterNode::kMaxDepth) {
        throw IllegalArgumentException("Filter expression nests deeper than " +
                                       std::to_string(FilterNode::kMaxDepth) + " levels");
    }
    const std::string_view text = trimLogic(expression);
    if (text.empty())
        throw EmptyFilterExpressionException("Filter expression is empty");
    if (text.front() != '(') {
        if (auto node = joinLogic(text, nullptr, depth))
            return node;
        return std::make_shared<const FilterNode>(FilterNode::FilterLabel{std::string(text)});
    }
    // The opening parenthesis is already counted, hence both start at 1. For '(1 AND (2 OR 3))'
    // the level goes 2, 1, 0 and the scan stops at index 15, the last character, so the group is
    // the whole result.
    std::size_t level = 1;
    std::size_t close = 1;
    for (; close < text.size(); ++close) {
        if (text[close] == '(') {
            ++level;
        } else if (text[close] == ')' && --level == 0) {
            break;
        }
    }
    if (close >= text.size())
        throw IllegalArgumentException(kInvalidFilterExpression + std::string(text));
    auto group = parseLogic(text.substr(1, close - 1), depth + 1);
    if (close + 1 == text.size())
        return group;
    const std::string_view rest = text.substr(close + 1);
    if (auto node = joinLogic(rest, std::move(group), depth))
        return node;
    throw IllegalArgumentException(kInvalidFilterExpression + std::string(rest));
}

}  // namespace

const char* toString(FilterNode::FilterLogicOperator logicOperator) {
    return logicOperator == FilterNode::FilterLogicOperator::AND ? "AND" : "OR";
}

FilterNode::Ptr FilterNode::from(std::string_view expression) {
    return parseLogic(expression, 0);
}

std::string FilterNode::toString() const {
    if (const auto* l = label())
        return l->name;
    const auto& e = *expression();
    // The qualification is needed because the member toString hides the free function here.
    return std::string(orvane::toString(e.logicOperator)) + "(" + e.left->toString() + ", " +
           e.right->toString() + ")";
}

}  // namespace orvane
