/*
 * Watches one file from a thread that sleeps in poll() until inotify reports a change or the
 * destructor signals the stop descriptor. An event is just a hint: the link count then decides, so
 * a chmod or the removal of one of two hard links leaves the watch running.
 */
#include "VeltraMobileSDK/Sources/Core/FileDeletionWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "Platform/Foundation/Dispatch.h"

FileDeletionWatch::FileDeletionWatch(const std::filesystem::path& path,
                                     std::shared_ptr<DispatchQueue> queue,
                                     UniqueFunction<void()> handler)
    : queue_(std::move(queue)) {
    // The descriptors opened before a failure close with their members.
    auto fail = [](const char* what) {
        throw std::system_error(errno, std::generic_category(), what);
    };
    inotifyFd_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!inotifyFd_)
        fail("inotify_init1");
    fileFd_.reset(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (!fileFd_)
        fail("open");
    // Unlinking changes the link count (IN_ATTRIB); IN_DELETE_SELF comes only once no one holds it.
    if (::inotify_add_watch(inotifyFd_.get(), path.c_str(), IN_ATTRIB | IN_DELETE_SELF) < 0)
        fail("inotify_add_watch");
    stopFd_.reset(::eventfd(0, EFD_CLOEXEC));
    if (!stopFd_)
        fail("eventfd");
    // Started last, because run() uses the descriptors at once and a throw above must leave no
    // thread to join.
    thread_ =
        std::thread([this, handler = std::move(handler)]() mutable { run(std::move(handler)); });
}

FileDeletionWatch::~FileDeletionWatch() {
    // A nonzero eventfd counter makes stopFd_ readable and wakes poll(); the join then keeps the
    // descriptors open until run() has left.
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(stopFd_.get(), &one, sizeof one);
    thread_.join();
}

bool FileDeletionWatch::fileIsDeleted() const {
    struct stat status {};
    return ::fstat(fileFd_.get(), &status) != 0 || status.st_nlink == 0;
}

void FileDeletionWatch::run(UniqueFunction<void()> handler) {
    std::array<pollfd, 2> fds{pollfd{inotifyFd_.get(), POLLIN, 0},
                              pollfd{stopFd_.get(), POLLIN, 0}};
    alignas(inotify_event) std::array<char, 4096> buffer;
    for (;;) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before the events, so a stop wins over a deletion that arrives with it.
        if (fds[1].revents)
            return;
        bool sawEvent = false;
        // Empties the non-blocking queue; leftover events would wake poll() again at once.
        while (::read(inotifyFd_.get(), buffer.data(), buffer.size()) > 0)
            sawEvent = true;
        if (sawEvent && fileIsDeleted()) {
            queue_->async(std::move(handler));
            return;
        }
    }
}
