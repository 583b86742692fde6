#pragma once
// The function the simplex minimises, with symbolic weights: one row per priority level, and a
// symbol's weight compared level by level from the highest priority down, so that no amount of
// error at a lower priority outweighs any error at a higher one. The symbols whose weight is
// negative are kept in order as the levels change, so that choosing the one to enter the basis
// does not read every level.

#include <boost/unordered/unordered_flat_map.hpp>

#include <set>
#include <vector>

#include "Platform/UIKit/Cassowary/Row.h"

namespace cassowary {

class Objective {
  public:
    // Empty again, keeping storage.
    void clear();
    // Adds `coefficient · symbol` at the priority's level.
    void add(Symbol symbol, double coefficient, double priority);
    // Adds `factor · row` (its parameters; constants do not matter to the optimum).
    void add(const Row& row, double factor, double priority);
    // Replaces the symbol by `row` at every level.
    void substitute(Symbol symbol, const Row& row);
    // The value of the objective's highest level at the current solution.
    double topConstant() const { return levels_.empty() ? 0 : levels_.front().constant; }
    // The terms of all its levels.
    std::size_t termCount() const {
        std::size_t count = 0;
        for (const auto& level : levels_)
            count += level.cells.size();
        return count;
    }

    // The lowest slack or error symbol whose weight is negative (Bland's rule); an invalid symbol
    // when none is: the objective is at its minimum.
    Symbol enteringSymbol() const { return candidates_.empty() ? Symbol() : *candidates_.begin(); }
    // Whether weight(a) / a's coefficient is below weight(b) / b's coefficient, compared level
    // by level.
    bool ratioLess(Symbol a, double coefficientA, Symbol b, double coefficientB) const;

  private:
    struct Level {
        double priority;
        double constant = 0;
        boost::unordered_flat_map<Symbol, double, SymbolHash> cells;  // no zero coefficients

        double coefficientFor(Symbol symbol) const {
            const auto found = cells.find(symbol);
            return found == cells.end() ? 0.0 : found->second;
        }
        void add(Symbol symbol, double coefficient);
        void add(const Row& row, double factor);
    };
    Level& level(double priority);
    // Whether the symbol's weight is negative now; keeps candidates_ in step.
    void refresh(Symbol symbol);
    void refresh(const Row& row);

    std::vector<Level> levels_;  // highest priority first
    // Levels emptied by clear(), whose tables keep their room for the next problem's levels.
    std::vector<Level> spare_;
    std::set<Symbol> candidates_;
};

}  // namespace cassowary
