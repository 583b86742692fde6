#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Platform/Tests/UIKit/CassowaryTestSupport.h"
#include "Platform/UIKit/Cassowary/Solver.h"

namespace {

using namespace cassowary;

using namespace cassowary_testing;

// Serials a solver has handed out before a test's own variables.
constexpr std::uint32_t farSerials[] = {0, (1u << 20) - 12, 1u << 20};
void useSerials(Solver& solver, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i)
        solver.makeVariable();
}

// A system over variables x, y, z and w, and the values it must give them.
struct SolvedSystem {
    std::string name;
    std::function<std::vector<Constraint>(Variable x, Variable y, Variable z, Variable w)> build;
    std::vector<double> expected;  // x, y, z, w
};

TEST(CassowarySolver, SolvesTablesOfSystems) {
    const std::vector<SolvedSystem> systems = {
        {"one equality",
         [](auto x, auto, auto, auto) { return std::vector{eq(x - 10)}; },
         {10, 0, 0, 0}},
        {"two equations",
         [](auto x, auto y, auto, auto) {
             return std::vector{eq(x + y - 30), eq(x - 2 * y)};
         },
         {20, 10, 0, 0}},
        // A parent 300 wide at 20; a child inset by 10 on both sides; a grandchild centred in it
        // at half its width (edges are left and right in the parent's space).
        {"nested edges",
         [](auto x, auto y, auto z, auto w) {
             return std::vector{eq(Expression(x) - 20), eq(Expression(y) - 300),
                                // child left z, child width w, in the parent's coordinates
                                eq(Expression(z) - 10),
                                eq(Expression(z) + w - (Expression(y) - 10))};
         },
         {20, 300, 10, 280}},
        {"a preference yields to a required bound",
         [](auto x, auto, auto, auto) {
             return std::vector{ge(x - 10), le(x - 20), eq(x - 50, 750)};
         },
         {20, 0, 0, 0}},
        {"the higher priority wins whatever the order",
         [](auto x, auto, auto, auto) {
             return std::vector{eq(x - 10, 250), eq(x - 20, 750)};
         },
         {20, 0, 0, 0}},
        // Three errors at 250 do not outweigh one at 251: levels are not summed.
        {"levels are lexicographic",
         [](auto x, auto, auto, auto) {
             return std::vector{eq(x - 10, 250), eq(x - 10, 250), eq(x - 10, 250), eq(x - 20, 251)};
         },
         {20, 0, 0, 0}},
        {"inequalities between variables",
         [](auto x, auto y, auto, auto) {
             return std::vector{le(x - y), eq(y - 5), eq(x - 10, 500)};
         },
         {5, 5, 0, 0}},
        // Two labels between 0 and 100 with intrinsic widths 30 and 40: the one that hugs at
        // 251 keeps its width, the other stretches.
        {"hugging decides which view stretches",
         [](auto x, auto y, auto, auto) {
             return std::vector{ge(Expression(x) - 30, 750), le(Expression(x) - 30, 251),
                                ge(Expression(y) - 40, 750), le(Expression(y) - 40, 250),
                                eq(Expression(x) + y - 100)};
         },
         {30, 70, 0, 0}},
        {"compression resistance decides which view shrinks",
         [](auto x, auto y, auto, auto) {
             return std::vector{ge(Expression(x) - 80, 750), le(Expression(x) - 80, 250),
                                ge(Expression(y) - 80, 751), le(Expression(y) - 80, 250),
                                eq(Expression(x) + y - 100)};
         },
         {20, 80, 0, 0}},
        // More terms than are added one by one: x, y and z solved before, each term thrice, a
        // coefficient that cancels.
        {"a long sum of solved and repeated terms",
         [](auto x, auto y, auto z, auto w) {
             Expression sum;
             for (int i = 0; i < 3; ++i)
                 sum += Expression(x) + y + z + w;
             sum += Expression(y) * 2 - Expression(y) * 2;
             return std::vector{eq(x - 1), eq(y - 2), eq(z - 3), eq(sum - 30)};
         },
         {1, 2, 3, 4}},
        // A cell x wide holding a label y wide (hugging, inset by 8 on each side) at z, pinned
        // to both edges of a stack w = 300 wide: the last pin finds every variable solved.
        {"a view sized by its content is stretched to its stack",
         [](auto x, auto y, auto z, auto w) {
             return std::vector{ge(Expression(y) - 40, 750), le(Expression(y) - 40, 250),
                                eq(Expression(x) - y - 16),  eq(Expression(w) - 300),
                                eq(Expression(z)),           eq(Expression(z) + x - w)};
         },
         {300, 284, 0, 300}},
        // The same, the label's hugging required: the pin cannot hold.
        {"a pin to the stack yields to a required content width",
         [](auto x, auto y, auto z, auto w) {
             return std::vector{eq(Expression(y) - 40),         eq(Expression(x) - y - 16),
                                eq(Expression(w) - 300),        eq(Expression(z)),
                                ge(Expression(z) + x - w, 500), le(Expression(z) + x - w, 500)};
         },
         {56, 40, 0, 300}},
        {"a required inequality against two preferences",
         [](auto x, auto y, auto, auto) {
             return std::vector{ge(Expression(y) - x - 10), eq(x - 50, 500), eq(y - 40, 250)};
         },
         {50, 60, 0, 0}},
    };
    const auto solve = [](Solver& solver, const SolvedSystem& system) {
        const Variable x = solver.makeVariable(), y = solver.makeVariable(),
                       z = solver.makeVariable(), w = solver.makeVariable();
        for (const auto& constraint : system.build(x, y, z, w))
            solver.add(constraint);
        const std::vector<double> values{solver.value(x), solver.value(y), solver.value(z),
                                         solver.value(w)};
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], system.expected[i], 1e-6) << "variable " << i;
        return x;
    };
    // Also as a long-lived solver would, its serials far on: a column found by its serial in
    // the table, past it, or some of each.
    for (const std::uint32_t serialsUsed : farSerials)
        for (const auto& system : systems) {
            SCOPED_TRACE(system.name + " after " + std::to_string(serialsUsed) + " serials");
            Solver solver;
            useSerials(solver, serialsUsed);
            solve(solver, system);
        }
    // And restarted after another problem under far names: as a new solver, its names from the
    // first again.
    for (const auto& system : systems) {
        SCOPED_TRACE(system.name + " after a restart");
        Solver solver;
        useSerials(solver, farSerials[2]);
        const Variable a = solver.makeVariable(), b = solver.makeVariable();
        solver.add(eq(Expression(a) - 7));
        solver.add(ge(Expression(b) - a - 10, 100));
        solver.restart();
        EXPECT_EQ(solve(solver, system).id, 1u);
    }
}

