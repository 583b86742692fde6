#pragma once
// Generated responses for the tests of whole runs: every part type, signed numbers and dates,
// Base64 files, batchCUD parts across chunks, and the items that the offline case API reads
// (class map, data page, work items and assignments).

#include <cstdint>
#include <string>

#include "LoopbackServer/SynchronizationGenerator.h"

namespace SynchronizationPlans {

using G = SynchronizationGenerator;

inline G::Table casesTable() {
    return {"qxCases",
            {{"qxId", "number", true},
             {"qxLabel", "text"},
             {"qxAmount", "real"},
             {"qxOpen", "boolean"},
             {"qxDue", "date"},
             {"qxAt", "datetime"},
             {"qxTime", "time"},
             {"qxCount", "number"}}};
}

inline G::Table notesTable() {
    return {"qxNotes", {{"qxKey", "text", true}, {"qxText", "text"}}};
}

inline std::string searchHeader() {
    return R"({"responsePartType":"SearchConfiguration","name":"qx_cases",)"
           R"("module":{"name":"fts5","arguments":{"columns":[{"name":"ins_key","isUnindexed":true},)"
           R"({"name":"cid","isUnindexed":true},{"name":"source","isUnindexed":true},)"
           R"({"name":"content"},{"name":"title"},{"name":"description"}],"options":[]}},)"
           R"("sourceTables":[{"name":"qxCases","categoryClass":"QX-qxCases","titleSource":"qxLabel",)"
           R"("descriptionSource":"qxLabel","indexedColumns":["qxLabel"]}]})";
}

inline std::string classMap() {
    return R"({"QX-QXCASES":{"tableName":"qxCases","implementationClassName":"QX-qxCases",)"
           R"("concreteDescendants":["QX-qxCases"]}})";
}

inline std::string dataPage() {
    return R"({"name":"D_qxOpenCases","sources":[{"useImplementationClass":false,)"
           R"("associations":[],"fields":[{"isAssociation":false,"name":".qxLabel",)"
           R"("isFunction":false}],"filters":[{"isAssociation":false,"leftOperand":".qxOpen",)"
           R"("isLeftOperandAFunction":false,"isRightOperandAFunction":false,)"
           R"("dataType":"BOOLEAN","rightOperand":"true","operation":"=","label":"A",)"
           R"("associationClassName":"","associationName":"","useNullIfEmpty":false,)"
           R"("caseInsensitive":false}],"joins":[],"implementationClassName":"QX-qxCases",)"
           R"("filterLogic":"A","dataTransformName":"","dataSourceParameters":[],)"
           R"("usesParametersPage":false,"declaredParameters":[],"qyRuleName":"qxOpenCases"}]})";
}

// A full synchronisation of `scale` times a few hundred items and files and 25,001 records.
inline G::Plan full(std::uint64_t seed, std::size_t scale = 1) {
    G::Plan plan;
    plan.seed = seed;
    plan.fullSync = true;
    plan.segments = {
        G::Items{"qxCase", "C-", 0, 150 * scale, 700},
        G::Files{"qxFile", "F-", 0, 3 * scale, 20'000, "pdf"},
        casesTable(),
        G::Records{casesTable(), 0, 25'001, 0, 0},
        notesTable(),
        G::Records{notesTable(), 0, 300 * scale, 0, 0},
        G::Item{"CLASS-MAP", "CLASS-MAP", classMap()},
        G::Item{"DATA-PAGE-RULE", "D_QXOPENCASES", dataPage()},
        G::Item{"WORKITEM", "QX-QXCASES C-0", R"({"qxObjClass":"QX-qxCases","qxId":"C-0"})"},
        G::Item{"ASSIGN-WORKLIST", "ASSIGN-WORKLIST QX-QXCASES C-0!QXREVIEW",
                R"({"qxRefObjectKey":"QX-QXCASES C-0","qxFlow":"QXREVIEW"})"},
        G::Search{searchHeader()},
        G::Items{"qxCase", "C-", 150 * scale, 50 * scale, 3000},
    };
    return plan;
}

// A delta after full(): new and removed items, a moved and a removed file, changed and deleted
// records, a truncated table and a new search configuration.
inline G::Plan delta(std::uint64_t seed, std::size_t scale = 1) {
    G::Plan plan;
    plan.seed = seed + 1;
    plan.fullSync = false;
    plan.segments = {
        G::Items{"qxCase", "C-", 200 * scale, 40 * scale, 900},
        G::Removals{"qxCase", "C-", 0, 20 * scale},
        G::Moves{"qxFile", "F-", "G-", 0, 1},
        G::Removals{"qxFile", "F-", 1, 1},
        G::Files{"qxFile", "F-", 3 * scale, 2, 9'000, "png"},
        G::Records{casesTable(), 20'000, 12'000, 7, 1},
        G::Truncate{"qxNotes"},
        G::Records{notesTable(), 0, 50, 0, 2},
        G::Search{searchHeader()},
    };
    return plan;
}

}  // namespace SynchronizationPlans
