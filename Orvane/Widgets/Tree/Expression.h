#pragma once
// Client expressions: small boolean formulas over case properties ("@E .Age >= 18 AND
// .Country == 'NL'"), compiled once into a tree and evaluated whenever a property changes, with
// the properties' current values given as texts.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::widgets {

// Argument name -> current text. Looked up by string_view, so evaluating does not allocate.
using ExpressionArguments = std::map<std::string, std::string, std::less<>>;

// Texts longer than this, or with brackets and unary operators nested deeper, are refused when
// compiling (IllegalArgumentException) instead of exhausting time or stack.
inline constexpr std::size_t kMaxExpressionLength = 4096;
inline constexpr std::size_t kMaxExpressionNesting = 64;

// The binary operators, from the tightest binding to the loosest.
enum class Operation : std::uint8_t {
    GreaterOrEqual,
    LessOrEqual,
    Equal,
    NotEqual,
    Less,
    Greater,
    NotContains,
    Contains,
    NotStartsWith,
    StartsWith,
    NotEndsWith,
    EndsWith,
    IsNotInList,
    IsInList,
    And,
    Or,
};

// ">=", "NOT_CONTAINS", "AND", ...
std::string_view operationName(Operation operation);

// One node of a compiled expression. Children are indexes into the expression's node list.
struct ExpressionNode {
    enum class Kind : std::uint8_t { Simple, Argument, Negated, IsJsNull, Operation };
    enum class Type : std::uint8_t { Text, Number, Boolean };  // of a Simple node's text

    Kind kind = Kind::Simple;
    Operation operation = Operation::And;
    std::uint32_t left = 0;   // Negated, IsJsNull: the operand
    std::uint32_t right = 0;  // Operation
    std::string text;         // Simple: the value; Argument: the key
    Type type = Type::Text;
    double number = 0;
    bool boolean = false;

    bool operator==(const ExpressionNode&) const = default;
};

// What the engine holds of a compiled expression.
class Expression {
  public:
    virtual ~Expression() = default;
    // The properties the expression reads, without their leading "." (sorted; no meaning).
    virtual const std::vector<std::string>& argumentNames() const = 0;
    // The page-context path the expression was compiled in; empty at the top level.
    virtual const std::string& contextPath() const = 0;
    // Evaluates with the compile-time defaults overridden by `arguments`.
    virtual bool result(const ExpressionArguments& arguments = {}) const = 0;
    // Rebinds an expression compiled for a list to one of its rows.
    virtual void updateContextPath(std::string path) = 0;
    virtual std::string toString() const = 0;
};

class ExpressionImpl final : public Expression {
  public:
    ExpressionImpl(std::string contextPath, std::vector<std::string> argumentNames,
                   ExpressionArguments defaultValues, std::vector<ExpressionNode> nodes);

    const std::vector<std::string>& argumentNames() const override { return argumentNames_; }
    const std::string& contextPath() const override { return contextPath_; }
    bool result(const ExpressionArguments& arguments = {}) const override;
    void updateContextPath(std::string path) override { contextPath_ = std::move(path); }

    const ExpressionArguments& defaultValues() const { return defaultValues_; }
    const std::vector<ExpressionNode>& nodes() const { return nodes_; }
    // The root node's text form: "Operation(left=Argument(key=Age), right=Simple(value=18),
    // operation=>=)".
    std::string treeText() const;
    // "ExpressionImpl(contextPath=…, argumentNames=[…], defaultValues={…}, value=…)".
    std::string toString() const override;

    // Field-wise, the current context path included: not a key for hashed containers.
    bool operator==(const ExpressionImpl& other) const;

  private:
    std::string contextPath_;
    std::vector<std::string> argumentNames_;
    ExpressionArguments defaultValues_;
    std::vector<ExpressionNode> nodes_;  // the root last
};

using ExpressionDefaults = std::function<ExpressionArguments(const std::set<std::string>&)>;

// Compiles `text` bound to `contextPath`. `defaults` receives the names the expression reads, once,
// after parsing, and gives their current texts. Malformed text raises IllegalArgumentException
// ("Expression tree is corrupted", length and nesting limits) or NumberFormatException (a literal
// or bracketed group followed by text without an operator between blanks).
std::shared_ptr<ExpressionImpl> toExpression(std::string_view text, std::string contextPath = {},
                                             const ExpressionDefaults& defaults = {});

// A name ending in "qyID" or "qyGUID".
bool matchesIdGuidPattern(std::string_view name);
// A name whose last "."-separated segment begins with "qx" or "qz".
bool matchesQxQzPattern(std::string_view name);

}  // namespace orvane::widgets
