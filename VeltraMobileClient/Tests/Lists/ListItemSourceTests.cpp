/*
 * Runs a list source over an in-memory data source that keeps a log of each count and each range
 * it is asked for. The tests tell a real reload from a call that did nothing by the length of
 * those logs. The fixture shares one data source object between the test and the list source, so a
 * test can set its prepare error just before preparing. Outcomes of a preparation are awaited by
 * pumping the main queue, while filtering and prefetching are checked as soon as the call returns.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/OSLog/CapturingOSLogSink.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListItemSource.h"

namespace {

// Rows "qx <i>" whose title contains the phrase; records what it was asked.
class RecordingSource final : public ListDataSource {
  public:
    void prepare(PrepareCompletion completion) override { completion(prepareError); }
    std::int64_t count(const std::optional<std::string>& phrase) override {
        counted.push_back(phrase.value_or(""));
        return static_cast<std::int64_t>(matching(phrase).size());
    }
    std::vector<std::shared_ptr<const ListItemData>> fetch(const ListDataQuery& query) override {
        // Logged as asked, before the loop cuts it to the matching rows, so a test sees the bounds
        // the list source worked out itself.
        ranges.push_back(query.itemsRange);
        const auto rows = matching(query.searchPhrase);
        std::vector<std::shared_ptr<const ListItemData>> page;
        for (auto i = query.itemsRange.lowerBound;
             i < std::min(query.itemsRange.upperBound, rows.size()); ++i)
            page.push_back(rows[i]);
        return page;
    }
    std::optional<PropertyList> userInfo(const ListItemData&) override { return std::nullopt; }

    // No phrase keeps all rows; otherwise the match is a case-sensitive substring, so of 100 rows
    // "qx 1" keeps "qx 1" and "qx 10" to "qx 19", eleven in all.
    std::vector<std::shared_ptr<const ListItemData>> matching(
        const std::optional<std::string>& phrase) const {
        std::vector<std::shared_ptr<const ListItemData>> out;
        for (int i = 0; i < rowCount; ++i) {
            const auto title = "qx " + std::to_string(i);
            if (!phrase || title.find(*phrase) != std::string::npos)
                out.push_back(std::make_shared<const ListItemData>(
                    ListItemData{title, "qxSub", std::nullopt, std::nullopt, std::nullopt}));
        }
        return out;
    }

    int rowCount = 100;
    ErrorPtr prepareError;
    std::vector<std::string> counted;
    std::vector<ListItemsRange> ranges;
};

class LoadedRows final : public ListItemSourceDelegate {
  public:
    void didLoadItem(std::size_t position) override { positions.push_back(position); }
    std::vector<std::size_t> positions;
};

class ListItemSourceTest : public VeltraTest {
  protected:
    std::shared_ptr<RecordingSource> rows = std::make_shared<RecordingSource>();
    std::shared_ptr<ListItemSource> source = std::make_shared<ListItemSource>(rows);
    std::shared_ptr<LoadedRows> loaded = std::make_shared<LoadedRows>();
};

TEST_F(ListItemSourceTest, APreparationLoadsTheFirstWindowOfRowsAndCountsOnce) {
    source->setDelegate(loaded);
    // One row per 32 points of the 844-point screen.
    EXPECT_EQ(source->initialFetchItemCount(), 26u);
    // Two levels: an empty optional means the completion has not run yet, and a null error inside
    // it means success.
    std::optional<ErrorPtr> outcome;
    source->prepare([&](ErrorPtr error) { outcome = error; });
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return outcome.has_value() && loaded->positions.size() == 26; }));
    EXPECT_EQ(*outcome, nullptr);
    EXPECT_EQ(rows->ranges, (std::vector<ListItemsRange>{{0, 26}}));
    EXPECT_EQ(source->items().at(25).title, "qx 25");
    EXPECT_EQ(source->recordsCount(), 100);
    EXPECT_EQ(rows->counted.size(), 1u);

    // Items are looked up by list position, so key 40 is valid although 26 + 10 rows make a size
    // of 36; positions 26 to 39 stay unloaded.
    source->prefetch({40, 50});
    EXPECT_EQ(source->items().at(40).title, "qx 40");
    EXPECT_EQ(source->items().size(), 36u);
}

TEST_F(ListItemSourceTest, ANewPhraseReloadsAndTheSamePhraseDoesNot) {
    source->setFilterPhrase("qx 9");
    EXPECT_EQ(rows->counted, std::vector<std::string>{"qx 9"});
    // "qx 9" and "qx 90".."qx 99": fewer than a window.
    EXPECT_EQ(rows->ranges.back(), (ListItemsRange{0, 11}));
    EXPECT_EQ(source->items().size(), 11u);
    source->setFilterPhrase("qx 9");
    EXPECT_EQ(rows->ranges.size(), 1u);
    source->setFilterPhrase(std::nullopt);
    source->setFilterPhrase("");
    EXPECT_EQ(rows->ranges.size(), 2u);
    EXPECT_EQ(source->items().size(), 26u);
}

// The failure is logged under the source's tag, with the error's text in the message.
TEST_F(ListItemSourceTest, AFailedPreparationKeepsTheRowsAndTheCount) {
    auto sink = CapturingOSLogSink::install();
    source->setFilterPhrase("qx 1");
    // Taken after the filter call, which loads rows of its own, so the later check sees only what
    // the failed preparation adds.
    const auto asked = rows->ranges.size();
    rows->prepareError = makeError("qx", 1, "qxFailed");
    std::optional<ErrorPtr> outcome;
    source->prepare([&](ErrorPtr error) { outcome = error; });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, rows->prepareError);
    EXPECT_EQ(rows->ranges.size(), asked);
    EXPECT_EQ(rows->counted.size(), 1u);
    EXPECT_TRUE(sink->waitForEntry([](const OSLogEntry& entry) {
        return entry.message == "E:(ListItemSource) Prepare failed with error: qxFailed";
    })) <<
        [&] {
            std::string lines;
            for (const auto& entry : sink->entries())
                lines += entry.message + "\n";
            return lines;
        }();
    sink->uninstall();
}

}  // namespace
