#include "Platform/UIKit/Cassowary/Solver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "Platform/Foundation/Precondition.h"

namespace cassowary {

namespace {

// Priorities at or below 0 would drop a constraint from the objective altogether.
constexpr double lowestPriority = 1e-3;
// Expressions of more terms than this are turned into a row with one sort.
constexpr std::size_t gatheredFrom = 8;
// The artificial objective outranks every real level.
constexpr double artificialPriority = 2 * required;

bool isRequired(double priority) {
    return priority >= required;
}

bool allDummies(const Row& row) {
    return std::all_of(row.cells().begin(), row.cells().end(),
                       [](const Row::Cell& cell) { return cell.first.isDummy(); });
}

}  // namespace

RequiredConflict::RequiredConflict(std::vector<ConstraintId> constraints)
    : Error(errorDomain, requiredConflictCode,
            {{NSLocalizedDescriptionKey,
              std::string("A required constraint cannot hold together with ") +
                  std::to_string(constraints.size()) + " required constraint(s)."}}),
      constraints_(std::move(constraints)) {}

Solver::Solver() = default;
Solver::~Solver() = default;

Variable Solver::makeVariable() {
    return Variable{nextSerial_++};
}

Symbol Solver::newSymbol(Symbol::Kind kind) {
    return Symbol(kind, nextSerial_++);
}

Row Solver::makeRow(const Constraint& constraint, double priority, Record& record) {
    const auto& expression = constraint.expression;
    veltra::precondition(std::isfinite(expression.constant),
                         "A constraint's constant is not finite");
    Row row(expression.constant);
    // A long sum (the heights above a stack's last view) is gathered and sorted once.
    const bool gather = expression.terms.size() > gatheredFrom;
    std::vector<Row::Cell> gathered;
    for (const auto& term : expression.terms) {
        veltra::precondition(term.variable && std::isfinite(term.coefficient),
                             "A constraint's term has no variable or no finite coefficient");
        if (nearZero(term.coefficient))
            continue;
        const Symbol symbol = external(term.variable);
        const Row* basic = findRow(symbol);
        if (!gather) {
            if (basic)
                row.add(*basic, term.coefficient);
            else
                row.add(symbol, term.coefficient);
        } else if (basic) {
            row.addToConstant(basic->constant() * term.coefficient);
            for (const auto& [parameter, coefficient] : basic->cells())
                gathered.emplace_back(parameter, coefficient * term.coefficient);
        } else {
            gathered.emplace_back(symbol, term.coefficient);
        }
    }
    if (gather)
        row.addCells(std::move(gathered));
    if (constraint.relation == Relation::equal) {
        if (isRequired(priority)) {
            record.marker = newSymbol(Symbol::Kind::dummy);
            record.markerSign = 1;
            row.add(record.marker, 1);
        } else {
            // expression = plus - minus, both errors weighed.
            record.marker = newSymbol(Symbol::Kind::error);
            record.other = newSymbol(Symbol::Kind::error);
            record.markerSign = -1;
            row.add(record.marker, -1);
            row.add(record.other, 1);
        }
    } else {
        // expression + slack = 0 for ≤, expression - slack = 0 for ≥; an error term undoes the
        // slack of a constraint that may give way.
        const double sign = constraint.relation == Relation::lessOrEqual ? 1.0 : -1.0;
        record.marker = newSymbol(Symbol::Kind::slack);
        record.markerSign = sign;
        row.add(record.marker, sign);
        if (!isRequired(priority)) {
            record.other = newSymbol(Symbol::Kind::error);
            row.add(record.other, -sign);
        }
    }
    if (row.constant() < 0)
        row.reverseSign();
    return row;
}

Symbol Solver::chooseSubject(const Row& row, const Record& record) const {
    for (const auto& cell : row.cells()) {
        if (cell.first.isExternal())
            return cell.first;
    }
    // A new restricted symbol with a negative coefficient takes the (non-negative) constant.
    // The constraint's own symbols are the newest: their cells, if any, end the row.
    const auto& cells = row.cells();
    const auto coefficientFor = [&cells](Symbol symbol) {
        for (auto cell = cells.rbegin(); cell != cells.rend() && !(cell->first < symbol); ++cell) {
            if (cell->first == symbol)
                return cell->second;
        }
        return 0.0;
    };
    for (const Symbol candidate : {record.marker, record.other}) {
        if (candidate.isPivotable() && coefficientFor(candidate) < 0)
            return candidate;
    }
    return {};
}

ConstraintId Solver::add(const Constraint& constraint) {
    const ConstraintId id = nextConstraint_++;
    insertConstraint(id, constraint);
    return id;
}

void Solver::insertConstraint(ConstraintId id, const Constraint& constraint) {
    const double priority = std::isnan(constraint.priority)
                                ? required
                                : std::clamp(constraint.priority, lowestPriority, required);
    // Made in its table at once, the constraint copied there; it leaves again if the constraint
    // cannot hold (its markers are nobody's until it is in).
    const auto slot = records_.try_emplace(id, constraint, priority).first;
    Record& record = slot->second;
    Row row = makeRow(constraint, priority, record);
    Symbol subject = chooseSubject(row, record);
    if (!subject.isValid() && allDummies(row)) {
        if (!nearZero(row.constant())) {
            RequiredConflict conflict(requiredOwners({}, row));
            records_.erase(slot);
            throw conflict;
        }
        subject = record.marker;
    }
    if (subject.isValid()) {
        row.solveFor(subject);
        insertRow(subject, std::move(row));
    } else if (insertByOnePivot(row)) {
    } else {
        std::vector<ConstraintId> blocking;
        if (!addWithArtificialVariable(row, blocking)) {
            optimize(objective_);
            records_.erase(id);
            throw RequiredConflict(std::move(blocking));
        }
    }
    addRecord(id, record);
    optimize(objective_);
}

void Solver::addRecord(ConstraintId id, const Record& record) {
    slotsFor(record.marker).owner = id;
    if (record.other.isValid())
        slotsFor(record.other).owner = id;
    if (!isRequired(record.priority)) {
        for (const Symbol symbol : {record.marker, record.other}) {
            if (symbol.kind() == Symbol::Kind::error)
                addErrorToObjective(symbol, record.priority);
        }
    }
}

void Solver::insertRow(Symbol basic, Row&& row) {
    // The holders are read where they are and the column let go after: no row gains the basic
    // symbol meanwhile, though the pool may move as other columns come (hence the places).
    if (Slots* slots = findSlots(basic); slots && slots->column != 0) {
        const std::uint32_t place = slots->column - 1;
        for (std::size_t i = 0; i < columns_[place].holders.size(); ++i) {
            const Symbol holder = columns_[place].holders[i];
            Row& existing = rowOf(holder);
            const double coefficient = existing.take(basic);
            addToRow(holder, existing, row, coefficient);
            if (holder.isRestricted() && existing.constant() < 0)
                infeasible_.push_back(holder);
        }
        // Slots of later symbols live in a hash map that the loop may have grown.
        releaseColumn(basic, *findSlots(basic));
    }
    objective_.substitute(basic, row);
    if (artificial_)
        artificial_->substitute(basic, row);
    placeRow(basic, std::move(row));
}

void Solver::placeRow(Symbol basic, Row&& row) {
    for (const auto& cell : row.cells())
        addToColumn(cell.first, basic);
    noteChanged(basic);
    std::uint32_t place;
    if (freeRows_.empty()) {
        place = static_cast<std::uint32_t>(rows_.size());
        rows_.push_back(std::move(row));
        basics_.push_back(basic);
    } else {
        place = freeRows_.back();
        freeRows_.pop_back();
        rows_[place] = std::move(row);
        basics_[place] = basic;
    }
    slotsFor(basic).row = place + 1;
}

Row Solver::extractRow(Symbol basic) {
    Slots& slots = *findSlots(basic);
    const std::uint32_t place = slots.row - 1;
    Row row = std::move(rows_[place]);
    rows_[place].clear();
    basics_[place] = Symbol();
    freeRows_.push_back(place);
    slots.row = 0;
    releaseSlots(basic, slots);
    for (const auto& cell : row.cells())
        dropFromColumn(cell.first, basic);
    noteChanged(basic);
    return row;
}

void Solver::addToRow(Symbol basic, Row& row, const Row& other, double factor) {
    row.add(other, factor, [this, basic](Symbol symbol, bool added) {
        if (added)
            addToColumn(symbol, basic);
        else
            dropFromColumn(symbol, basic);
    });
    noteChanged(basic);
}

void Solver::growSlots(std::size_t size) {
    slots_.resize(std::min<std::size_t>(std::max(size, 2 * slots_.size()), denseSerials));
}

Solver::Slots& Solver::laterSlotsFor(Symbol symbol) {
    return laterSlots_[symbol];
}

const Solver::Slots* Solver::findLaterSlots(Symbol symbol) const {
    const auto found = laterSlots_.find(symbol);
    return found == laterSlots_.end() ? nullptr : &found->second;
}

void Solver::releaseColumn(Symbol symbol, Slots& slots) {
    Column& column = columns_[slots.column - 1];
    column.holders.clear();
    column.positions.reset();
    freeColumns_.push_back(slots.column - 1);
    slots.column = 0;
    releaseSlots(symbol, slots);
}

Solver::Holders Solver::takeColumn(Symbol symbol) {
    Slots* slots = findSlots(symbol);
    if (!slots || slots->column == 0)
        return {};
    Holders holders = std::move(columns_[slots->column - 1].holders);
    releaseColumn(symbol, *slots);
    return holders;
}

void Solver::addToOtherColumn(Symbol symbol, Symbol basic) {
    Slots& slots = slotsFor(symbol);
    if (slots.column == 0)
        slots.column = newColumn();
    Column& column = columns_[slots.column - 1];
    if (column.positions || column.holders.size() == column.holders.capacity()) [[unlikely]]
        addToLongColumn(column, basic);
    else
        column.holders.push_back(basic);
}

std::uint32_t Solver::newColumn() {
    if (freeColumns_.empty()) {
        columns_.emplace_back();
        return static_cast<std::uint32_t>(columns_.size());
    }
    const std::uint32_t place = freeColumns_.back();
    freeColumns_.pop_back();
    return place + 1;
}

void Solver::addToLongColumn(Column& column, Symbol basic) {
    column.holders.push_back(basic);
    if (column.positions)
        column.positions->emplace(basic, column.holders.size() - 1);
}

void Solver::indexHolders(Column& column) {
    column.positions = std::make_unique<Column::Positions>();
    column.positions->reserve(2 * column.holders.size());
    for (std::size_t i = 0; i < column.holders.size(); ++i)
        column.positions->emplace(column.holders[i], i);
}

void Solver::dropFromOtherColumn(Symbol symbol, Symbol basic) {
    Slots* slots = findSlots(symbol);
    if (!slots || slots->column == 0)
        return;
    Column& column = columns_[slots->column - 1];
    if (!column.positions && column.holders.size() > Column::indexedFrom)
        indexHolders(column);
    auto& [holders, positions] = column;
    std::size_t at = holders.size();
    if (positions) {
        if (const auto position = positions->find(basic); position != positions->end())
            at = position->second;
    } else {
        at = static_cast<std::size_t>(std::find(holders.begin(), holders.end(), basic) -
                                      holders.begin());
    }
    if (at == holders.size())
        return;
    // The last holder takes the place of the one that goes.
    holders[at] = holders.back();
    if (positions) {
        (*positions)[holders[at]] = at;
        positions->erase(basic);
    }
    holders.pop_back();
    if (holders.empty())
        releaseColumn(symbol, *slots);
}

const Solver::Holders* Solver::column(Symbol symbol) const {
    const Slots* slots = findSlots(symbol);
    return !slots || slots->column == 0 ? nullptr : &columns_[slots->column - 1].holders;
}

void Solver::noteChanged(Symbol basic) {
    if (!basic.isExternal())
        return;
    const std::uint32_t id = basic.serial();
    if (id >= changedMarks_.size())
        changedMarks_.resize(std::max<std::size_t>(id + 1, changedMarks_.size() * 2));
    if (!changedMarks_[id]) {
        changedMarks_[id] = true;
        changed_.push_back(id);
    }
}

std::vector<Variable> Solver::takeChangedVariables() {
    std::vector<Variable> variables;
    variables.reserve(changed_.size());
    for (const auto id : changed_) {
        variables.push_back(Variable{id});
        changedMarks_[id] = false;
    }
    changed_.clear();
    return variables;
}

bool Solver::addWithArtificialVariable(const Row& row, std::vector<ConstraintId>& blocking) {
    const Symbol artificial = newSymbol(Symbol::Kind::slack);
    placeRow(artificial, Row(row));
    artificial_ = std::make_unique<Objective>();
    artificial_->add(row, 1, artificialPriority);
    optimize(*artificial_);
    const bool feasible = nearZero(artificial_->topConstant());
    artificial_.reset();

    if (isBasic(artificial)) {
        Row artificialRow = extractRow(artificial);
        if (!feasible) {
            // The row is at its minimum above zero: the required markers in it hold it there.
            blocking = requiredOwners({}, artificialRow);
            return false;
        }
        if (artificialRow.hasParameters()) {
            Symbol entering;
            for (const auto& cell : artificialRow.cells()) {
                if (cell.first.isPivotable()) {
                    entering = cell.first;
                    break;
                }
            }
            // Only dummies: the constraint repeats required ones; one of its dummies stays basic.
            if (!entering.isValid())
                entering = artificialRow.cells().front().first;
            artificialRow.solveFor(artificial, entering);
            insertRow(entering, std::move(artificialRow));
        }
    }
    // Non-basic, the artificial variable is 0: it leaves the rows without changing a value.
    for (const Symbol holder : takeColumn(artificial))
        rowOf(holder).remove(artificial);
    objective_.substitute(artificial, Row());
    return feasible;
}

bool Solver::insertByOnePivot(Row& row) {
    // What the artificial variable's phase does when its first pivot takes the artificial row
    // out, done without the artificial row: the same entering symbol (the lowest with a negative
    // weight in the row), the same ratio test (the artificial row, newest, comes last and wins
    // only by more than epsilon) and the same arithmetic, so the tableau comes out as it would.
    if (row.cells().size() < 3)
        return false;
    Symbol entering;
    double coefficient = 0;
    for (const auto& [symbol, value] : row.cells()) {
        if (symbol.isPivotable() && !nearZero(value) && value <= -epsilon) {
            entering = symbol;
            coefficient = value;
            break;
        }
    }
    // The artificial row itself must limit the entering symbol.
    if (!entering.isValid() || coefficient >= -epsilon)
        return false;
    double bestRatio = std::numeric_limits<double>::infinity();
    leavingRow(entering, bestRatio);
    if (!(-row.constant() / coefficient < bestRatio - epsilon))
        return false;
    // The artificial objective must end at zero with no weight left, or the phase goes on.
    const double factor = -1.0 / coefficient;
    if (!nearZero(row.constant() + row.constant() * factor * coefficient))
        return false;
    for (const auto& [symbol, value] : row.cells()) {
        if (symbol != entering && !nearZero(value + value * factor * coefficient))
            return false;
    }
    newSymbol(Symbol::Kind::slack);  // the artificial symbol's serial, so later ones match
    row.solveFor(entering);
    insertRow(entering, std::move(row));
    ++pivots_;
    return true;
}

void Solver::addErrorToObjective(Symbol error, double priority) {
    if (const Row* row = findRow(error))
        objective_.add(*row, 1, priority);
    else
        objective_.add(error, 1, priority);
}

void Solver::removeErrorFromObjective(Symbol error, double priority) {
    if (const Row* row = findRow(error))
        objective_.add(*row, -1, priority);
    else
        objective_.add(error, -1, priority);
}

void Solver::optimize(Objective& objective) {
    for (;;) {
        const Symbol entering = objective.enteringSymbol();
        if (!entering.isValid())
            return;
        double bestRatio = std::numeric_limits<double>::infinity();
        const Symbol leaving = leavingRow(entering, bestRatio);
        // Weights are sums of non-negative errors, so the objective is bounded below.
        veltra::precondition(leaving.isValid(), "The layout objective is unbounded");
        pivot(entering, leaving);
    }
}

Symbol Solver::leavingRow(Symbol entering, double& bestRatio) const {
    // The restricted row that limits the entering symbol first; ties go to the lowest symbol.
    Symbol leaving;
    if (const auto* holders = column(entering)) {
        for (const Symbol symbol : *holders) {
            if (symbol.isExternal())
                continue;
            const Row& row = rowOf(symbol);
            const double coefficient = row.coefficientFor(entering);
            if (coefficient >= -epsilon)
                continue;
            const double ratio = -row.constant() / coefficient;
            if (ratio < bestRatio - epsilon ||
                (ratio <= bestRatio + epsilon && leaving.isValid() && symbol < leaving)) {
                bestRatio = std::min(ratio, bestRatio);
                leaving = symbol;
            }
        }
    }
    return leaving;
}

bool Solver::dualOptimize(std::vector<ConstraintId>& blocking) {
    while (!infeasible_.empty()) {
        const Symbol leaving = infeasible_.back();
        infeasible_.pop_back();
        const Row* found = findRow(leaving);
        if (!found || found->constant() >= -epsilon)
            continue;
        const Row& row = *found;
        Symbol entering;
        double enteringCoefficient = 0;
        for (const auto& [symbol, coefficient] : row.cells()) {
            if (coefficient <= epsilon || !symbol.isPivotable())
                continue;
            if (!entering.isValid() ||
                objective_.ratioLess(symbol, coefficient, entering, enteringCoefficient)) {
                entering = symbol;
                enteringCoefficient = coefficient;
            }
        }
        if (!entering.isValid()) {
            // Nothing can raise the row to zero: required constraints hold it below.
            blocking = requiredOwners(leaving, row);
            infeasible_.clear();
            return false;
        }
        pivot(entering, leaving);
    }
    return true;
}

void Solver::pivot(Symbol entering, Symbol leaving) {
    Row row = extractRow(leaving);
    row.solveFor(leaving, entering);
    insertRow(entering, std::move(row));
    ++pivots_;
}

Symbol Solver::markerLeavingRow(Symbol marker) const {
    // Prefer the restricted row that the marker limits first, then any restricted row, then an
    // unrestricted one, so that restricted rows stay feasible.
    Symbol first, second, third;
    double firstRatio = std::numeric_limits<double>::infinity();
    double secondRatio = firstRatio;
    const auto* holders = column(marker);
    if (!holders)
        return {};
    for (const Symbol symbol : *holders) {
        const Row& row = rowOf(symbol);
        const double coefficient = row.coefficientFor(marker);
        if (coefficient == 0)
            continue;
        if (symbol.isExternal()) {
            if (!third.isValid() || symbol < third)
                third = symbol;
        } else if (coefficient < 0) {
            const double ratio = -row.constant() / coefficient;
            if (ratio < firstRatio || (ratio == firstRatio && symbol < first)) {
                firstRatio = ratio;
                first = symbol;
            }
        } else {
            const double ratio = row.constant() / coefficient;
            if (ratio < secondRatio || (ratio == secondRatio && symbol < second)) {
                secondRatio = ratio;
                second = symbol;
            }
        }
    }
    return first.isValid() ? first : second.isValid() ? second : third;
}

Solver::TableauSize Solver::tableauSize() const {
    TableauSize size;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (basics_[i].isValid()) {
            ++size.rows;
            size.cells += rows_[i].cells().size();
        }
    }
    size.columns = columns_.size() - freeColumns_.size();
    size.objectiveTerms = objective_.termCount();
    return size;
}