// A long sum over variables made far apart (views made among many others): repeated terms and
// cancelling pairs add up as over neighbours.
TEST(CassowarySolver, AddsUpALongSumOverFarApartVariables) {
    Solver solver;
    std::vector<Variable> variables;
    for (int i = 0; i < 10; ++i) {
        useSerials(solver, 1000);
        variables.push_back(solver.makeVariable());
    }
    Expression sum;
    for (const Variable variable : variables)
        sum += Expression(variable) * 2 + variables.front() - variables.front();
    solver.add(eq(sum - 100));
    for (std::size_t i = 1; i < variables.size(); ++i)
        solver.add(eq(Expression(variables[i]) - static_cast<double>(i)));
    // 2 · first + 2 · (1 + … + 9) = 100
    EXPECT_NEAR(solver.value(variables.front()), 5, 1e-9);
}

TEST(CassowarySolver, RemovingAConstraintResolvesFromTheCurrentSolution) {
    Solver solver;
    const Variable x = solver.makeVariable(), y = solver.makeVariable();
    solver.add(eq(x - 10, 250));
    const auto bound = solver.add(le(Expression(x) - y));
    solver.add(eq(y - 4));
    EXPECT_DOUBLE_EQ(solver.value(x), 4);

    const auto before = solver.pivotCount();
    EXPECT_TRUE(solver.remove(bound));
    EXPECT_FALSE(solver.contains(bound));
    EXPECT_FALSE(solver.remove(bound));
    EXPECT_DOUBLE_EQ(solver.value(x), 10);
    EXPECT_DOUBLE_EQ(solver.value(y), 4);
    EXPECT_LE(solver.pivotCount() - before, 2u);
}

