#include "LoopbackServer/BoundedWait.h"
#include "Platform/Foundation/Mutex.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace testsupport_detail {

void reportTimeOut(const char* what, std::chrono::milliseconds limit, std::source_location where) {
    if (const auto report = loopbackHooks().timeOut) {
        report(what, limit, where);
        return;
    }
    std::cerr << where.file_name() << ':' << where.line() << ": waited " << limit.count()
              << " ms of real time for " << what << " in vain\n";
}

}  // namespace testsupport_detail

namespace {
LoopbackHooks installedHooks;
}

void setLoopbackHooks(LoopbackHooks hooks) {
    installedHooks = hooks;
}

const LoopbackHooks& loopbackHooks() {
    return installedHooks;
}

void TestGate::open() {
    veltra::MutexLock lock(mutex_);
    open_ = true;
    changed_.notify_all();
}

bool TestGate::isOpen() const {
    veltra::MutexLock lock(mutex_);
    return open_;
}

bool TestGate::wait(std::chrono::milliseconds limit, std::source_location where) const {
    veltra::MutexLock lock(mutex_);
    if (lock.waitFor(changed_, limit, [&]() REQUIRES(mutex_) { return open_; }))
        return true;
    testsupport_detail::reportTimeOut("a gate to open", limit, where);
    return false;
}

void TestLatch::countDown() {
    veltra::MutexLock lock(mutex_);
    if (count_ > 0 && --count_ == 0)
        changed_.notify_all();
}

bool TestLatch::wait(std::chrono::milliseconds limit, std::source_location where) const {
    veltra::MutexLock lock(mutex_);
    if (lock.waitFor(changed_, limit, [&]() REQUIRES(mutex_) { return count_ == 0; }))
        return true;
    testsupport_detail::reportTimeOut("a latch to count down", limit, where);
    return false;
}

bool TestLatch::arriveAndWait(std::chrono::milliseconds limit, std::source_location where) {
    countDown();
    return wait(limit, where);
}

pid_t currentThreadId() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

bool isThreadSleeping(pid_t threadId) {
    std::ifstream stat("/proc/self/task/" + std::to_string(threadId) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // "tid (name) S ...": the name may hold spaces and parentheses, the state follows the last ')'.
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() &&
           (text[close + 2] == 'S' || text[close + 2] == 'D');
}