bool Solver::remove(ConstraintId constraint) {
    const auto found = records_.find(constraint);
    if (found == records_.end())
        return false;
    const Record record = std::move(found->second);
    records_.erase(found);
    for (const Symbol symbol : {record.marker, record.other}) {
        if (Slots* slots = symbol.isValid() ? findSlots(symbol) : nullptr) {
            slots->owner = 0;
            releaseSlots(symbol, *slots);
        }
    }
    if (!isRequired(record.priority)) {
        for (const Symbol symbol : {record.marker, record.other}) {
            if (symbol.kind() == Symbol::Kind::error)
                removeErrorFromObjective(symbol, record.priority);
        }
    }
    if (isBasic(record.marker)) {
        extractRow(record.marker);
    } else if (const Symbol leaving = markerLeavingRow(record.marker); leaving.isValid()) {
        Row markerRow = extractRow(leaving);
        markerRow.solveFor(leaving, record.marker);
        // The marker's row is dropped: substituting it eliminates the constraint.
        for (const Symbol holder : takeColumn(record.marker)) {
            Row& row = rowOf(holder);
            const double coefficient = row.take(record.marker);
            addToRow(holder, row, markerRow, coefficient);
        }
        objective_.substitute(record.marker, markerRow);
        ++pivots_;
    }
    // The second symbol cancels with the marker; drop any numerical remainder.
    if (record.other.isValid() && isBasic(record.other))
        extractRow(record.other);
    optimize(objective_);
    return true;
}

