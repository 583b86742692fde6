#pragma once
// A program started by a test: its standard output and error arrive through one pipe and are kept,
// so that the test can wait (bounded) for a line to appear, send signals and wait for the exit.
// The program runs in a process group of its own, which ends with this object: what the program
// started goes with it, also when the program itself ended or was killed first.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/Mutex.h"

// Whether the process `pid` has ended (a zombie has) or ends within `limit`.
bool processEndsWithin(pid_t pid, std::chrono::milliseconds limit);

class ProgramProcess {
  public:
    ProgramProcess(const std::filesystem::path& executable,
                   const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment = {});
    // Kills the program's process group, so that a failing test leaves none of it behind, and
    // waits a bounded time for the end of its output (a test failure when a process outside the
    // group still holds it).
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // True once the output holds `text` (`times` times); false, with a test failure, when `limit`
    // runs out first or the program ended without writing it.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds limit,
                       std::size_t times = 1,
                       std::source_location where = std::source_location::current());
    std::string output() const;
    // How often the output holds `text` so far.
    std::size_t occurrences(const std::string& text) const;

    pid_t pid() const { return pid_; }
    // To the program alone, not its group.
    void signal(int number) const;
    // The exit status, 128 + the signal that ended it, once the program ended and its whole
    // output was read; nothing (with a test failure) when it still ran, or its output was still
    // open, after `limit`.
    std::optional<int> wait(std::chrono::milliseconds limit,
                            std::source_location where = std::source_location::current());

  private:
    // Set by the constructor before the reader and the reaper start, read-only after: not
    // guarded. The program's process id is also its group's; its end is seen without reaping it,
    // so that the number cannot be taken by another process before the destructor ends the
    // group.
    pid_t pid_ = -1;
    FileDescriptor readFd_;
    // Readable once the destructor stops waiting for the end of the output.
    FileDescriptor stopReading_;
    mutable veltra::Mutex mutex_;
    std::condition_variable changed_;
    std::string output_ GUARDED_BY(mutex_);
    bool outputClosed_ GUARDED_BY(mutex_) = false;
    std::optional<int> status_ GUARDED_BY(mutex_);
    std::thread reader_ GUARDED_BY(mutex_);
    std::thread reaper_ GUARDED_BY(mutex_);
};
