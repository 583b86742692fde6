#pragma once
// A browser's resident memory, over all of its processes, for the benchmarks that set a page's
// memory against plain Chromium's: what it holds now and the peak it reaches while it runs.

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>

// The resident memory of the browser's processes, in KiB: those whose command line names its
// profile.
inline long browserResidentKilobytes(const std::string& profile) {
    long total = 0;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return 0;
    while (dirent* entry = ::readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process may end while it is read.
        try {
            std::ifstream cmdline("/proc/" + pid + "/cmdline");
            const std::string command((std::istreambuf_iterator<char>(cmdline)), {});
            if (command.find(profile) == std::string::npos)
                continue;
            std::ifstream status("/proc/" + pid + "/status");
            std::string line;
            while (std::getline(status, line)) {
                if (line.starts_with("VmRSS:"))
                    total += std::atol(line.c_str() + 6);
            }
        } catch (const std::exception&) {
        }
    }
    ::closedir(proc);
    return total;
}

// The largest sum the browser's processes reach while it runs.
class BrowserMemorySampler {
  public:
    explicit BrowserMemorySampler(std::string profile) : profile_(std::move(profile)) {
        idle_ = browserResidentKilobytes(profile_);
        thread_ = std::thread([this] {
            while (!stop_) {
                peak_ = std::max(peak_.load(), browserResidentKilobytes(profile_));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~BrowserMemorySampler() {
        stop_ = true;
        thread_.join();
    }
    long growth() const { return peak_ - idle_; }
    long peak() const { return peak_; }

  private:
    std::string profile_;
    long idle_ = 0;
    std::atomic<long> peak_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
