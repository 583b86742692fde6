// A multi-record list on a live screen: rows removed and created keep their fields' names in
// row order.

#include <gtest/gtest.h>

#include "Orvane/Engine/Widget/Intent.h"
#include "Orvane/Tests/UseCases/TreeHarness.h"
#include "Orvane/Tests/ViewModels/HostHarness.h"
#include "Orvane/WidgetModel/RecordListStates.h"

namespace orvane::host_tests {
namespace {

using testing::formResponse;
using testing::HostHarness;

class RecordListHostTest : public ::testing::Test {
  protected:
    std::shared_ptr<view::MultiRecordListWidget> items() const {
        return std::dynamic_pointer_cast<view::MultiRecordListWidget>(harness.named("Items"));
    }
    // The names of the rows' fields, in row order.
    std::vector<std::string> rowFieldNames() const {
        std::vector<std::string> names;
        for (const view::WidgetPtr& row : *items()->viewModel()->children())
            for (const view::WidgetPtr& widget : view::flatten(row, true)) {
                view::WidgetStatePtr state = widget->state();
                const auto* field = view::stateAs<view::FieldState>(state.get());
                if (field && widget != items())
                    names.push_back(field->name);
            }
        return names;
    }

    HostHarness harness;
};

TEST_F(RecordListHostTest, RemovingTheMiddleRowRenamesTheRowsThatFollow) {
    harness.build(formResponse("[" + std::string(testing::kItemsReference) + "]",
                               R"({"Items": [{"Name": "a"}, {"Name": "b"}, {"Name": "c"}]})",
                               testing::kItemsView));
    ASSERT_TRUE(items());
    ASSERT_EQ(rowFieldNames(),
              (std::vector<std::string>{"Items[0].Name", "Items[1].Name", "Items[2].Name"}));
    std::vector<view::WidgetPtr> rows = *items()->viewModel()->children();
    const view::WidgetPtr last = rows[2];

    items()->removeRecord(rows[1]->id());
    harness.dispatchers->drain();
    EXPECT_EQ(rowFieldNames(), (std::vector<std::string>{"Items[0].Name", "Items[1].Name"}));
    EXPECT_EQ(items()->viewModel()->children()->back(), last);
    EXPECT_TRUE(rows[1]->viewModel()->scope().isDisposed());
    const auto* list = view::stateAs<view::RecordListState>(items()->state().get());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->selectedRecords, (std::vector<view::IdRef>{rows[0]->id(), last->id()}));

    // A created row takes the next index.
    items()->createRecord();
    ASSERT_TRUE(harness.drainUntil([&] { return items()->viewModel()->children()->size() == 3; }));
    EXPECT_EQ(rowFieldNames(),
              (std::vector<std::string>{"Items[0].Name", "Items[1].Name", "Items[2].Name"}));
}

}  // namespace
}  // namespace orvane::host_tests
