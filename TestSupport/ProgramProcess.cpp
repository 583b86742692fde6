/*
 * Starts a program with posix_spawn, both of its output streams going into one pipe, and lets a
 * test wait on what it writes and how it ends. Two threads feed the state under mutex_: one
 * appends what the pipe delivers, the other blocks until the program exits and records its status.
 * Both notify changed_, on which waitForOutput() and wait() sleep with a time limit. Destruction
 * kills the process group, reaps the program, waits for the end of the pipe and then stops the
 * reader through an eventfd.
 */
#include "TestSupport/ProgramProcess.h"

#include "Platform/Foundation/Mutex.h"
#include "TestSupport/TestProcess.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// How long the end of the output may lag the end of the program's group: at once, unless a
// process outside the group holds it.
constexpr auto kOutputEndLimit = 10s;

void fail(const std::string& message, std::source_location where) {
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << message;
}

}  // namespace

bool processEndsWithin(pid_t pid, std::chrono::milliseconds limit) {
    // A pidfd turns readable when its process ends, so this also works for a process that is no
    // child of the caller, and it leaves the exit status to whoever reaps the process.
    const FileDescriptor process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    // ESRCH means that no such process is left: it ended and was reaped before this call. Any
    // other error tells nothing about the process and gives false.
    if (!process)
        return errno == ESRCH;
    pollfd ended{process.get(), POLLIN, 0};
    return ::poll(&ended, 1, static_cast<int>(limit.count())) == 1;
}

ProgramProcess::ProgramProcess(const std::filesystem::path& executable,
                               const std::vector<std::string>& arguments,
                               const std::map<std::string, std::string>& environment) {
    std::vector<std::string> argv{executable.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Going through a map gives each name one entry, so a value from `environment` replaces the
    // inherited one instead of standing beside it.
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // The first '=' splits the entry, so "A=b=c" becomes the name "A" with the value "b=c".
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : environment)
        variables[name] = value;
    std::vector<std::string> envp;
    for (const auto& [name, value] : variables)
        envp.push_back(name + "=" + value);

    int fds[2];
    // Close-on-exec keeps both pipe ends out of programs started here or by other threads; a stray
    // write end there would hold the output open. The copies dup2 makes on 1 and 2 lack the flag
    // and so survive the exec.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << errno;
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The test's own blocked signals must not reach the program blocked.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // posix_spawn ignores the mask and the group set in the attributes unless these flags name
    // them.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    // Group 0 asks for a new group numbered like the child's process id, which is what lets the
    // destructor kill the whole group through -pid_.
    posix_spawnattr_setpgroup(&attributes, 0);
    auto args = argumentPointers(argv);
    auto env = argumentPointers(envp);
    const int error =
        ::posix_spawn(&pid_, argv.front().c_str(), &actions, &attributes, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // While this process kept a write end, read() would never report the end of the output.
    FileDescriptor(fds[1]).reset();  // the program's end
    readFd_.reset(fds[0]);
    if (error != 0) {
        ADD_FAILURE() << "cannot start " << executable << ": " << error;
        // With -1, signal() and the destructor send nothing. No thread was started either, so the
        // destructor returns at its joinable() check.
        pid_ = -1;
        return;
    }
    stopReading_.reset(::eventfd(0, EFD_CLOEXEC));
    reader_ = std::thread([this] {
        char buffer[4096];
        for (;;) {
            pollfd ready[] = {{readFd_.get(), POLLIN, 0}, {stopReading_.get(), POLLIN, 0}};
            if (::poll(ready, 2, -1) < 0 && errno == EINTR)
                continue;
            // Looked at before the pipe, so that a process that keeps writing cannot hold the
            // thread here once it is told to stop.
            if (ready[1].revents != 0)
                return;
            const ssize_t count = ::read(readFd_.get(), buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            veltra::MutexLock lock(mutex_);
            // 0 comes once the last write end is closed, which may be later than the program's own
            // exit when its children inherited the pipe. A read error ends the output in the same
            // way.
            if (count <= 0) {
                outputClosed_ = true;
                changed_.notify_all();
                return;
            }
            output_.append(buffer, static_cast<std::size_t>(count));
            changed_.notify_all();
        }
    });
    reaper_ = std::thread([this] {
        siginfo_t ended{};
        // WNOWAIT leaves the program a zombie: its process id stays taken until the destructor's
        // waitpid().
        while (::waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOWAIT) < 0 &&
               errno == EINTR) {
        }
        veltra::MutexLock lock(mutex_);
        // An exit with 3 gives 3; an end by SIGKILL, which is 9, gives 137.
        status_ = ended.si_code == CLD_EXITED ? ended.si_status : 128 + ended.si_status;
        changed_.notify_all();
    });
}

ProgramProcess::~ProgramProcess() {
    // The order matters: the kill makes the reaper's waitid() return, so it must precede the join,
    // and waitpid() comes last because it gives the process id free.
    if (pid_ > 0) {
        ::kill(-pid_, SIGKILL);
        reaper_.join();
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (!reader_.joinable())
        return;
    {
        veltra::MutexLock lock(mutex_);
        if (!lock.waitFor(changed_, kOutputEndLimit,
                          [&]() REQUIRES(mutex_) { return outputClosed_; }))
            ADD_FAILURE() << "the program's output stayed open after its process group ended (a "
                             "process outside the group holds it); its output:\n"
                          << output_;
    }
    // An eventfd takes writes of eight bytes, and a count above zero makes it readable. The join
    // below runs without mutex_, which the reader may still need to store its last bytes.
    const std::uint64_t stop = 1;
    (void)stopReading_.writeAll(&stop, sizeof stop);
    reader_.join();
}

namespace {

// Overlapping matches count too, since the search resumes one character on: "aaa" holds "aa"
// twice.
std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

}  // namespace

bool ProgramProcess::waitForOutput(const std::string& text, std::chrono::milliseconds limit,
                                   std::size_t times, std::source_location where) {
    veltra::MutexLock lock(mutex_);
    // The end of the output also ends the wait, as no more text can come. `found` therefore only
    // picks the failure's wording, and the count is taken again below to decide the result.
    const bool found = lock.waitFor(changed_, limit, [&]() REQUIRES(mutex_) {
        return countOf(output_, text) >= times || outputClosed_;
    });
    if (countOf(output_, text) >= times)
        return true;
    fail((found ? "the program ended without writing \"" : "timed out waiting for \"") + text +
             "\"; its output:\n" + output_,
         where);
    return false;
}

std::string ProgramProcess::output() const {
    veltra::MutexLock lock(mutex_);
    return output_;
}

std::size_t ProgramProcess::occurrences(const std::string& text) const {
    veltra::MutexLock lock(mutex_);
    return countOf(output_, text);
}

void ProgramProcess::signal(int number) const {
    if (pid_ > 0)
        ::kill(pid_, number);
}

std::optional<int> ProgramProcess::wait(std::chrono::milliseconds limit,
                                        std::source_location where) {
    // Ended is not yet read: the last of its output may still wait in the pipe.
    veltra::MutexLock lock(mutex_);
    // The two threads finish in either order, so both facts are required. Afterwards output()
    // holds everything the program wrote.
    if (!lock.waitFor(changed_, limit,
                      [&]() REQUIRES(mutex_) { return status_.has_value() && outputClosed_; })) {
        fail(status_ ? "the program ended, yet its output stayed open (a process it started holds "
                       "it); its output:\n" +
                           output_
                     : "the program did not end in time; its output:\n" + output_,
             where);
        return std::nullopt;
    }
    return status_;
}
