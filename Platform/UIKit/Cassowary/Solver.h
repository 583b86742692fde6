#pragma once
// An incremental solver of linear equalities and inequalities with priorities: the Cassowary
// algorithm (Badros, Borning and Stuckey, "The Cassowary linear arithmetic constraint solving
// algorithm", ACM TOCHI 2001). Required constraints always hold; the others are satisfied as far
// as they can be, higher priorities first. Constraints are added and removed one at a time, a
// constraint's constant moves, and edit variables take suggested values, each re-solving from
// the current solution with a few pivots. The tableau keeps, for each symbol, the rows it appears
// in, so that a pivot or a moved constant touches only those rows: the cost of a change follows
// what it touches, not the size of the problem. Not thread-safe: one owner uses it.

#include <boost/container/small_vector.hpp>
#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/UIKit/Cassowary/Expression.h"
#include "Platform/UIKit/Cassowary/Objective.h"
#include "Platform/UIKit/Cassowary/Row.h"

namespace cassowary {

// Names a constraint added to one solver; never reused by it.
using ConstraintId = std::uint32_t;

// A required constraint that cannot hold together with the required constraints already there.
// The solver is left as it was before the call.
class RequiredConflict : public Error {
  public:
    static constexpr const char* errorDomain = "CassowaryErrorDomain";
    static constexpr std::int64_t requiredConflictCode = 1;

    // `constraints`: the one being added or changed first, then those it conflicts with.
    explicit RequiredConflict(std::vector<ConstraintId> constraints);
    const std::vector<ConstraintId>& constraints() const { return constraints_; }

  private:
    std::vector<ConstraintId> constraints_;
};

class Solver {
  public:
    Solver();
    ~Solver();
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;

    Variable makeVariable();

    // Adds the constraint and re-solves. Throws RequiredConflict when it is required and cannot
    // hold; priorities are clamped to (0, required].
    ConstraintId add(const Constraint& constraint);
    // Removes the constraint and re-solves; false when it is not in the solver.
    bool remove(ConstraintId constraint);
    // Forgets every constraint and edit variable at once, far cheaper than removing them one by
    // one; variables keep their names and are all 0 again.
    void clear();
    // As clear(), and the names are given out again from the first: an owner that made and let
    // go of many (screens opened and closed) keeps tables the size of what it holds now. The
    // variables it keeps it makes again, in the order it made them; the pivots stay counted.
    void restart();
    // As a new solver, variables' names included, but keeping its tables' storage.
    void reset();
    bool contains(ConstraintId constraint) const;
    // Makes room for this many more constraints, so that adding them grows no table.
    void reserve(std::size_t constraints);
    // Gives the constraint's expression a new constant and re-solves from the current solution.
    // Throws RequiredConflict, keeping the old constant, when a required constraint can then no
    // longer hold.
    void setConstant(ConstraintId constraint, double constant);

    // An edit variable takes suggested values at the priority (below required): each suggestion
    // re-solves incrementally, as when a user drags what the variable positions.
    void addEditVariable(Variable variable, double priority);
    void removeEditVariable(Variable variable);
    bool hasEditVariable(Variable variable) const;
    void suggestValue(Variable variable, double value);

    // The variable's value in the current solution (0 for a variable nothing constrains).
    double value(Variable variable) const {
        const Row* row = findRow(external(variable));
        return row ? row->constant() : 0.0;
    }

    // Simplex pivots made since the solver was made; shows how incremental a change was.
    std::size_t pivotCount() const { return pivots_; }
    // The names (variables' and the solver's own symbols') given out since it was made or
    // restarted: what its tables by name cover.
    std::uint32_t namesGiven() const { return nextSerial_ - 1; }
    // What the tableau holds: its rows, the symbols some row holds (each a column of the
    // index), the cells of the rows and the objective's terms. A constraint added and removed
    // leaves them as they were.
    struct TableauSize {
        std::size_t rows = 0;
        std::size_t columns = 0;
        std::size_t cells = 0;
        std::size_t objectiveTerms = 0;
        bool operator==(const TableauSize&) const = default;
    };
    TableauSize tableauSize() const;
    // The variables whose values may have changed since the last call, each once.
    std::vector<Variable> takeChangedVariables();

  private:
    struct Record {
        Record(const Constraint& constraint, double priority)
            : constraint(constraint), priority(priority) {}

        Constraint constraint;
        double priority;
        Symbol marker;
        Symbol other;  // the second error symbol, or the error symbol of an inequality
        // The marker's coefficient in `expression + marker·sign + … = 0`.
        double markerSign = 1;
    };
    struct Edit {
        ConstraintId constraint;
        double value;
    };

