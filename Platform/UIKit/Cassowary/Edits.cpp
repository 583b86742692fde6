/*
 * Moves a constraint's constant inside an already solved tableau, so that a small change costs a
 * few pivots instead of a new solve. suggestValue goes through setConstant, where shiftConstant
 * adjusts the row constants and lists the rows that turned negative in infeasible_, and
 * dualOptimize then repairs them. An edit variable is an equality below required priority whose
 * constant is the negated suggestion, so addEditVariable has to come before suggestValue.
 */
#include "Platform/UIKit/Cassowary/Solver.h"

#include <cmath>
#include <utility>
#include <vector>

#include "Platform/Foundation/Precondition.h"

// Changes to a solved system: a constraint's constant moved, and the edit variables whose values
// are suggested.
namespace cassowary {

void Solver::shiftConstant(const Record& record, double delta, std::vector<Symbol>& touched) {
    // In `expression + sign·marker + … = 0`, a constant larger by delta is the same system with
    // the marker replaced by (marker' + delta / sign).
    const double shift = delta / record.markerSign;
    // A basic symbol stands in no other row, so a basic marker takes the whole change in its own
    // constant.
    if (Row* basic = findRow(record.marker)) {
        basic->addToConstant(-shift);
        touched.push_back(record.marker);
        // A negative dummy is left out: it must be zero, which pivoting on sign cannot restore, so
        // setConstant tests it.
        if (basic->constant() < 0 && !record.marker.isDummy())
            infeasible_.push_back(record.marker);
        return;
    }
    const auto* holders = column(record.marker);
    if (!holders)
        return;
    for (const Symbol symbol : *holders) {
        Row& row = rowOf(symbol);
        // With x = 100 - marker and sign 1, going from x - 100 to x - 120 gives shift -20, and x's
        // constant grows by -1 · -20 to 120.
        row.addToConstant(row.coefficientFor(record.marker) * shift);
        noteChanged(symbol);
        touched.push_back(symbol);
        if (symbol.isRestricted() && row.constant() < 0)
            infeasible_.push_back(symbol);
    }
}

void Solver::setConstant(ConstraintId constraint, double constant) {
    veltra::precondition(std::isfinite(constant), "A constraint's constant is not finite");
    const auto found = records_.find(constraint);
    veltra::precondition(found != records_.end(), "The constraint is not in the solver");
    Record& record = found->second;
    const double delta = constant - record.constraint.expression.constant;
    if (delta == 0)
        return;
    if (record.marker.isDummy() && isBasic(record.marker)) {
        // A required equality that repeats others: only adding it anew tells whether the new
        // constant still agrees with them.
        const Constraint kept = record.constraint;
        // Both copies are taken before remove, so record is not read after it.
        Constraint changed = kept;
        changed.expression.constant = constant;
        remove(constraint);
        try {
            insertConstraint(constraint, changed);
        } catch (const RequiredConflict&) {
            // Puts the old constraint back under the same id before the caller sees the conflict.
            insertConstraint(constraint, kept);
            throw;
        }
        return;
    }

    std::vector<Symbol> touched;
    shiftConstant(record, delta, touched);
    std::vector<ConstraintId> blocking;
    bool holds = true;
    // Only a row whose constant moved can have left a required equality unmet.
    for (const Symbol symbol : touched) {
        // No pivot has run since shiftConstant, so each touched symbol still has a row.
        const Row& row = rowOf(symbol);
        if (symbol.isDummy() && !nearZero(row.constant())) {
            blocking = requiredOwners(symbol, row);
            holds = false;
            break;
        }
    }
    if (holds)
        holds = dualOptimize(blocking);
    if (holds) {
        // Stored only on success, because the next delta is measured from the constant the rows
        // really hold.
        record.constraint.expression.constant = constant;
        return;
    }
    // Pivots may have changed the basis, so after the shift is undone the infeasible rows are
    // collected afresh from the whole tableau.
    infeasible_.clear();
    touched.clear();
    shiftConstant(record, -delta, touched);
    for (std::size_t place = 0; place < rows_.size(); ++place) {
        const Symbol symbol = basics_[place];
        if (symbol.isValid() && symbol.isRestricted() && rows_[place].constant() < 0)
            infeasible_.push_back(symbol);
    }
    std::vector<ConstraintId> ignored;
    dualOptimize(ignored);
    // The conflict names the other constraints, not the one being changed.
    std::erase(blocking, constraint);
    throw RequiredConflict(std::move(blocking));
}

void Solver::addEditVariable(Variable variable, double priority) {
    veltra::precondition(priority < required, "An edit variable cannot be required");
    if (edits_.contains(variable.id))
        return;
    // Starting from the present value, the new equality already holds and moves nothing.
    const double current = value(variable);
    const ConstraintId constraint =
        add(Constraint{Expression(variable) - current, Relation::equal, priority});
    edits_.emplace(variable.id, Edit{constraint, current});
}

void Solver::removeEditVariable(Variable variable) {
    if (const auto found = edits_.find(variable.id); found != edits_.end()) {
        // Copied out because erase invalidates found.
        const ConstraintId constraint = found->second.constraint;
        edits_.erase(found);
        remove(constraint);
    }
}

bool Solver::hasEditVariable(Variable variable) const {
    return edits_.contains(variable.id);
}

void Solver::suggestValue(Variable variable, double value) {
    const auto found = edits_.find(variable.id);
    veltra::precondition(found != edits_.end(), "The variable is not an edit variable");
    found->second.value = value;
    setConstant(found->second.constraint, -value);
}

}  // namespace cassowary
