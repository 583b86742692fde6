// Renumbering a row's paths after a row of its list was removed: only the list's own index
// changes, never an outer list's or an inner one's.

#include <gtest/gtest.h>

#include "Orvane/ViewModels/RecordListDelegates.h"

namespace orvane::view {
namespace {

TEST(WithUpdatedRecordIndex, ReplacesOnlyTheIndexOfTheNamedList) {
    struct Case {
        const char* name;
        const char* listName;
        std::int32_t index;
        const char* expected;
    };
    for (const Case& c : {
             Case{"Orders[3].Lines[2].Qty", "Orders[3].Lines", 1, "Orders[3].Lines[1].Qty"},
             // Nested lists: the outer index is not the row's.
             Case{"Orders[3].Lines[0].Qty", "Orders[3].Lines", 1, "Orders[3].Lines[1].Qty"},
             Case{"Orders[3].Lines[0].Parts[4].Id", "Orders[3].Lines", 2,
                  "Orders[3].Lines[2].Parts[4].Id"},
             // A context path relative to the list: the index after its last segment.
             Case{".Lines[5]", "Orders[3].Lines", 0, ".Lines[0]"},
             Case{"Items[10].Name", "Items", 7, "Items[7].Name"},
             // Without the list's name: the last index.
             Case{"Items[2]", "", 0, "Items[0]"},
             Case{"Note", "Items", 1, "Note"},
             Case{"", "Items", 1, ""},
         }) {
        SCOPED_TRACE(std::string(c.name) + " in " + c.listName);
        EXPECT_EQ(withUpdatedRecordIndex(c.name, c.listName, c.index), c.expected);
    }
}

}  // namespace
}  // namespace orvane::view
