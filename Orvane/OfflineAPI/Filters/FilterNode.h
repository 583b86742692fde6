#pragma once
// Filter logic: labels of conditions combined with AND, OR and parentheses ('1 AND (2 OR 3)'),
// parsed into a tree whose users put their own conditions in place of the labels. There is no
// precedence: a chain groups to the right ('1 AND 2 OR 3' is AND(1, OR(2, 3))); operator words
// are upper case and need no blanks ('1AND2'); a label stops where an operator word can follow
// ('COLOR' is COL OR nothing).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "Orvane/Runtime/Exceptions.h"

namespace orvane {

// An empty logic, or an operator with nothing after it.
ORVANE_THROWABLE_KIND(EmptyFilterExpressionException, IllegalArgumentException);

class FilterNode {
  public:
    enum class FilterLogicOperator { OR, AND };
    using Ptr = std::shared_ptr<const FilterNode>;

    struct FilterLabel {
        std::string name;  // as written; may be empty
    };
    struct FilterExpression {
        FilterLogicOperator logicOperator;
        Ptr left;
        Ptr right;
    };

    template <class R>
    class Visitor {
      public:
        virtual ~Visitor() = default;
        // Decides itself how far to descend.
        virtual R visit(const FilterNode& node) = 0;
    };

    // Deeper nesting (parentheses and operators together) is refused: the parse and every visit
    // recurse once per level.
    static constexpr std::size_t kMaxDepth = 128;

    // Throws IllegalArgumentException "Invalid filter expression : " with the offending text, or
    // EmptyFilterExpressionException.
    static Ptr from(std::string_view expression);

    explicit FilterNode(FilterLabel label) : node_(std::move(label)) {}
    explicit FilterNode(FilterExpression expression) : node_(std::move(expression)) {}

    const FilterLabel* label() const { return std::get_if<FilterLabel>(&node_); }
    const FilterExpression* expression() const { return std::get_if<FilterExpression>(&node_); }

    template <class R>
    R accept(Visitor<R>& visitor) const {
        return visitor.visit(*this);
    }

    // "AND(1, OR(2, 3))"; a label is its name.
    std::string toString() const;

  private:
    std::variant<FilterLabel, FilterExpression> node_;
};

const char* toString(FilterNode::FilterLogicOperator logicOperator);

}  // namespace orvane
