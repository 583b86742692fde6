#include "Platform/UIKit/Cassowary/Row.h"

#include <algorithm>

namespace cassowary {

std::vector<Row::Cell>::iterator Row::find(Symbol symbol) {
    return std::lower_bound(cells_.begin(), cells_.end(), symbol,
                            [](const Cell& cell, Symbol key) { return cell.first < key; });
}

std::vector<Row::Cell>::const_iterator Row::find(Symbol symbol) const {
    return std::lower_bound(cells_.begin(), cells_.end(), symbol,
                            [](const Cell& cell, Symbol key) { return cell.first < key; });
}

double Row::coefficientFor(Symbol symbol) const {
    const auto found = find(symbol);
    return found != cells_.end() && found->first == symbol ? found->second : 0.0;
}

void Row::add(Symbol symbol, double coefficient) {
    const auto found = find(symbol);
    if (found != cells_.end() && found->first == symbol) {
        found->second += coefficient;
        if (nearZero(found->second))
            cells_.erase(found);
        return;
    }
    if (!nearZero(coefficient))
        cells_.insert(found, {symbol, coefficient});
}

void Row::add(const Row& other, double factor) {
    constant_ += other.constant_ * factor;
    if (other.cells_.empty())
        return;
    if (other.cells_.size() == 1) {
        add(other.cells_.front().first, other.cells_.front().second * factor);
        return;
    }
    std::vector<Cell> merged;
    merged.reserve(cells_.size() + other.cells_.size());
    auto mine = cells_.begin();
    auto theirs = other.cells_.begin();
    while (mine != cells_.end() || theirs != other.cells_.end()) {
        if (theirs == other.cells_.end() || (mine != cells_.end() && mine->first < theirs->first)) {
            merged.push_back(*mine++);
        } else if (mine == cells_.end() || theirs->first < mine->first) {
            merged.emplace_back(theirs->first, theirs->second * factor);
            ++theirs;
        } else {
            const double sum = mine->second + theirs->second * factor;
            if (!nearZero(sum))
                merged.emplace_back(mine->first, sum);
            ++mine;
            ++theirs;
        }
    }
    cells_ = std::move(merged);
}

void Row::remove(Symbol symbol) {
    const auto found = find(symbol);
    if (found != cells_.end() && found->first == symbol)
        cells_.erase(found);
}

void Row::reverseSign() {
    constant_ = -constant_;
    for (auto& cell : cells_)
        cell.second = -cell.second;
}

void Row::solveFor(Symbol symbol) {
    const auto found = find(symbol);
    const double factor = -1.0 / found->second;
    cells_.erase(found);
    constant_ *= factor;
    for (auto& cell : cells_)
        cell.second *= factor;
}

void Row::solveFor(Symbol basic, Symbol entering) {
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
