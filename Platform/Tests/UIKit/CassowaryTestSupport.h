/*
 * Each helper moves its expression into a Constraint with a fixed relation. The right-hand side is
 * zero, so a bound goes into the expression: le(Expression(x) - 20) asks for x <= 20, and eq(x -
 * 40, 500) pulls x to 40 with priority 500.
 */
#pragma once
// The solver tests' constraints: `expression == 0`, `<= 0` or `>= 0`, required unless a
// priority is given.

#include "Platform/UIKit/Cassowary/Solver.h"

namespace cassowary_testing {

inline cassowary::Constraint eq(cassowary::Expression expression,
                                double priority = cassowary::required) {
    return {std::move(expression), cassowary::Relation::equal, priority};
}
inline cassowary::Constraint le(cassowary::Expression expression,
                                double priority = cassowary::required) {
    return {std::move(expression), cassowary::Relation::lessOrEqual, priority};
}
inline cassowary::Constraint ge(cassowary::Expression expression,
                                double priority = cassowary::required) {
    return {std::move(expression), cassowary::Relation::greaterOrEqual, priority};
}

}  // namespace cassowary_testing
