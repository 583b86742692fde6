#include "TestSupport/TestProcess.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "Platform/Foundation/FileDescriptor.h"

extern char** environ;

namespace {

constexpr const char* kChildMarker = "VELTRA_TEST_CHILD";

// Sharding or an output file inherited from the parent's runner would make the child run the wrong
// tests or overwrite the parent's report.
const std::set<std::string> kDroppedVariables = {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS",
                                                 "GTEST_SHARD_STATUS_FILE", "GTEST_OUTPUT",
                                                 "GTEST_FILTER"};

std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& added) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        std::string name = text.substr(0, text.find('='));
        if (added.count(name) || kDroppedVariables.count(name) || name == kChildMarker)
            continue;
        entries.push_back(std::move(text));
    }
    for (const auto& [name, value] : added)
        entries.push_back(name + "=" + value);
    entries.push_back(std::string(kChildMarker) + "=1");
    return entries;
}

}  // namespace

std::vector<char*> argumentPointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

TestProcess::TestProcess(const std::string& testName,
                         const std::map<std::string, std::string>& environment) {
    std::string executable = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> arguments = {executable, "--gtest_filter=" + testName,
                                          "--gtest_also_run_disabled_tests"};
    std::vector<std::string> variables = childEnvironment(environment);
    auto argv = argumentPointers(arguments);
    auto envp = argumentPointers(variables);
    if (int error =
            ::posix_spawn(&pid_, executable.c_str(), nullptr, nullptr, argv.data(), envp.data());
        error != 0) {
        throw std::system_error(error, std::generic_category(), "posix_spawn " + executable);
    }
}

TestProcess::~TestProcess() {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

int TestProcess::wait(std::chrono::milliseconds limit, std::source_location where) {
    if (reaped_)
        return status_;
    if (!exitsWithin(limit)) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "the child process " << pid_ << " still ran after " << limit.count()
            << " ms of real time; killed";
        ::kill(pid_, SIGKILL);
    }
    int raw = 0;
    while (::waitpid(pid_, &raw, 0) < 0) {
        if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "waitpid");
    }
    reaped_ = true;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return status_;
}

bool TestProcess::exitsWithin(std::chrono::milliseconds limit) const {
    // A pidfd becomes readable when the child ends, so poll() bounds the wait without sleeping.
    const FileDescriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
    if (!pidfd)
        throw std::system_error(errno, std::generic_category(), "pidfd_open");
    pollfd entry{pidfd.get(), POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, static_cast<int>(limit.count()));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

bool TestProcess::isChild() {
    const char* marker = std::getenv(kChildMarker);
    return marker && std::string_view(marker) == "1";
}
