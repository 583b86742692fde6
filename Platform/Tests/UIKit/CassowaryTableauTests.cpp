// The solver's tableau after a change and its results to the bit: a removed constraint leaves
// rows, columns, cells and the objective as they were before its add, and a fixed sequence of
// calls whose ratio tests tie (small whole coefficients, priorities shared) gives, call after
// call, the values it gave when it was recorded.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Platform/Tests/UIKit/CassowaryTestSupport.h"
#include "Platform/UIKit/Cassowary/Solver.h"

namespace {

using namespace cassowary;

using namespace cassowary_testing;

std::string describeSize(const Solver::TableauSize& size) {
    return std::to_string(size.rows) + " rows, " + std::to_string(size.columns) + " columns, " +
           std::to_string(size.cells) + " cells, " + std::to_string(size.objectiveTerms) +
           " objective terms";
}

// Each kind of constraint, added over a solved system and removed again: the tableau is the one
// from before the add, and so are the values.
TEST(CassowaryTableau, ARemovedConstraintLeavesTheTableauAsBeforeItsAdd) {
    struct Case {
        const char* name;
        Constraint (*make)(Variable x, Variable y, Variable z);
    };
    const Case cases[] = {
        {"a required equality", [](Variable x, Variable, Variable z) { return eq(x - z - 5); }},
        {"a weak equality", [](Variable x, Variable y, Variable) { return eq(x - y, 50); }},
        {"a required inequality that binds",
         [](Variable x, Variable, Variable) { return le(Expression(x) - 20); }},
        {"a required inequality that does not bind",
         [](Variable x, Variable, Variable) { return le(Expression(x) - 500); }},
        {"a weak inequality that binds",
         [](Variable, Variable y, Variable) { return ge(Expression(y) - 90, 300); }},
        {"a weak equality against a stronger one",
         [](Variable x, Variable, Variable) { return eq(x - 70, 100); }},
        {"one over a fresh variable",
         [](Variable, Variable, Variable z) { return eq(z + z - 8, 20); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Solver solver;
        const Variable x = solver.makeVariable(), y = solver.makeVariable(),
                       z = solver.makeVariable();
        solver.add(eq(x - 40, 500));
        solver.add(le(Expression(y) - x));
        solver.add(eq(y - 60, 250));
        solver.add(ge(Expression(x)));
        const Solver::TableauSize before = solver.tableauSize();
        const double values[] = {solver.value(x), solver.value(y), solver.value(z)};

        const ConstraintId added = solver.add(c.make(x, y, z));
        EXPECT_NE(solver.tableauSize(), before) << describeSize(solver.tableauSize());
        ASSERT_TRUE(solver.remove(added));
        EXPECT_EQ(solver.tableauSize(), before) << describeSize(solver.tableauSize()) << " after, "
                                                << describeSize(before) << " before";
        EXPECT_EQ(solver.value(x), values[0]);
        EXPECT_EQ(solver.value(y), values[1]);
        EXPECT_EQ(solver.value(z), values[2]);
    }
}

// FNV-1a over the bits of each value.
struct Digest {
    std::uint64_t hash = 14695981039346656037ull;
    void add(std::uint64_t word) {
        for (int i = 0; i < 8; ++i) {
            hash ^= (word >> (8 * i)) & 0xFF;
            hash *= 1099511628211ull;
        }
    }
};

// The digest of the values after each call of a fixed sequence of adds, removals, moved constants
// and edit suggestions: the variables' bits, and the pivots the calls took.
std::vector<std::uint64_t> replay(unsigned seed) {
    std::mt19937 random(seed);
    Solver solver;
    constexpr int variableCount = 6;
    std::vector<Variable> variables;
    for (int i = 0; i < variableCount; ++i)
        variables.push_back(solver.makeVariable());
    std::vector<ConstraintId> added;
    std::vector<std::uint64_t> digests;
    Digest digest;
    const auto note = [&] {
        for (const Variable variable : variables)
            digest.add(std::bit_cast<std::uint64_t>(solver.value(variable)));
        digest.add(solver.pivotCount());
    };
    // Three priorities only, so that errors of one priority tie in the objective and rows tie in
    // the ratio test.
    const double priorities[] = {required, 500, 100};
    const auto tryAdd = [&](const Constraint& constraint) {
        try {
            added.push_back(solver.add(constraint));
        } catch (const RequiredConflict&) {
            digest.add(0xC0FF11C7);
        }
    };
    for (const Variable variable : variables)
        tryAdd(eq(Expression(variable) - double(random() % 4 * 10), 100));
    solver.addEditVariable(variables[0], 500);
    for (int step = 0; step < 300; ++step) {
        const Variable a = variables[random() % variableCount];
        const Variable b = variables[random() % variableCount];
        const double constant = double(random() % 5) * 10 - 20;
        const double priority = priorities[random() % 3];
        switch (random() % 6) {
            case 0:
                tryAdd(le(Expression(a) - b + constant, priority));
                break;
            case 1:
                tryAdd(ge(Expression(a) + b + constant, priority));
                break;
            case 2:
                tryAdd(eq(Expression(a) - b + constant, priority == required ? 100 : priority));
                break;
            case 3:
                if (added.size() > static_cast<std::size_t>(variableCount)) {
                    const auto index = variableCount + random() % (added.size() - variableCount);
                    solver.remove(added[index]);
                    added.erase(added.begin() + static_cast<std::ptrdiff_t>(index));
                }
                break;
            case 4:
                try {
                    solver.setConstant(added[random() % added.size()], constant);
                } catch (const RequiredConflict&) {
                    digest.add(0x5E7C0257);
                }
                break;
            case 5:
                solver.suggestValue(variables[0], constant * 2);
                break;
        }
        note();
        if (step % 50 == 49)
            digests.push_back(digest.hash);
    }
    return digests;
}

std::string hexDigests(const std::vector<std::uint64_t>& digests) {
    std::string text;
    char word[24];
    for (const auto digest : digests) {
        std::snprintf(word, sizeof word, "0x%016llxull, ", static_cast<unsigned long long>(digest));
        text += word;
    }
    return text;
}

// Recorded from the solver as it is: a change to how it pivots (the ratio test's rule for ties
// among them), substitutes or rounds shows here as the first 50 calls whose digest moved.
TEST(CassowaryTableau, AFixedSequenceOfCallsGivesItsRecordedValuesToTheBit) {
    struct Golden {
        unsigned seed;
        std::vector<std::uint64_t> digests;  // after every 50 calls
    };
    const Golden goldens[] = {
        {1,
         {0x0555ddc3f4557d51ull, 0xb40481fdb36ba67cull, 0xd1d71a8ef0816c49ull,
          0x98cf956634c74e3bull, 0x87992e4c509ef910ull, 0xdb7609b03cffe3e3ull}},
        {2,
         {0x48b5d416e077b57aull, 0x0a23c834a0e329e3ull, 0xf51008c6ba4f8269ull,
          0x720e2113d5906677ull, 0xc1f1c020f179f973ull, 0x0ed3a3934fdaf4b6ull}},
        {3,
         {0x9bda075b6883e9adull, 0x83e9f22d0469160bull, 0x4d63510a762198faull,
          0x70beb9fb92bd1e3dull, 0x638de98d2fc893faull, 0x9782acfa24b875ecull}},
    };
    for (const auto& golden : goldens) {
        SCOPED_TRACE("seed " + std::to_string(golden.seed));
        const auto digests = replay(golden.seed);
        EXPECT_EQ(digests, golden.digests) << "now: " << hexDigests(digests);
        // The sequence is its own: the same calls give the same bits again.
        EXPECT_EQ(replay(golden.seed), digests);
    }
}

}  // namespace
