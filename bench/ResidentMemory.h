#pragma once
// The process's resident memory from /proc, for benchmarks that measure a peak: what is resident
// now, the peak since the last reset, and the reset.

#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>

namespace resident_memory_detail {

// A field of /proc/self/status in bytes ("VmRSS: 1234 kB"); 0 when it is not there.
inline std::size_t statusBytes(std::string_view field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return static_cast<std::size_t>(std::stoull(line.substr(field.size() + 1))) * 1024;
    }
    return 0;
}

}  // namespace resident_memory_detail

inline std::size_t residentBytes() {
    return resident_memory_detail::statusBytes("VmRSS");
}

// The peak since the last resetPeakResident() (VmHWM).
inline std::size_t peakResidentBytes() {
    return resident_memory_detail::statusBytes("VmHWM");
}

// The peak starts afresh from what is resident now; false where the kernel cannot.
inline bool resetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}
