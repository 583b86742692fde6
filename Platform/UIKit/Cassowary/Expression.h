#pragma once
// Linear expressions over the variables of a Cassowary solver, and the constraints made of them.

#include <boost/container/small_vector.hpp>

#include <cstdint>

namespace cassowary {

// A variable of one solver's problem, made by Solver::makeVariable; compared by identity.
struct Variable {
    std::uint32_t id = 0;  // 0: no variable

    explicit operator bool() const { return id != 0; }
    friend bool operator==(Variable, Variable) = default;
};

struct Term {
    Variable variable;
    double coefficient = 1;
};

// constant + Σ coefficient · variable. A variable may appear in more than one term; the solver
// adds them up. A layout constraint's expression rarely holds more than a few terms, which live
// in place: building one from a view's frame allocates nothing.
struct Expression {
    using Terms = boost::container::small_vector<Term, 4>;
    Terms terms;
    double constant = 0;

    Expression() = default;
    Expression(double value) : constant(value) {}
    Expression(Variable variable) : terms{{variable, 1}} {}
    Expression(Term term) : terms{term} {}

    Expression& operator+=(const Expression& other) {
        terms.insert(terms.end(), other.terms.begin(), other.terms.end());
        constant += other.constant;
        return *this;
    }
    Expression& operator-=(const Expression& other) {
        Expression negated = other;
        return *this += negated *= -1;
    }
    Expression& operator*=(double factor) {
        for (auto& term : terms)
            term.coefficient *= factor;
        constant *= factor;
        return *this;
    }
};

// Free functions, so that variables and numbers convert on either side.
inline Expression operator+(Expression left, const Expression& right) {
    return left += right;
}
inline Expression operator-(Expression left, const Expression& right) {
    return left -= right;
}
inline Expression operator*(Expression expression, double factor) {
    return expression *= factor;
}
inline Expression operator*(double factor, Expression expression) {
    return expression *= factor;
}

enum class Relation { lessOrEqual, equal, greaterOrEqual };

// Priorities as the layout engine counts them: 1000 must hold; below it, a constraint of a higher
// priority is satisfied as far as it can be before any constraint of a lower one counts at all.
inline constexpr double required = 1000;

// `expression relation 0`, at a priority from just above 0 up to `required`.
struct Constraint {
    Expression expression;
    Relation relation = Relation::equal;
    double priority = required;
};

}  // namespace cassowary
