#include "Platform/UIKit/Cassowary/Objective.h"

#include <algorithm>

namespace cassowary {

Row& Objective::level(double priority) {
    auto found = std::find_if(levels_.begin(), levels_.end(), [priority](const Level& level) {
        return level.priority <= priority;
    });
    if (found != levels_.end() && found->priority == priority)
        return found->row;
    return levels_.insert(found, Level{priority, Row()})->row;
}

void Objective::add(Symbol symbol, double coefficient, double priority) {
    level(priority).add(symbol, coefficient);
}

void Objective::add(const Row& row, double factor, double priority) {
    level(priority).add(row, factor);
}

void Objective::substitute(Symbol symbol, const Row& row) {
    for (auto& level : levels_)
        level.row.substitute(symbol, row);
}

Symbol Objective::enteringSymbol() const {
    Symbol best;
    for (std::size_t index = 0; index < levels_.size(); ++index) {
        for (const auto& [symbol, coefficient] : levels_[index].row.cells()) {
            if (coefficient > -epsilon || !symbol.isPivotable())
                continue;
            if (best.isValid() && !(symbol < best))
                continue;
            // Decided here only when every higher level gives it no weight.
            const bool decidedHere =
                std::all_of(levels_.begin(), levels_.begin() + static_cast<std::ptrdiff_t>(index),
                            [symbol](const Level& higher) {
                                return nearZero(higher.row.coefficientFor(symbol));
                            });
            if (decidedHere)
                best = symbol;
        }
    }
    return best;
}

bool Objective::ratioLess(Symbol a, double coefficientA, Symbol b, double coefficientB) const {
    for (const auto& level : levels_) {
        const double ratioA = level.row.coefficientFor(a) / coefficientA;
        const double ratioB = level.row.coefficientFor(b) / coefficientB;
        if (!nearZero(ratioA - ratioB))
            return ratioA < ratioB;
    }
    return false;
}

}  // namespace cassowary
