/*
 * Keeps the simplex objective as one level of weights per priority, highest first, and tracks in
 * candidates_ the pivotable symbols whose weight is negative. A change to a level is followed by a
 * refresh of the symbols it touched, so that enteringSymbol can rely on the set. Levels emptied by
 * clear wait in spare_ until level takes them again.
 */
#include "Platform/UIKit/Cassowary/Objective.h"

#include <algorithm>

namespace cassowary {

void Objective::clear() {
    for (auto& level : levels_) {
        level.constant = 0;
        level.cells.clear();
        spare_.push_back(std::move(level));
    }
    levels_.clear();
    candidates_.clear();
}

void Objective::Level::add(Symbol symbol, double coefficient) {
    const auto [found, inserted] = cells.try_emplace(symbol, coefficient);
    if (inserted) {
        if (nearZero(coefficient))
            cells.erase(found);
        return;
    }
    found->second += coefficient;
    if (nearZero(found->second))
        cells.erase(found);
}

void Objective::Level::add(const Row& row, double factor) {
    constant += row.constant() * factor;
    // A single cell goes through the other overload, which also drops a new coefficient near zero.
    if (row.cells().size() == 1) {
        add(row.cells().front().first, row.cells().front().second * factor);
        return;
    }
    // As a merge of sorted rows does: a new cell is kept whatever its size.
    for (const auto& [symbol, coefficient] : row.cells()) {
        const auto [found, inserted] = cells.try_emplace(symbol, coefficient * factor);
        if (inserted)
            continue;
        found->second += coefficient * factor;
        if (nearZero(found->second))
            cells.erase(found);
    }
}

Objective::Level& Objective::level(double priority) {
    // Finds the first level not above the priority: among 1000, 750 and 250, asking for 500 stops
    // at 250 and inserts before it, which keeps the order.
    auto found = std::find_if(levels_.begin(), levels_.end(), [priority](const Level& level) {
        return level.priority <= priority;
    });
    if (found != levels_.end() && found->priority == priority)
        return *found;
    if (spare_.empty())
        return *levels_.insert(found, Level{priority});
    Level& level = *levels_.insert(found, std::move(spare_.back()));
    spare_.pop_back();
    // Constant and cells were reset by clear, so the priority is all that is left to set.
    level.priority = priority;
    return level;
}

void Objective::add(Symbol symbol, double coefficient, double priority) {
    level(priority).add(symbol, coefficient);
    refresh(symbol);
}

void Objective::add(const Row& row, double factor, double priority) {
    level(priority).add(row, factor);
    refresh(row);
}

void Objective::substitute(Symbol symbol, const Row& row) {
    bool present = false;
    for (auto& level : levels_) {
        const auto found = level.cells.find(symbol);
        if (found == level.cells.end())
            continue;
        // Read before the erase, which ends the life of the cell. A weight of 2 on a symbol whose
        // row is 3 + 4s adds 6 to the constant and 8 to s.
        const double coefficient = found->second;
        level.cells.erase(found);
        level.add(row, coefficient);
        present = true;
    }
    if (!present)
        return;
    // Refreshed after the loop, since the sign depends on all levels; the replaced symbol now has
    // no weight and leaves candidates_.
    refresh(symbol);
    refresh(row);
}

void Objective::refresh(Symbol symbol) {
    if (!symbol.isPivotable())
        return;
    // Decided at the highest level that gives it weight.
    bool negative = false;
    for (const auto& level : levels_) {
        const double coefficient = level.coefficientFor(symbol);
        // A weight of 1 at 1000 and -5 at 250 counts as positive, as the lower level is not
        // reached.
        if (nearZero(coefficient))
            continue;
        negative = coefficient <= -epsilon;
        break;
    }
    if (negative)
        candidates_.insert(symbol);
    else if (!candidates_.empty())
        candidates_.erase(symbol);
}

void Objective::refresh(const Row& row) {
    for (const auto& cell : row.cells())
        refresh(cell.first);
}

// Neither coefficient may be zero, since both divide. Weights 2 and 4 over coefficients 1 and 2
// tie at 2, so the next level decides; a tie throughout gives false.
bool Objective::ratioLess(Symbol a, double coefficientA, Symbol b, double coefficientB) const {
    for (const auto& level : levels_) {
        const double ratioA = level.coefficientFor(a) / coefficientA;
        const double ratioB = level.coefficientFor(b) / coefficientB;
        if (!nearZero(ratioA - ratioB))
            return ratioA < ratioB;
    }
    return false;
}

}  // namespace cassowary
