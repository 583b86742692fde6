#pragma once
// This test executable started again as a child process that runs one test, for behaviour that
// spans processes (files shared under a lock, state that survives a restart). Child-only tests are
// named DISABLED_... so that ordinary runs skip them, and check isChild().

#include <sys/types.h>

#include <chrono>
#include <map>
#include <source_location>
#include <string>
#include <vector>

class TestProcess {
  public:
    // Starts `testName` ("Suite.Test") with `environment` added to the current environment.
    explicit TestProcess(const std::string& testName,
                         const std::map<std::string, std::string>& environment = {});
    // Kills and reaps a child that was not waited for, so a failing test leaves no process behind.
    ~TestProcess();
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    // Waits for the child: its exit status (0 when its test passed), or 128 + the ending signal.
    // A child still running after `limit` records a test failure at the caller's line and is
    // killed (status 128 + SIGKILL).
    int wait(std::chrono::milliseconds limit = std::chrono::seconds{30},
             std::source_location where = std::source_location::current());
    pid_t pid() const { return pid_; }

    // True in a process that a TestProcess started.
    static bool isChild();

  private:
    bool exitsWithin(std::chrono::milliseconds limit) const;

    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = -1;
};

// The NUL-ended array of pointers into `texts` that exec and posix_spawn take.
std::vector<char*> argumentPointers(std::vector<std::string>& texts);
