/*
 * Checks the memory and CPU readers twice, on fixed texts with known sums and on the running
 * system, where only rough bounds hold, and compares the device's machine name with uname().
 */
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include "VeltraMobileSDK/Sources/Core/ProcessInfoStatistics.h"
#include "VeltraMobileSDK/Sources/Core/UIDeviceMachine.h"

TEST(ProcessInfoStatisticsTest, ReadsTheProcTexts) {
    const char* status =
        "Name:\tapp\nVmRSS:\t  2048 kB\nRssAnon:\t  1000 kB\nRssFile:\t 1048 kB\nVmSwap:\t  24 "
        "kB\n";
    // Live memory is RssAnon plus VmSwap, 1000 + 24 = 1024 kB; file-backed pages are left out.
    EXPECT_EQ(ProcessInfoStatistics::liveMemory(status), 1024u * 1024);
    EXPECT_EQ(ProcessInfoStatistics::residentMemory(status), 2048u * 1024);
    EXPECT_EQ(ProcessInfoStatistics::liveMemory("VmRSS: 1 kB\n"), std::nullopt);
    // A missing VmSwap counts as 0, while a missing RssAnon above gives no value.
    EXPECT_EQ(ProcessInfoStatistics::liveMemory("RssAnon: 3 kB"), 3u * 1024);

    // User time includes nice, 10 + 5 = 15. The 7 after idle is not counted.
    EXPECT_EQ(ProcessInfoStatistics::cpuTime("cpu  10 5 20 300 7 0 0 0 0 0\ncpu0 1 1 1 1\n"),
              (ProcessCPUTime{15, 20, 300}));
    EXPECT_EQ(ProcessInfoStatistics::cpuTime("intr 1 2\n"), std::nullopt);
    EXPECT_EQ(ProcessInfoStatistics::cpuTime("cpu 1 2\n"), std::nullopt);
}

TEST(ProcessInfoStatisticsTest, ThisProcessHasMemoryAndTheHostHasTicks) {
    EXPECT_GT(ProcessInfoStatistics::liveMemory(), 0u);
    // Half leaves slack: the readings are taken at different moments, and live memory includes
    // swap.
    EXPECT_GE(ProcessInfoStatistics::residentMemory(), ProcessInfoStatistics::liveMemory() / 2);
    auto ticks = ProcessInfoStatistics::cpuTime();
    EXPECT_GT(ticks.user + ticks.system + ticks.idle, 0u);
}

TEST(UIDeviceMachineTest, IsTheKernelsMachineName) {
    utsname names{};
    ASSERT_EQ(::uname(&names), 0);
    EXPECT_EQ(UIDeviceMachine(), names.machine);
    EXPECT_FALSE(UIDeviceMachine().empty());
}