void Solver::clear() {
    for (const Symbol basic : basics_)
        noteChanged(basic);
    forgetConstraints();
    std::fill(slots_.begin(), slots_.end(), Slots());
}

void Solver::forgetConstraints() {
    rows_.clear();
    basics_.clear();
    freeRows_.clear();
    columns_.clear();
    freeColumns_.clear();
    laterSlots_.clear();
    records_.clear();
    edits_.clear();
    infeasible_.clear();
    objective_.clear();
    artificial_.reset();
}

void Solver::restart() {
    forgetConstraints();
    // The names start again: the slots are made anew as they are reached.
    slots_.clear();
    nextSerial_ = 1;
    changed_.clear();
    changedMarks_.clear();
}

void Solver::reset() {
    restart();
    nextConstraint_ = 1;
    pivots_ = 0;
}

void Solver::reserve(std::size_t constraints) {
    // A constraint makes one row and names one or two symbols of its own. The tables only grow
    // here, and by at least half: a boost table asked to hold fewer than it has room for moves
    // into smaller storage (and the next long form back into larger), and a list that grows by
    // exactly what one change adds is copied whole on each.
    const auto grow = [](auto& list, std::size_t size) {
        if (size > list.capacity())
            list.reserve(std::max(size, list.capacity() + list.capacity() / 2));
    };
    grow(rows_, rows_.size() + constraints);
    grow(basics_, basics_.size() + constraints);
    if (const std::size_t size = records_.size() + constraints; size > records_.max_load())
        records_.reserve(size);
}

bool Solver::contains(ConstraintId constraint) const {
    return records_.contains(constraint);
}

std::vector<ConstraintId> Solver::requiredOwners(Symbol basic, const Row& row) const {
    std::vector<ConstraintId> owners;
    const auto note = [&](Symbol symbol) {
        const Slots* slots = findSlots(symbol);
        if (!slots || slots->owner == 0)
            return;
        const ConstraintId owner = slots->owner;
        const auto record = records_.find(owner);
        if (record != records_.end() && isRequired(record->second.priority) &&
            std::find(owners.begin(), owners.end(), owner) == owners.end()) {
            owners.push_back(owner);
        }
    };
    if (basic.isValid())
        note(basic);
    for (const auto& cell : row.cells())
        note(cell.first);
    std::sort(owners.begin(), owners.end());
    return owners;
}

}  // namespace cassowary
