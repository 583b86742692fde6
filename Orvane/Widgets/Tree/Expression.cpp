#include "Orvane/Widgets/Tree/Expression.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Orvane/Model/Json.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/NumberText.h"

namespace orvane::widgets {

namespace {

using Node = ExpressionNode;
constexpr std::uint32_t kNoNode = std::numeric_limits<std::uint32_t>::max();

struct OperatorText {
    std::string_view text;
    Operation operation;
};

// The operators and their aliases, matched exactly as written.
constexpr std::array<OperatorText, 21> kOperators{{
    {">=", Operation::GreaterOrEqual},
    {"<=", Operation::LessOrEqual},
    {"==", Operation::Equal},
    {"!=", Operation::NotEqual},
    {"<", Operation::Less},
    {">", Operation::Greater},
    {"NOT_CONTAINS", Operation::NotContains},
    {"CONTAINS", Operation::Contains},
    {"NOT_STARTS_WITH", Operation::NotStartsWith},
    {"STARTS_WITH", Operation::StartsWith},
    {"NOT_ENDS_WITH", Operation::NotEndsWith},
    {"ENDS_WITH", Operation::EndsWith},
    {"IS_NOT_IN_LIST", Operation::IsNotInList},
    {"IS_IN_LIST", Operation::IsInList},
    {"AND", Operation::And},
    {"OR", Operation::Or},
    {"and", Operation::And},
    {"&&", Operation::And},
    {"or", Operation::Or},
    {"||", Operation::Or},
    {"=", Operation::Equal},
}};

constexpr std::string_view kIsNull = "IS_NULL";
constexpr std::string_view kIsNotNull = "IS_NOT_NULL";

bool isTrimmed(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r') || (c >= 0x1c && c <= 0x1f);
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isTrimmed(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && isTrimmed(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// "^-?(0|(0\.)?[1-9][\d.]*)$"
bool matchesNumericPattern(std::string_view text) {
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    if (text == "0")
        return true;
    if (text.size() >= 2 && text[0] == '0' && text[1] == '.')
        text.remove_prefix(2);
    if (text.empty() || text[0] < '1' || text[0] > '9')
        return false;
    for (char c : text.substr(1)) {
        if ((c < '0' || c > '9') && c != '.')
            return false;
    }
    return true;
}

// A text's value: "true"/"false" in any case, a number by the pattern that also reads as a
// double, else the text.
void typeText(std::string_view text, Node::Type& type, double& number, bool& boolean) {
    if (equalsIgnoringASCIICase(text, "true") || equalsIgnoringASCIICase(text, "false")) {
        type = Node::Type::Boolean;
        boolean = text.size() == 4;
        return;
    }
    if (matchesNumericPattern(text)) {
        if (std::optional<double> value = parseDouble(text)) {
            type = Node::Type::Number;
            number = *value;
            return;
        }
    }
    type = Node::Type::Text;
}

Node textNode(Node::Kind kind, std::string text) {
    Node node;
    node.kind = kind;
    node.text = std::move(text);
    return node;
}

Node unaryNode(Node::Kind kind, std::uint32_t operand) {
    Node node;
    node.kind = kind;
    node.left = operand;
    return node;
}

Node operationNode(Operation operation, std::uint32_t left, std::uint32_t right) {
    Node node;
    node.kind = Node::Kind::Operation;
    node.operation = operation;
    node.left = left;
    node.right = right;
    return node;
}

// One symbol of an expression text at one bracket level: a character, or a string literal or
// bracketed group already compiled to a node. Keeping literals and groups as symbols (instead of
// writing placeholders into the text) keeps them apart from any text the user wrote.
struct Cell {
    char c = 0;
    std::uint32_t node = kNoNode;
    std::uint32_t begin = 0;  // the source text of a literal or group, for error messages and
    std::uint32_t end = 0;    // operands that embed one
};

using Cells = std::vector<Cell>;

bool isChar(const Cell& cell, char c) {
    return cell.node == kNoNode && cell.c == c;
}

class Compiler {
  public:
    explicit Compiler(std::string_view text) : text_(text) {}

    std::uint32_t compileLevel(std::size_t begin, std::size_t end, std::size_t depth) {
        enter(depth);
        Cells cells = lex(begin, end, depth);
        return split(cells, depth);
    }

    std::vector<Node> takeNodes() { return std::move(nodes_); }
    std::set<std::string> takeNames() { return std::move(names_); }

  private:
    static void enter(std::size_t depth) {
        if (depth > kMaxExpressionNesting)
            throw IllegalArgumentException(
                fmt::format("Expression nested deeper than {} levels", kMaxExpressionNesting));
    }

    // The closing quote of the literal opening at `open`: the first quote not escaped by a
    // backslash; with none, the last escaped one (the backslash then belongs to the content).
    std::size_t literalEnd(std::size_t open, std::size_t end) const {
        std::size_t lastEscaped = std::string_view::npos;
        for (std::size_t i = open + 1; i < end; ++i) {
            if (text_[i] == '\\' && i + 1 < end && text_[i + 1] == '\'') {
                lastEscaped = ++i;
            } else if (text_[i] == '\'') {
                return i;
            }
        }
        return lastEscaped;
    }

    // The ")" closing the "(" at `open`, literals skipped; npos when it is not closed.
    std::size_t groupEnd(std::size_t open, std::size_t end) const {
        std::size_t count = 0;
        for (std::size_t i = open; i < end; ++i) {
            if (text_[i] == '\'') {
                std::size_t close = literalEnd(i, end);
                if (close == std::string_view::npos)
                    return std::string_view::npos;
                i = close;
            } else if (text_[i] == '(') {
                ++count;
            } else if (text_[i] == ')' && --count == 0) {
                return i;
            }
        }
        return std::string_view::npos;
    }

    std::uint32_t addNode(Node node) {
        if (node.kind == Node::Kind::Simple)
            typeText(node.text, node.type, node.number, node.boolean);
        nodes_.push_back(std::move(node));
        return static_cast<std::uint32_t>(nodes_.size() - 1);
    }

    static bool endsWithChars(const Cells& cells, std::size_t end, std::string_view suffix) {
        if (end < suffix.size())
            return false;
        for (std::size_t i = 0; i < suffix.size(); ++i) {
            if (!isChar(cells[end - suffix.size() + i], suffix[i]))
                return false;
        }
        return true;
    }

    Cells lex(std::size_t begin, std::size_t end, std::size_t depth) {
        Cells cells;
        cells.reserve(end - begin);
        bool grouping = true;  // an empty or unclosed group ends grouping at this level
        for (std::size_t i = begin; i < end; ++i) {
            char c = text_[i];
            if (c == '\'') {
                std::size_t close = literalEnd(i, end);
                if (close == std::string_view::npos) {
                    grouping = false;
                    cells.push_back({c, kNoNode, 0, 0});
                    continue;
                }
                // An empty literal after IS_NULL / IS_NOT_NULL and one blank is dropped.
                if (close == i + 1 && !cells.empty() && isChar(cells.back(), ' ') &&
                    (endsWithChars(cells, cells.size() - 1, kIsNull) ||
                     endsWithChars(cells, cells.size() - 1, kIsNotNull))) {
                    cells.pop_back();
                    i = close;
                    continue;
                }
                std::string content;
                for (std::size_t j = i + 1; j < close; ++j) {
                    if (text_[j] == '\\' && j + 1 < close && text_[j + 1] == '\'')
                        continue;
                    content += text_[j];
                }
                std::uint32_t node = addNode(textNode(Node::Kind::Simple, std::move(content)));
                cells.push_back({0, node, static_cast<std::uint32_t>(i),
                                 static_cast<std::uint32_t>(close + 1)});
                i = close;
            } else if (c == '(' && grouping) {
                std::size_t close = groupEnd(i, end);
                if (close == std::string_view::npos || close == i + 1) {
                    grouping = false;
                    cells.push_back({c, kNoNode, 0, 0});
                    continue;
                }
                std::uint32_t node = compileLevel(i + 1, close, depth + 1);
                cells.push_back({0, node, static_cast<std::uint32_t>(i),
                                 static_cast<std::uint32_t>(close + 1)});
                i = close;
            } else {
                cells.push_back({c, kNoNode, 0, 0});
            }
        }
        return cells;
    }

    static void trimRange(const Cells& cells, std::size_t& begin, std::size_t& end) {
        auto blank = [](const Cell& cell) {
            return cell.node == kNoNode && isTrimmed(static_cast<unsigned char>(cell.c));
        };
        while (begin < end && blank(cells[begin]))
            ++begin;
        while (end > begin && blank(cells[end - 1]))
            --end;
    }

    // The operator whose text is cells[begin, end), if any.
    static std::optional<Operation> operatorAt(const Cells& cells, std::size_t begin,
                                               std::size_t end) {
        std::size_t length = end - begin;
        for (const OperatorText& op : kOperators) {
            if (op.text.size() != length)
                continue;
            std::size_t i = 0;
            while (i < length && isChar(cells[begin + i], op.text[i]))
                ++i;
            if (i == length)
                return op.operation;
        }
        return std::nullopt;
    }

    // Operands and operators, in source order. An operator stands between single blanks; the
    // rightmost is taken first and the text left of it trimmed, so two operators side by side
    // share a blank and only the right one counts.
    std::uint32_t split(const Cells& cells, std::size_t depth) {
        std::size_t begin = 0, end = cells.size();
        trimRange(cells, begin, end);
        std::vector<std::uint32_t> operands;
        std::vector<Operation> operations;
        while (begin < end) {
            bool found = false;
            // A blank at b, then an operator word, then a blank at e < end.
            for (std::size_t e = end; e-- > begin;) {
                if (!isChar(cells[e], ' '))
                    continue;
                std::size_t b = e;
                while (b > begin && cells[b - 1].node == kNoNode && cells[b - 1].c != ' ')
                    --b;
                if (b == begin || !isChar(cells[b - 1], ' ') || b == e)
                    continue;
                std::optional<Operation> op = operatorAt(cells, b, e);
                if (!op)
                    continue;
                operands.push_back(operand(cells, e + 1, end, depth));
                operations.push_back(*op);
                end = b - 1;
                trimRange(cells, begin, end);
                found = true;
                break;
            }
            if (!found) {
                operands.push_back(operand(cells, begin, end, depth));
                break;
            }
        }
        if (operands.empty() || operands.size() != operations.size() + 1)
            throw IllegalArgumentException("Expression tree is corrupted");
        return reduce(operands, operations);
    }

    // Tighter operators first, each left-associative: operands and operators arrive right to left.
    std::uint32_t reduce(const std::vector<std::uint32_t>& operands,
                         const std::vector<Operation>& operations) {
        std::vector<std::uint32_t> values;
        std::vector<Operation> pending;
        auto apply = [&] {
            std::uint32_t right = values.back();
            values.pop_back();
            std::uint32_t left = values.back();
            values.back() = addNode(operationNode(pending.back(), left, right));
            pending.pop_back();
        };
        values.push_back(operands.back());
        for (std::size_t i = operations.size(); i-- > 0;) {
            while (!pending.empty() && pending.back() <= operations[i])
                apply();
            pending.push_back(operations[i]);
            values.push_back(operands[i]);
        }
        while (!pending.empty())
            apply();
        return values.back();
    }

    // The text of cells[begin, end): literals and groups as written.
    std::string textOf(const Cells& cells, std::size_t begin, std::size_t end) const {
        std::string text;
        for (std::size_t i = begin; i < end; ++i) {
            if (cells[i].node == kNoNode)
                text += cells[i].c;
            else
                text.append(text_.substr(cells[i].begin, cells[i].end - cells[i].begin));
        }
        return text;
    }

    std::uint32_t operand(const Cells& cells, std::size_t begin, std::size_t end,
                          std::size_t depth) {
        enter(depth);
        trimRange(cells, begin, end);
        if (endsWithChars(cells, end, kIsNotNull)) {
            // Every IS_NOT_NULL of the operand reads as IS_NULL inside the negation.
            Cells replaced;
            for (std::size_t i = begin; i < end; ++i) {
                if (i + kIsNotNull.size() <= end &&
                    endsWithChars(cells, i + kIsNotNull.size(), kIsNotNull)) {
                    for (char c : kIsNull)
                        replaced.push_back({c, kNoNode, 0, 0});
                    i += kIsNotNull.size() - 1;
                } else {
                    replaced.push_back(cells[i]);
                }
            }
            std::uint32_t inner = operand(replaced, 0, replaced.size(), depth + 1);
            return addNode(unaryNode(Node::Kind::Negated, inner));
        }
        if (endsWithChars(cells, end, kIsNull)) {
            std::uint32_t inner = operand(cells, begin, end - kIsNull.size(), depth + 1);
            return addNode(unaryNode(Node::Kind::IsJsNull, inner));
        }
        if (begin < end && isChar(cells[begin], '.')) {
            std::string key = textOf(cells, begin + 1, end);
            names_.insert(key);
            return addNode(textNode(Node::Kind::Argument, std::move(key)));
        }
        if (begin < end && isChar(cells[begin], '!')) {
            std::uint32_t inner = operand(cells, begin + 1, end, depth + 1);
            return addNode(unaryNode(Node::Kind::Negated, inner));
        }
        if (begin < end && cells[begin].node != kNoNode) {
            if (end - begin == 1)
                return cells[begin].node;
            throw NumberFormatException(
                fmt::format("Operand \"{}\" continues after {} without an operator between blanks",
                            textOf(cells, begin, end), textOf(cells, begin, begin + 1)));
        }
        return addNode(textNode(Node::Kind::Simple, textOf(cells, begin, end)));
    }

    std::string_view text_;
    std::vector<Node> nodes_;
    std::set<std::string> names_;
};

// ---- evaluation ----

struct Value {
    Node::Type type = Node::Type::Text;
    double number = 0;
    bool boolean = false;
    std::string_view text;
};

Value typedValue(std::string_view text) {
    Value value;
    value.text = text;
    typeText(text, value.type, value.number, value.boolean);
    return value;
}

// The text form of a value, held without allocating for booleans, texts and int32 numbers.
class TextForm {
  public:
    explicit TextForm(const Value& value) {
        switch (value.type) {
            case Node::Type::Boolean:
                view_ = value.boolean ? "true" : "false";
                return;
            case Node::Type::Text:
                view_ = value.text;
                return;
            case Node::Type::Number:
                break;
        }
        double d = value.number;
        if (std::trunc(d) == d && d >= std::numeric_limits<std::int32_t>::min() &&
            d <= std::numeric_limits<std::int32_t>::max()) {
            auto [end, ec] = std::to_chars(buffer_.data(), buffer_.data() + buffer_.size(),
                                           static_cast<std::int32_t>(d));
            view_ =
                std::string_view(buffer_.data(), static_cast<std::size_t>(end - buffer_.data()));
            return;
        }
        heap_ = doubleToText(d);
        view_ = heap_;
    }
    std::string_view view() const { return view_; }

  private:
    std::array<char, 16> buffer_{};
    std::string heap_;
    std::string_view view_;
};

std::string valueText(const Value& value) {
    switch (value.type) {
        case Node::Type::Boolean:
            return fmt::format("BooleanValue(value={})", value.boolean);
        case Node::Type::Number:
            return fmt::format("DoubleValue(value={})", doubleToText(value.number));
        case Node::Type::Text:
            break;
    }
    return fmt::format("StringValue(value={})", value.text);
}

bool asBoolean(const Value& value) {
    if (value.type != Node::Type::Boolean)
        throw TypeCastException(fmt::format("{} is not a BooleanValue", valueText(value)));
    return value.boolean;
}

// Decodes one code point's UTF-16 units from UTF-8; a malformed byte counts as one unit.
struct Utf16Reader {
    std::string_view text;
    std::size_t position = 0;
    char16_t pendingLow = 0;

    bool next(char16_t& unit) {
        if (pendingLow) {
            unit = pendingLow;
            pendingLow = 0;
            return true;
        }
        if (position >= text.size())
            return false;
        auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
        unsigned char lead = byte(position);
        std::size_t length = lead < 0x80    ? 1
                             : lead >= 0xf0 ? 4
                             : lead >= 0xe0 ? 3
                             : lead >= 0xc0 ? 2
                                            : 1;
        if (position + length > text.size())
            length = 1;
        char32_t cp = length == 1 ? lead : lead & (0x7f >> length);
        for (std::size_t i = 1; i < length; ++i)
            cp = (cp << 6) | (byte(position + i) & 0x3f);
        position += length;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit = static_cast<char16_t>(0xd800 + (cp >> 10));
            pendingLow = static_cast<char16_t>(0xdc00 + (cp & 0x3ff));
        } else {
            unit = static_cast<char16_t>(cp);
        }
        return true;
    }
};

int compareUtf16(std::string_view a, std::string_view b) {
    Utf16Reader left{a}, right{b};
    for (;;) {
        char16_t x = 0, y = 0;
        bool hasX = left.next(x), hasY = right.next(y);
        if (!hasX || !hasY)
            return hasX ? 1 : hasY ? -1 : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
}

// A total order: -0.0 before 0.0.
int compareNumbers(double a, double b) {
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    return std::signbit(b) - std::signbit(a);
}

bool isInList(std::string_view item, std::string_view list) {
    for (;;) {
        std::size_t comma = list.find(',');
        if (trim(list.substr(0, comma)) == item)
            return true;
        if (comma == std::string_view::npos)
            return false;
        list.remove_prefix(comma + 1);
    }
}

[[noreturn]] void unknownOperation(Operation operation) {
    throw IllegalArgumentException(fmt::format("Unknown operation {}", operationName(operation)));
}

bool compare(Operation operation, int order) {
    switch (operation) {
        case Operation::GreaterOrEqual:
            return order >= 0;
        case Operation::LessOrEqual:
            return order <= 0;
        case Operation::Equal:
            return order == 0;
        case Operation::NotEqual:
            return order != 0;
        case Operation::Less:
            return order < 0;
        case Operation::Greater:
            return order > 0;
        default:
            unknownOperation(operation);
    }
}

bool apply(Operation operation, const Value& left, const Value& right) {
    switch (operation) {
        case Operation::NotContains:
        case Operation::Contains:
        case Operation::NotStartsWith:
        case Operation::StartsWith:
        case Operation::NotEndsWith:
        case Operation::EndsWith:
        case Operation::IsNotInList:
        case Operation::IsInList: {
            TextForm l(left), r(right);
            std::string_view a = l.view(), b = r.view();
            switch (operation) {
                case Operation::NotContains:
                    return a.find(b) == std::string_view::npos;
                case Operation::Contains:
                    return a.find(b) != std::string_view::npos;
                case Operation::NotStartsWith:
                    return !a.starts_with(b);
                case Operation::StartsWith:
                    return a.starts_with(b);
                case Operation::NotEndsWith:
                    return !a.ends_with(b);
                case Operation::EndsWith:
                    return a.ends_with(b);
                case Operation::IsNotInList:
                    return !isInList(a, b);
                default:
                    return isInList(a, b);
            }
        }
        default:
            break;
    }
    using T = Node::Type;
    bool leftBoolean = left.type == T::Boolean, rightBoolean = right.type == T::Boolean;
    if (leftBoolean && rightBoolean) {
        if (operation == Operation::And)
            return left.boolean && right.boolean;
        if (operation == Operation::Or)
            return left.boolean || right.boolean;
        return compare(operation, int(left.boolean) - int(right.boolean));
    }
    if (leftBoolean || rightBoolean)
        return false;
    if (left.type == T::Number && right.type == T::Number)
        return compare(operation, compareNumbers(left.number, right.number));
    TextForm l(left), r(right);
    return compare(operation, compareUtf16(l.view(), r.view()));
}

class Evaluator {
  public:
    Evaluator(const std::vector<Node>& nodes, const ExpressionArguments& given,
              const ExpressionArguments& defaults)
        : nodes_(nodes), given_(given), defaults_(defaults) {}

    Value evaluate(std::uint32_t index) const {
        const Node& node = nodes_[index];
        switch (node.kind) {
            case Node::Kind::Simple:
                return {node.type, node.number, node.boolean, node.text};
            case Node::Kind::Argument:
                return typedValue(argument(node.text));
            case Node::Kind::Negated:
                return booleanValue(!asBoolean(evaluate(node.left)));
            case Node::Kind::IsJsNull: {
                Value value = evaluate(node.left);
                bool isNull = (value.type == Node::Type::Text && value.text.empty()) ||
                              (value.type == Node::Type::Number && value.number == 0);
                return booleanValue(isNull);
            }
            case Node::Kind::Operation: {
                Value left = evaluate(node.left);
                Value right = evaluate(node.right);
                return booleanValue(apply(node.operation, left, right));
            }
        }
        return {};
    }

  private:
    static Value booleanValue(bool b) { return {Node::Type::Boolean, 0, b, {}}; }

    std::string_view argument(std::string_view key) const {
        if (auto it = given_.find(key); it != given_.end())
            return it->second;
        if (auto it = defaults_.find(key); it != defaults_.end())
            return it->second;
        throw NoSuchElementException(fmt::format("Key {} is missing in the map.", key));
    }

    const std::vector<Node>& nodes_;
    const ExpressionArguments& given_;
    const ExpressionArguments& defaults_;
};

void appendNodeText(std::string& out, const std::vector<Node>& nodes, std::uint32_t index) {
    const Node& node = nodes[index];
    switch (node.kind) {
        case Node::Kind::Simple:
            out += "Simple(value=" + node.text + ")";
            return;
        case Node::Kind::Argument:
            out += "Argument(key=" + node.text + ")";
            return;
        case Node::Kind::Negated:
            out += "Negated(value=";
            appendNodeText(out, nodes, node.left);
            out += ")";
            return;
        case Node::Kind::IsJsNull:
            out += "IsJsNull(expressionValue=";
            appendNodeText(out, nodes, node.left);
            out += ")";
            return;
        case Node::Kind::Operation:
            out += "Operation(left=";
            appendNodeText(out, nodes, node.left);
            out += ", right=";
            appendNodeText(out, nodes, node.right);
            out += ", operation=";
            out += operationName(node.operation);
            out += ")";
            return;
    }
}

}  // namespace

std::string_view operationName(Operation operation) {
    return kOperators[static_cast<std::size_t>(operation)].text;
}

ExpressionImpl::ExpressionImpl(std::string contextPath, std::vector<std::string> argumentNames,
                               ExpressionArguments defaultValues, std::vector<ExpressionNode> nodes)
    : contextPath_(std::move(contextPath)),
      argumentNames_(std::move(argumentNames)),
      defaultValues_(std::move(defaultValues)),
      nodes_(std::move(nodes)) {}

bool ExpressionImpl::result(const ExpressionArguments& arguments) const {
    Evaluator evaluator(nodes_, arguments, defaultValues_);
    return asBoolean(evaluator.evaluate(static_cast<std::uint32_t>(nodes_.size() - 1)));
}

bool ExpressionImpl::operator==(const ExpressionImpl& other) const {
    return contextPath_ == other.contextPath_ && argumentNames_ == other.argumentNames_ &&
           defaultValues_ == other.defaultValues_ && nodes_ == other.nodes_;
}

std::string ExpressionImpl::treeText() const {
    std::string out;
    appendNodeText(out, nodes_, static_cast<std::uint32_t>(nodes_.size() - 1));
    return out;
}

std::string ExpressionImpl::toString() const {
    std::string defaults;
    for (const auto& [name, value] : defaultValues_)
        defaults += fmt::format("{}{}={}", defaults.empty() ? "" : ", ", name, value);
    return fmt::format(
        "ExpressionImpl(contextPath={}, argumentNames=[{}], defaultValues={{{}}}, "
        "value={})",
        contextPath_, fmt::join(argumentNames_, ", "), defaults, treeText());
}

std::shared_ptr<ExpressionImpl> toExpression(std::string_view text, std::string contextPath,
                                             const ExpressionDefaults& defaults) {
    if (text.size() > kMaxExpressionLength)
        throw IllegalArgumentException(fmt::format("Expression of {} bytes is longer than {}",
                                                   text.size(), kMaxExpressionLength));
    Compiler compiler(text);
    std::uint32_t root = compiler.compileLevel(0, text.size(), 0);
    std::vector<Node> nodes = compiler.takeNodes();
    // The root last, so that the tree is evaluated from nodes.back().
    if (root != nodes.size() - 1)
        nodes.push_back(nodes[root]);
    std::set<std::string> names = compiler.takeNames();
    ExpressionArguments defaultValues = defaults ? defaults(names) : ExpressionArguments{};
    return std::make_shared<ExpressionImpl>(std::move(contextPath),
                                            std::vector<std::string>(names.begin(), names.end()),
                                            std::move(defaultValues), std::move(nodes));
}

bool matchesIdGuidPattern(std::string_view name) {
    return name.ends_with("qyID") || name.ends_with("qyGUID");
}

bool matchesQxQzPattern(std::string_view name) {
    std::size_t dot = name.rfind('.');
    std::string_view last = dot == std::string_view::npos ? name : name.substr(dot + 1);
    return last.starts_with("qx") || last.starts_with("qz");
}

}  // namespace orvane::widgets
