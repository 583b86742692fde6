#pragma once
// Memory and CPU statistics of this process and its host (the platform's task and host
// statistics), read from /proc. A failing read is logged at error level and gives 0.

#include <cstdint>
#include <optional>
#include <string_view>

struct ProcessCPUTime {
    std::uint64_t user = 0;  // user and nice ticks
    std::uint64_t system = 0;
    std::uint64_t idle = 0;
    bool operator==(const ProcessCPUTime&) const = default;
};

class ProcessInfoStatistics {
  public:
    // Bytes of anonymous memory in use, in RAM or swapped out (RssAnon + VmSwap).
    static std::uint64_t liveMemory();
    // Bytes resident in RAM (VmRSS).
    static std::uint64_t residentMemory();
    // The host's CPU ticks since boot, from the first "cpu" line of /proc/stat.
    static ProcessCPUTime cpuTime();

    // The readers behind them, over the texts of /proc/self/status and /proc/stat.
    static std::optional<std::uint64_t> liveMemory(std::string_view status);
    static std::optional<std::uint64_t> residentMemory(std::string_view status);
    static std::optional<ProcessCPUTime> cpuTime(std::string_view stat);
};
