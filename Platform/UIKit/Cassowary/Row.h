#pragma once
// The tableau's pieces: symbols (the problem's variables and the solver's own slack, error and
// dummy variables) and rows `basic = constant + Σ coefficient · parameter`, kept sorted by symbol
// so that merging two rows is one linear pass.

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace cassowary {

// A symbol's kind lives in its low bits, so symbols order by creation and carry their kind without
// a table. External symbols are the problem's variables (unrestricted); slack and error symbols
// are restricted to values of 0 or more; dummies mark required equalities and stay 0.
class Symbol {
  public:
    enum class Kind : std::uint32_t { invalid = 0, external = 1, slack = 2, error = 3, dummy = 4 };

    constexpr Symbol() = default;
    constexpr Symbol(Kind kind, std::uint32_t serial)
        : bits_((serial << kindBits) | static_cast<std::uint32_t>(kind)) {}

    constexpr Kind kind() const { return static_cast<Kind>(bits_ & kindMask); }
    constexpr std::uint32_t serial() const { return bits_ >> kindBits; }
    constexpr bool isValid() const { return kind() != Kind::invalid; }
    constexpr bool isExternal() const { return kind() == Kind::external; }
    constexpr bool isDummy() const { return kind() == Kind::dummy; }
    // Slack and error symbols: the only ones that may enter the basis while optimising.
    constexpr bool isPivotable() const { return kind() == Kind::slack || kind() == Kind::error; }
    // Rows of restricted symbols must keep a constant of 0 or more.
    constexpr bool isRestricted() const { return !isExternal() && !isDummy(); }
    constexpr std::uint32_t bits() const { return bits_; }

    friend constexpr bool operator==(Symbol, Symbol) = default;
    friend constexpr bool operator<(Symbol a, Symbol b) { return a.bits_ < b.bits_; }

  private:
    static constexpr int kindBits = 3;
    static constexpr std::uint32_t kindMask = (1u << kindBits) - 1;
    std::uint32_t bits_ = 0;
};

struct SymbolHash {
    // Serials are dense: spread them over the table's buckets.
    std::size_t operator()(Symbol symbol) const {
        return static_cast<std::size_t>(symbol.bits()) * 0x9E3779B97F4A7C15ull;
    }
};

// Coefficients closer to zero than this are zero: they come from cancelling arithmetic.
inline constexpr double epsilon = 1e-8;
inline bool nearZero(double value) {
    return value < epsilon && value > -epsilon;
}

class Row {
  public:
    using Cell = std::pair<Symbol, double>;
    // Most rows of a layout hold a few cells (a view's edge and the slack and error symbols of
    // its neighbours' constraints, and the markers of the required ones that placed it): up to
    // twelve live in place, which covers the rows a label's size constraints grow to.
    static constexpr std::size_t inlineCells = 12;
    using Cells = boost::container::small_vector<Cell, inlineCells>;

    explicit Row(double constant = 0) : constant_(constant) {}

    double constant() const { return constant_; }
    // Empty, keeping storage.
    void clear() {
        constant_ = 0;
        cells_.clear();
    }
    void addToConstant(double value) { constant_ += value; }
    const Cells& cells() const { return cells_; }
    bool hasParameters() const { return !cells_.empty(); }
    double coefficientFor(Symbol symbol) const;

    // Adds `coefficient` to the symbol's coefficient; a sum near zero removes the cell.
    void add(Symbol symbol, double coefficient) { add(symbol, coefficient, ignore); }
    // Adds `factor` times the other row, constant included.
    void add(const Row& other, double factor) { add(other, factor, ignore); }
    // The same, telling `changed(symbol, true)` of each cell that appears and
    // `changed(symbol, false)` of each that disappears, so that an index of the cells follows.
    template <class Changed>
    void add(Symbol symbol, double coefficient, Changed&& changed);
    template <class Changed>
    void add(const Row& other, double factor, Changed&& changed);
    // Adds cells in any order, a symbol perhaps more than once, with one sort: a sum of many
    // rows costs their size, where adding them one by one would merge the growing row each time.
    void addCells(std::vector<Cell> cells);
    void remove(Symbol symbol);
    // Removes the symbol's cell; its coefficient, 0 when it had none.
    double take(Symbol symbol);
    void reverseSign();
    // Read as `0 = constant + Σ cells`, turns into `symbol = …`; the symbol must be in the row.
    void solveFor(Symbol symbol);
    // Read as `basic = constant + Σ cells` (with `basic` not in the row), turns into `entering =
    // …`; the entering symbol must be in the row.
    void solveFor(Symbol basic, Symbol entering);
    // Replaces the symbol, if present, by the row `symbol = row`. True when it was present.
    bool substitute(Symbol symbol, const Row& row);

  private:
    static constexpr auto ignore = [](Symbol, bool) {};
    // The first cell not below the symbol.
    Cells::iterator find(Symbol symbol) {
        return cells_.begin() + (std::as_const(*this).find(symbol) - cells_.cbegin());
    }
    Cells::const_iterator find(Symbol symbol) const {
        // A row held in place is read in order: fewer steps than halving it, and no call.
        if (cells_.size() > inlineCells)
            return findFar(symbol);
        auto cell = cells_.cbegin();
        while (cell != cells_.cend() && cell->first < symbol)
            ++cell;
        return cell;
    }
    Cells::const_iterator findFar(Symbol symbol) const;
    // How many of the cells' symbols this row does not hold.
    std::size_t newSymbols(const Cells& cells) const;

    double constant_;
    Cells cells_;  // sorted by symbol, no zero coefficients
};

template <class Changed>
void Row::add(Symbol symbol, double coefficient, Changed&& changed) {
    // A symbol newer than every one in the row (a constraint's own marker) goes at the end.
    if (cells_.empty() || cells_.back().first < symbol) {
        if (!nearZero(coefficient)) {
            cells_.push_back({symbol, coefficient});
            changed(symbol, true);
        }
        return;
    }
    const auto found = find(symbol);
    if (found != cells_.end() && found->first == symbol) {
        found->second += coefficient;
        if (nearZero(found->second)) {
            cells_.erase(found);
            changed(symbol, false);
        }
        return;
    }
    if (!nearZero(coefficient)) {
        cells_.insert(found, {symbol, coefficient});
        changed(symbol, true);
    }
}

template <class Changed>
void Row::add(const Row& other, double factor, Changed&& changed) {
    constant_ += other.constant_ * factor;
    if (other.cells_.empty())
        return;
    if (other.cells_.size() == 1) {
        add(other.cells_.front().first, other.cells_.front().second * factor, changed);
        return;
    }
    if (cells_.empty()) {
        // Every cell of theirs is new here (a constraint's row begun with a solved variable).
        cells_.reserve(other.cells_.size());
        for (const auto& [symbol, coefficient] : other.cells_) {
            cells_.emplace_back(symbol, coefficient * factor);
            changed(symbol, true);
        }
        return;
    }
    // Merged from the back into room made at the end: no second buffer, and a long row keeps
    // the storage it grew to.
    const auto& theirs = other.cells_;
    auto mine = static_cast<std::ptrdiff_t>(cells_.size()) - 1;
    auto their = static_cast<std::ptrdiff_t>(theirs.size()) - 1;
    // The merge needs room for the cells of theirs that are not mine. Where a row held in place
    // could only hold both together if they share cells, the shared ones are counted first: a
    // substitution mostly cancels or meets cells the row already has, and the row need not move
    // to the heap for them.
    std::size_t room = theirs.size();
    if (const std::size_t capacity = cells_.capacity(); cells_.size() + room > capacity) {
        if (capacity == inlineCells && std::max(cells_.size(), room) <= capacity)
            room = newSymbols(theirs);
        if (const std::size_t needed = cells_.size() + room; needed > capacity)
            cells_.reserve(std::max(needed, 2 * capacity));
    }
    // Room made one cell at a time: resizing a small_vector goes through its general insert.
    for (std::size_t i = 0; i < room; ++i)
        cells_.emplace_back();
    auto out = static_cast<std::ptrdiff_t>(cells_.size());
    while (their >= 0) {
        const Cell& next = theirs[static_cast<std::size_t>(their)];
        if (mine >= 0 && next.first < cells_[static_cast<std::size_t>(mine)].first) {
            cells_[static_cast<std::size_t>(--out)] = cells_[static_cast<std::size_t>(mine--)];
        } else if (mine >= 0 && next.first == cells_[static_cast<std::size_t>(mine)].first) {
            const double sum = cells_[static_cast<std::size_t>(mine)].second + next.second * factor;
            if (!nearZero(sum))
                cells_[static_cast<std::size_t>(--out)] = {next.first, sum};
            else
                changed(next.first, false);
            --mine;
            --their;
        } else {
            cells_[static_cast<std::size_t>(--out)] = {next.first, next.second * factor};
            changed(next.first, true);
            --their;
        }
    }
    // Cells of mine below the first of theirs stay where they are; close the gap after them.
    const auto kept = mine + 1;
    if (out != kept) {
        std::move(cells_.begin() + out, cells_.end(), cells_.begin() + kept);
        cells_.erase(cells_.end() - (out - kept), cells_.end());
    }
}

}  // namespace cassowary