TEST(CassowarySolver, ARequiredConflictNamesTheConstraintsAndLeavesTheSolution) {
    Solver solver;
    const Variable x = solver.makeVariable(), y = solver.makeVariable();
    const auto first = solver.add(ge(Expression(y) - x - 10));
    const auto second = solver.add(eq(x - 5));
    solver.add(eq(y - 30, 500));
    EXPECT_DOUBLE_EQ(solver.value(y), 30);

    try {
        solver.add(le(Expression(y) - x));  // y ≤ x contradicts y ≥ x + 10
        FAIL() << "no conflict";
    } catch (const RequiredConflict& conflict) {
        EXPECT_EQ(conflict.constraints(), std::vector<ConstraintId>{first});
        EXPECT_EQ(conflict.domain(), RequiredConflict::errorDomain);
    }
    EXPECT_DOUBLE_EQ(solver.value(x), 5);
    EXPECT_DOUBLE_EQ(solver.value(y), 30);

    // The same for an equality that repeats an existing one with another constant.
    try {
        solver.add(eq(x - 7));
        FAIL() << "no conflict";
    } catch (const RequiredConflict& conflict) {
        EXPECT_EQ(conflict.constraints(), std::vector<ConstraintId>{second});
    }
    EXPECT_DOUBLE_EQ(solver.value(x), 5);
    // An equality that repeats it exactly is no conflict.
    const auto repeat = solver.add(eq(x - 5));
    EXPECT_DOUBLE_EQ(solver.value(x), 5);
    // …until its constant moves away; the old constant stays.
    EXPECT_THROW(solver.setConstant(repeat, -9), RequiredConflict);
    EXPECT_DOUBLE_EQ(solver.value(x), 5);
    // It keeps the constant it had, so asking for the other one again conflicts again.
    EXPECT_THROW(solver.setConstant(repeat, -9), RequiredConflict);
    EXPECT_TRUE(solver.remove(repeat));
    EXPECT_TRUE(solver.remove(second));
    EXPECT_DOUBLE_EQ(solver.value(y), 30);
    EXPECT_LE(solver.value(x), 20 + 1e-9);
}

TEST(CassowarySolver, MovesConstantsIncrementally) {
    Solver solver;
    const Variable x = solver.makeVariable(), y = solver.makeVariable();
    const auto position = solver.add(eq(x - 10, 750));
    const auto limit = solver.add(le(Expression(x) - y));
    const auto top = solver.add(eq(y - 100));
    solver.setConstant(position, -40);
    EXPECT_DOUBLE_EQ(solver.value(x), 40);
    solver.setConstant(position, -140);  // beyond y: the required bound wins
    EXPECT_DOUBLE_EQ(solver.value(x), 100);
    solver.setConstant(top, -200);
    EXPECT_DOUBLE_EQ(solver.value(x), 140);
    EXPECT_DOUBLE_EQ(solver.value(y), 200);

    // A required inequality moved into a contradiction keeps its old constant.
    const auto floor = solver.add(ge(x - 120));
    EXPECT_THROW(solver.setConstant(floor, -300), RequiredConflict);
    EXPECT_DOUBLE_EQ(solver.value(x), 140);
    solver.setConstant(floor, -150);
    EXPECT_DOUBLE_EQ(solver.value(x), 150);
    EXPECT_DOUBLE_EQ(solver.value(y), 200);
    (void)limit;
}

TEST(CassowarySolver, EditVariablesFollowSuggestionsWithinRequiredBounds) {
    Solver solver;
    const Variable left = solver.makeVariable(), width = solver.makeVariable();
    solver.add(ge(Expression(left)));
    solver.add(le(Expression(left) + width - 320));
    // The width's preference outranks the edit; the edit outranks nothing else.
    solver.add(eq(width - 100, 900));
    solver.addEditVariable(left, 750);
    EXPECT_TRUE(solver.hasEditVariable(left));
    const auto before = solver.pivotCount();
    for (const double suggestion : {10.0, 80.0, 200.0, 300.0, -20.0, 50.0}) {
        solver.suggestValue(left, suggestion);
        const double expectedLeft = std::clamp(suggestion, 0.0, 220.0);
        EXPECT_NEAR(solver.value(left), expectedLeft, 1e-9) << suggestion;
        EXPECT_NEAR(solver.value(width), 100, 1e-9) << suggestion;
    }
    EXPECT_LE(solver.pivotCount() - before, 12u);
    solver.removeEditVariable(left);
    EXPECT_FALSE(solver.hasEditVariable(left));
}