    Symbol newSymbol(Symbol::Kind kind);
    static Symbol external(Variable variable) {
        return Symbol(Symbol::Kind::external, variable.id);
    }
    Row makeRow(const Constraint& constraint, double priority, Record& record);
    Symbol chooseSubject(const Row& row, const Record& record) const;
    // Adds the row through an artificial variable; false when it cannot be made feasible, with
    // the tableau as before and `blocking` naming the required constraints in the way.
    bool addWithArtificialVariable(const Row& row, std::vector<ConstraintId>& blocking);
    // Inserts the row as the artificial variable's phase would when that phase is one pivot that
    // takes the artificial row out (the common case: a view's edge already placed by its own
    // constraints, pinned to its stack's); false, with nothing changed, otherwise.
    bool insertByOnePivot(Row& row);
    // The row that leaves when `entering` enters, by the ratio test, starting from `bestRatio`
    // (left at the winning ratio); invalid when no restricted row limits it.
    Symbol leavingRow(Symbol entering, double& bestRatio) const;
    // Makes `basic = row` a row of the tableau, substituting it wherever the symbol appears.
    void insertRow(Symbol basic, Row&& row);
    // Puts the row into the tableau as it is, or takes it out, keeping the columns in step.
    void placeRow(Symbol basic, Row&& row);
    Row extractRow(Symbol basic);
    // Adds `factor · other` to the tableau's row of `basic`.
    void addToRow(Symbol basic, Row& row, const Row& other, double factor);
    // The rows the symbol appears in, taken out of the index (the symbol is leaving them all).
    // A parameter is mostly held by a few rows (a view's edge by its own constraints and those
    // of its neighbours): those live in place.
    using Holders = boost::container::small_vector<Symbol, 8>;
    Holders takeColumn(Symbol symbol);
    inline void addToColumn(Symbol symbol, Symbol basic);
    // addToColumn() for a symbol without a column, or whose column must grow or knows its
    // holders' places.
    void addToOtherColumn(Symbol symbol, Symbol basic);
    inline void dropFromColumn(Symbol symbol, Symbol basic);
    // dropFromColumn() for a symbol of the later ones, or whose column is long.
    void dropFromOtherColumn(Symbol symbol, Symbol basic);
    const Holders* column(Symbol symbol) const;
    void noteChanged(Symbol basic);
    void addErrorToObjective(Symbol error, double priority);
    void removeErrorFromObjective(Symbol error, double priority);
    void optimize(Objective& objective);
    // Restores feasibility of the rows listed as infeasible while keeping the objective optimal;
    // false, with `blocking` naming the required constraints in the way, when it cannot.
    bool dualOptimize(std::vector<ConstraintId>& blocking);
    // Makes `entering` basic in place of `leaving`.
    void pivot(Symbol entering, Symbol leaving);
    // The row whose basic symbol leaves so that the marker can be dropped.
    Symbol markerLeavingRow(Symbol marker) const;
    // Moves the constraint's marker by `delta` in the tableau (its constant by -delta·sign);
    // `touched` gets the rows whose constants moved.
    void shiftConstant(const Record& record, double delta, std::vector<Symbol>& touched);
    // The required constraints whose markers appear in the row (and the basic symbol's owner).
    std::vector<ConstraintId> requiredOwners(Symbol basic, const Row& row) const;
    // The tableau, the records and the edit variables emptied, their storage kept; the slots as
    // they are.
    void forgetConstraints();
    // Adds the constraint under the given name; throws RequiredConflict as add().
    void insertConstraint(ConstraintId id, const Constraint& constraint);
    // Gives the record's markers their owner and its errors their weights.
    void addRecord(ConstraintId id, const Record& record);

