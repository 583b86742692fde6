#pragma once
// The tableau's pieces: symbols (the problem's variables and the solver's own slack, error and
// dummy variables) and rows `basic = constant + Σ coefficient · parameter`, kept sorted by symbol
// so that merging two rows is one linear pass.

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
    constexpr std::uint32_t bits() const { return bits_; }

    friend constexpr bool operator==(Symbol, Symbol) = default;
    friend constexpr bool operator<(Symbol a, Symbol b) { return a.bits_ < b.bits_; }

  private:
    static constexpr int kindBits = 3;
    static constexpr std::uint32_t kindMask = (1u << kindBits) - 1;
    std::uint32_t bits_ = 0;
};

struct SymbolHash {
    std::size_t operator()(Symbol symbol) const { return symbol.bits(); }
};

// Coefficients closer to zero than this are zero: they come from cancelling arithmetic.
inline constexpr double epsilon = 1e-8;
inline bool nearZero(double value) {
    return value < epsilon && value > -epsilon;
}

class Row {
  public:
    using Cell = std::pair<Symbol, double>;

    explicit Row(double constant = 0) : constant_(constant) {}

    double constant() const { return constant_; }
    void addToConstant(double value) { constant_ += value; }
    const std::vector<Cell>& cells() const { return cells_; }
    bool hasParameters() const { return !cells_.empty(); }
    double coefficientFor(Symbol symbol) const;

    // Adds `coefficient` to the symbol's coefficient; a sum near zero removes the cell.
    void add(Symbol symbol, double coefficient);
    // Adds `factor` times the other row, constant included.
    void add(const Row& other, double factor);
    void remove(Symbol symbol);
    void reverseSign();
    // Read as `0 = constant + Σ cells`, turns into `symbol = …`; the symbol must be in the row.
    void solveFor(Symbol symbol);
    // Read as `basic = constant + Σ cells` (with `basic` not in the row), turns into `entering =
    // …`; the entering symbol must be in the row.
    void solveFor(Symbol basic, Symbol entering);
    // Replaces the symbol, if present, by the row `symbol = row`. True when it was present.
    bool substitute(Symbol symbol, const Row& row);

  private:
    std::vector<Cell>::iterator find(Symbol symbol);
    std::vector<Cell>::const_iterator find(Symbol symbol) const;

    double constant_;
    std::vector<Cell> cells_;  // sorted by symbol, no zero coefficients
};

}  // namespace cassowary
