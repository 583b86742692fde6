/*
 * Does the arithmetic that keeps a row an equation over cells sorted by symbol. Lookups return the
 * first cell not below a symbol, so callers must still check for equality before using it. Bulk
 * sums are gathered into a second sorted row and merged in one pass, while pivots rescale the row
 * around the cell they take out. None of this reports which cells come or go, so a caller that
 * indexes cells must update its index itself.
 */
#include "Platform/UIKit/Cassowary/Row.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace cassowary {

Row::Cells::const_iterator Row::findFar(Symbol symbol) const {
    return std::lower_bound(cells_.begin(), cells_.end(), symbol,
                            [](const Cell& cell, Symbol key) { return cell.first < key; });
}

// Both lists must be sorted, since `mine` only moves forward. A row holding symbols 2 and 5, given
// 2, 3 and 7, counts 3 and 7 and returns 2.
std::size_t Row::newSymbols(const Cells& cells) const {
    std::size_t count = 0;
    auto mine = cells_.begin();
    for (const auto& cell : cells) {
        while (mine != cells_.end() && mine->first < cell.first)
            ++mine;
        if (mine == cells_.end() || cell.first < mine->first)
            ++count;
    }
    return count;
}

double Row::coefficientFor(Symbol symbol) const {
    const auto found = find(symbol);
    return found != cells_.end() && found->first == symbol ? found->second : 0.0;
}

void Row::addCells(std::vector<Cell> cells) {
    if (cells.empty())
        return;
    Row sum;
    const auto [low, high] = std::minmax_element(
        cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.first < b.first; });
    // Serials fill the high bits, so the lowest and highest symbols also bound the serials. Places
    // go by serial alone, so two symbols must not share one.
    const std::uint32_t first = low->first.serial();
    const std::size_t span = high->first.serial() - first + 1;
    if (span <= 8 * cells.size()) {
        // Serials close together (the cells of a stack's views, made one after the other): each
        // symbol's sum goes to its place in a table over their range, in the order the cells
        // come, as sorting them stably and adding neighbours would; the table is read in order.
        // A place holds a sum once its symbol is set: only the symbols start cleared.
        std::vector<Symbol> symbols(span);
        const auto sums = std::make_unique_for_overwrite<double[]>(span);
        std::size_t distinct = 0;
        for (const auto& [symbol, coefficient] : cells) {
            const std::size_t place = symbol.serial() - first;
            if (symbols[place].isValid()) {
                sums[place] += coefficient;
            } else {
                symbols[place] = symbol;
                sums[place] = coefficient;
                ++distinct;
            }
        }
        sum.cells_.reserve(distinct);
        for (std::size_t place = 0; place < span; ++place) {
            if (symbols[place].isValid())
                sum.cells_.emplace_back(symbols[place], sums[place]);
        }
    } else {
        std::stable_sort(cells.begin(), cells.end(),
                         [](const Cell& a, const Cell& b) { return a.first < b.first; });
        for (const auto& cell : cells) {
            if (!sum.cells_.empty() && sum.cells_.back().first == cell.first)
                sum.cells_.back().second += cell.second;
            else
                sum.cells_.push_back(cell);
        }
    }
    // Filtered only once the sums are complete, as a partial sum may pass through zero: 1, -1, 3
    // must leave 3. It can't wait for the merge, because an empty row copies cells unchecked.
    sum.cells_.erase(std::remove_if(sum.cells_.begin(), sum.cells_.end(),
                                    [](const Cell& cell) { return nearZero(cell.second); }),
                     sum.cells_.end());
    add(sum, 1.0);
}

void Row::remove(Symbol symbol) {
    const auto found = find(symbol);
    if (found != cells_.end() && found->first == symbol)
        cells_.erase(found);
}

double Row::take(Symbol symbol) {
    const auto found = find(symbol);
    if (found == cells_.end() || found->first != symbol)
        return 0;
    // Read before erasing, which moves later cells into this place.
    const double coefficient = found->second;
    cells_.erase(found);
    return coefficient;
}

void Row::reverseSign() {
    constant_ = -constant_;
    for (auto& cell : cells_)
        cell.second = -cell.second;
}

void Row::solveFor(Symbol symbol) {
    const auto found = find(symbol);
    // Dividing by the negated coefficient isolates the symbol: 0 = 6 - 2x + y has factor 0.5 and
    // becomes x = 3 + 0.5y.
    const double factor = -1.0 / found->second;
    cells_.erase(found);
    constant_ *= factor;
    for (auto& cell : cells_)
        cell.second *= factor;
}

void Row::solveFor(Symbol basic, Symbol entering) {
    // Moves `basic` to the right-hand side: b = 6 - 2x becomes 0 = 6 - 2x - b, then x = 3 - 0.5b.
    add(basic, -1.0);
    solveFor(entering);
}

bool Row::substitute(Symbol symbol, const Row& row) {
    const auto found = find(symbol);
    if (found == cells_.end() || found->first != symbol)
        return false;
    const double coefficient = found->second;
    cells_.erase(found);
    add(row, coefficient);
    return true;
}

}  // namespace cassowary