// A moved constant reports the variables whose values it may move, and not those of a problem
// it does not touch: the layout engine looks again only at those views.
TEST(CassowarySolver, ReportsTheVariablesAChangeMoves) {
    Solver solver;
    const Variable left = solver.makeVariable(), right = solver.makeVariable();
    const Variable top = solver.makeVariable(), bottom = solver.makeVariable();
    const auto leftEdge = solver.add(eq(left - 10));
    solver.add(eq(Expression(right) - left - 100));
    solver.add(eq(top - 20));
    solver.add(eq(Expression(bottom) - top - 50, 750));
    const auto ids = [](std::vector<Variable> variables) {
        std::vector<std::uint32_t> result;
        for (const auto variable : variables)
            result.push_back(variable.id);
        std::sort(result.begin(), result.end());
        return result;
    };
    EXPECT_EQ(ids(solver.takeChangedVariables()),
              (std::vector{left.id, right.id, top.id, bottom.id}));
    EXPECT_TRUE(solver.takeChangedVariables().empty());

    solver.setConstant(leftEdge, -30);
    EXPECT_DOUBLE_EQ(solver.value(right), 130);
    EXPECT_EQ(ids(solver.takeChangedVariables()), (std::vector{left.id, right.id}));
}

// Random systems changed step by step give what the same constraints give when solved from
// scratch. Every variable has a preferred value at a priority of its own, so the optimum is
// unique.
TEST(CassowarySolver, IncrementalChangesAgreeWithSolvingFromScratch) {
    std::mt19937 random(7);
    constexpr int variableCount = 8;
    for (int round = 0; round < 20; ++round) {
        Solver incremental;
        // The later rounds' symbols straddle the end of the solver's table of columns.
        useSerials(incremental, round < 10 ? 0 : farSerials[1] - 60);
        std::vector<Variable> variables;
        for (int i = 0; i < variableCount; ++i)
            variables.push_back(incremental.makeVariable());
        struct Entry {
            Constraint constraint;
            ConstraintId id;
        };
        std::vector<Entry> entries;
        double nextPriority = 10;
        const auto addRandom = [&](Constraint constraint) {
            try {
                entries.push_back({constraint, incremental.add(constraint)});
            } catch (const RequiredConflict&) {
            }
        };
        for (int i = 0; i < variableCount; ++i) {
            addRandom(eq(Expression(variables[i]) - double(random() % 200), nextPriority));
            nextPriority += 10;
        }
        for (int step = 0; step < 40; ++step) {
            const auto a = variables[random() % variableCount];
            const auto b = variables[random() % variableCount];
            const double constant = double(random() % 100) - 50;
            switch (random() % 5) {
                case 0:
                    addRandom(le(Expression(a) - b + constant));
                    break;
                case 1:
                    addRandom(ge(Expression(a) - b + constant, nextPriority));
                    nextPriority += 10;
                    break;
                case 2:
                    addRandom(eq(Expression(a) - 2 * Expression(b) + constant, nextPriority));
                    nextPriority += 10;
                    break;
                case 3:
                    if (entries.size() > variableCount) {
                        const auto index =
                            variableCount + random() % (entries.size() - variableCount);
                        incremental.remove(entries[index].id);
                        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
                    }
                    break;
                case 4: {
                    auto& entry = entries[random() % entries.size()];
                    try {
                        incremental.setConstant(entry.id, constant);
                        entry.constraint.expression.constant = constant;
                    } catch (const RequiredConflict&) {
                    }
                    break;
                }
            }
            Solver fresh;
            std::vector<Variable> freshVariables;
            for (int i = 0; i < variableCount; ++i)
                freshVariables.push_back(fresh.makeVariable());
            for (const auto& entry : entries) {
                Constraint copy = entry.constraint;
                for (auto& term : copy.expression.terms)
                    term.variable = freshVariables[term.variable.id - variables.front().id];
                fresh.add(copy);
            }
            for (int i = 0; i < variableCount; ++i) {
                ASSERT_NEAR(incremental.value(variables[i]), fresh.value(freshVariables[i]), 1e-6)
                    << "round " << round << " step " << step << " variable " << i;
            }
        }
    }
}

}  // namespace