    std::uint32_t nextSerial_ = 1;
    ConstraintId nextConstraint_ = 1;
    // The basic symbols of the rows a parameter appears in. A long column (a stack's width, read
    // by every view it holds) also knows where each holder is once one has left it, so that
    // others leave in one step; a column that only grows (a first layout) keeps no index.
    struct Column {
        using Positions = boost::unordered_flat_map<Symbol, std::size_t, SymbolHash>;
        static constexpr std::size_t indexedFrom = 32;
        Holders holders;
        std::unique_ptr<Positions> positions;
    };
    // What the tableau holds for one symbol: its row while it is basic, the rows it appears in
    // while it is a parameter (each a place in its pool + 1, 0 for none), and the constraint it
    // marks. A symbol finds them by its serial in a table, so that reaching a row or keeping the
    // columns in step costs an array access rather than a hash lookup. Serials are not reused
    // while a long-lived engine adds and removes constraints (only once it restarts the solver),
    // so the table covers only the first `denseSerials` of them (12 MB at most); later symbols
    // find theirs through a hash map.
    struct Slots {
        std::uint32_t row = 0;
        std::uint32_t column = 0;
        ConstraintId owner = 0;
        bool empty() const { return row == 0 && column == 0 && owner == 0; }
    };
    static constexpr std::uint32_t denseSerials = 1u << 20;
    // The symbol's slots, made if need be / its slots if it has any (nullptr otherwise).
    Slots& slotsFor(Symbol symbol) {
        const std::uint32_t serial = symbol.serial();
        if (serial >= denseSerials) [[unlikely]]
            return laterSlotsFor(symbol);
        if (serial >= slots_.size()) [[unlikely]]
            growSlots(serial + 1);
        return slots_[serial];
    }
    const Slots* findSlots(Symbol symbol) const {
        const std::uint32_t serial = symbol.serial();
        if (serial >= denseSerials) [[unlikely]]
            return findLaterSlots(symbol);
        return serial < slots_.size() ? &slots_[serial] : nullptr;
    }
    Slots* findSlots(Symbol symbol) {
        return const_cast<Slots*>(std::as_const(*this).findSlots(symbol));
    }
    // A later symbol's slots leave the hash map once they hold nothing.
    void releaseSlots(Symbol symbol, const Slots& slots) {
        if (symbol.serial() >= denseSerials && slots.empty()) [[unlikely]]
            laterSlots_.erase(symbol);
    }
    Slots& laterSlotsFor(Symbol symbol);
    const Slots* findLaterSlots(Symbol symbol) const;
    void growSlots(std::size_t size);
    // The symbol's row, if it is basic.
    const Row* findRow(Symbol symbol) const {
        const Slots* slots = findSlots(symbol);
        return slots && slots->row != 0 ? &rows_[slots->row - 1] : nullptr;
    }
    Row* findRow(Symbol symbol) { return const_cast<Row*>(std::as_const(*this).findRow(symbol)); }
    bool isBasic(Symbol symbol) const { return findRow(symbol) != nullptr; }
    // The row of a symbol known to be basic.
    Row& rowOf(Symbol symbol) { return rows_[findSlots(symbol)->row - 1]; }
    const Row& rowOf(Symbol symbol) const { return rows_[findSlots(symbol)->row - 1]; }
    // Where each holder of a long column is, from now on.
    static void indexHolders(Column& column);
    // Returns the symbol's column to the pool.
    void releaseColumn(Symbol symbol, Slots& slots);
    // A column from the pool: its place + 1.
    std::uint32_t newColumn();
    // Adds a holder to a column that must grow or that knows its holders' places.
    static void addToLongColumn(Column& column, Symbol basic);
    std::vector<Slots> slots_;  // by serial
    boost::unordered_flat_map<Symbol, Slots, SymbolHash> laterSlots_;
    // The rows, in a pool reused as rows leave, with the basic symbol of each (invalid while
    // its place is free).
    std::vector<Row> rows_;
    std::vector<Symbol> basics_;
    std::vector<std::uint32_t> freeRows_;
    std::vector<Column> columns_;
    std::vector<std::uint32_t> freeColumns_;
    boost::unordered_flat_map<ConstraintId, Record> records_;
    boost::unordered_flat_map<std::uint32_t, Edit> edits_;  // by variable
    std::vector<Symbol> infeasible_;
    Objective objective_;
    // While a row is added through an artificial variable, the objective that drives it to zero.
    std::unique_ptr<Objective> artificial_;
    std::size_t pivots_ = 0;
    // The variables changed since they were last taken, by id, in the order they changed, and a
    // mark per id: taking them costs what changed, not every variable the solver ever saw.
    std::vector<std::uint32_t> changed_;
    std::vector<bool> changedMarks_;
};

inline void Solver::addToColumn(Symbol symbol, Symbol basic) {
    // This runs for every cell a row gains: a column in place with room takes the holder here.
    if (const std::uint32_t serial = symbol.serial(); serial < slots_.size()) [[likely]] {
        if (const std::uint32_t place = slots_[serial].column; place != 0) {
            Column& column = columns_[place - 1];
            if (!column.positions && column.holders.size() < column.holders.capacity()) {
                column.holders.push_back(basic);
                return;
            }
        }
    }
    addToOtherColumn(symbol, basic);
}

inline void Solver::dropFromColumn(Symbol symbol, Symbol basic) {
    // This runs for every cell a row loses: a short column gives up the holder here, the last
    // holder taking its place.
    if (const std::uint32_t serial = symbol.serial(); serial < slots_.size()) [[likely]] {
        Slots& slots = slots_[serial];
        if (slots.column == 0)
            return;
        Column& column = columns_[slots.column - 1];
        if (auto& holders = column.holders;
            !column.positions && holders.size() <= Column::indexedFrom) {
            const auto at = std::find(holders.begin(), holders.end(), basic);
            if (at == holders.end())
                return;
            *at = holders.back();
            holders.pop_back();
            if (holders.empty())
                releaseColumn(symbol, slots);
            return;
        }
    }
    dropFromOtherColumn(symbol, basic);
}

}  // namespace cassowary
