/*
 * One loop thread per listener watches its loopback port with epoll and gathers request heads, so
 * connections that are merely waiting cost no thread. A whole head moves the connection, with the
 * bytes after it, to a bounded pool of threads that serve it with blocking calls. If the handler
 * wants the connection kept, the thread queues it in returned_ and wakes the loop through an
 * eventfd, and it waits for its next head. Maps of waiting connections belong to the loop thread
 * alone; the queues shared with the pool are guarded by mutex_. open() must succeed before run()
 * starts.
 */
#include "Platform/WebKit/DevTools/LoopbackListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/WebKit/DevTools/ProxyChannel.h"

namespace webpage {

namespace {

using Clock = std::chrono::steady_clock;

// A listener that cannot take a connection for want of a descriptor waits this long before it
// tries again, rather than being woken at once by the same pending connection.
constexpr auto descriptorPause = std::chrono::milliseconds(100);

// Counts the pool threads of all listeners in the process, idle ones included; atomic because
// loopbackLoad() reads it without a listener's mutex.
std::atomic<std::size_t> servingThreads{0};

// Ports are added once their listener is open and are never taken out.
struct Endpoints {
    veltra::Mutex mutex;
    std::set<std::uint16_t> ports GUARDED_BY(mutex);
};

Endpoints& endpoints() {
    static NoDestructor<Endpoints> instance;  // asked by serving threads until the end
    return *instance;
}
std::atomic<std::size_t> waitingConnections{0};

struct Starter {
    veltra::Mutex mutex;
    std::function<void(std::function<void()>)> start GUARDED_BY(mutex);
};

Starter& starter() {
    static NoDestructor<Starter> instance;
    return *instance;
}

// The starter is copied under the lock and called outside it, so it may take its time or replace
// itself without a deadlock. Without one, std::thread throws std::system_error when no thread can
// be made, which submit() relies on.
void startThread(std::function<void()> work) {
    std::function<void(std::function<void()>)> start;
    {
        veltra::MutexLock lock(starter().mutex);
        start = starter().start;
    }
    if (start) {
        start(std::move(work));
        return;
    }
    std::thread(std::move(work)).detach();
}

// Answers `status` on a connection that then closes.
void refuse(int fd, int status) {
    Channel connection(fd);
    answerAndClose(connection, status);
}

// Must be owned by a shared_ptr: each pool thread holds one, taken with shared_from_this().
class Listener : public std::enable_shared_from_this<Listener> {
  public:
    Listener(LoopbackLimits limits, ServeRequest serve)
        : limits_(limits), serve_(std::move(serve)) {}

    std::uint16_t open(const char* what);
    void run();

  private:
    struct Waiting {
        FileDescriptor connection;
        std::string bytes;
        // The same value as this connection's key in deadlines_; forget() needs it to find that
        // entry.
        Clock::time_point deadline;
        // Its head's parser, which has seen `bytes` so far.
        std::unique_ptr<HeadReader> reader;
    };

    void accept();
    void read(int fd);
    // A connection whose head is whole (or broken) leaves the loop.
    void dispatch(Waiting waiting, ParsedHead parsed);
    void wait(FileDescriptor connection, std::string bytes, Clock::time_point deadline);
    void forget(int fd);
    void expire();
    void takeReturned();
    // The pool's side.
    void submit(ArrivedRequest request);
    void work();
    // A thread of the pool that waits for a request, handed to it alone.
    struct Idle {
        std::condition_variable woken;
        std::optional<ArrivedRequest> request;
    };
    void giveBack(ArrivedRequest request);

    const LoopbackLimits limits_;
    const ServeRequest serve_;
    FileDescriptor listener_;
    FileDescriptor poller_;
    FileDescriptor wakeup_;
    FileDescriptor reserve_;  // given up to take a connection when no descriptor is left
    // False while the listening socket is out of the poller, until resumeListening_ has passed.
    bool listening_ = true;
    Clock::time_point resumeListening_;
    // The loop thread's alone.
    std::map<int, Waiting> waiting_;
    // Ordered by time, so the first entry sets the loop's timeout and is the first to be dropped.
    // A multimap, since two connections may share one instant. Each entry has its partner in
    // waiting_.
    std::multimap<Clock::time_point, int> deadlines_;

    veltra::Mutex mutex_;
    // Whole requests that found no idle thread; served in order of arrival.
    std::deque<ArrivedRequest> ready_ GUARDED_BY(mutex_);
    std::deque<ArrivedRequest> returned_ GUARDED_BY(mutex_);
    // Busy and idle threads together, held at or below limits_.serving.
    std::size_t threads_ GUARDED_BY(mutex_) = 0;
    // The one idle last is woken first: under steady traffic the others stay idle, and end.
    std::vector<Idle*> idle_ GUARDED_BY(mutex_);
};

std::uint16_t Listener::open(const char* what) {
    listener_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    poller_.reset(::epoll_create1(EPOLL_CLOEXEC));
    wakeup_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    reserve_.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int fd = listener_.get();
    epoll_event listening{EPOLLIN, {.fd = fd}};
    epoll_event woken{EPOLLIN, {.fd = wakeup_.get()}};
    // The port in `address` is still zero, so bind lets the kernel choose one; getsockname then
    // writes the choice back, which is why it must follow bind. A failed socket call shows up here
    // as a negative fd.
    if (fd < 0 || !poller_ || !wakeup_ ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 512) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::epoll_ctl(poller_.get(), EPOLL_CTL_ADD, fd, &listening) != 0 ||
        ::epoll_ctl(poller_.get(), EPOLL_CTL_ADD, wakeup_.get(), &woken) != 0) {
        throw std::runtime_error(std::string("cannot open ") + what);
    }
    return ntohs(address.sin_port);
}

void Listener::run() {
    epoll_event events[64];
    for (;;) {
        int timeout = -1;
        const auto now = Clock::now();
        auto next = deadlines_.empty() ? Clock::time_point::max() : deadlines_.begin()->first;
        if (!listening_)
            next = std::min(next, resumeListening_);
        if (next != Clock::time_point::max()) {
            // Rounded up: with 0.4 ms left the timeout is 1 ms, where truncation would give 0 and
            // spin until the deadline. A deadline already past gives 0, never a negative number,
            // which would wait without end.
            timeout = static_cast<int>(std::max<std::int64_t>(
                0, std::chrono::ceil<std::chrono::milliseconds>(next - now).count()));
        }
        const int count = ::epoll_wait(poller_.get(), events, 64, timeout);
        if (count < 0 && errno != EINTR)
            return;
        for (int i = 0; i < count; ++i) {
            const int fd = events[i].data.fd;
            if (fd == listener_.get()) {
                accept();
            } else if (fd == wakeup_.get()) {
                std::uint64_t value;
                // Reading resets the eventfd's counter, so several returns may share one wake-up.
                // It comes before takeReturned(): a connection returned after the queue was
                // emptied then wakes the loop again.
                [[maybe_unused]] const auto read = ::read(wakeup_.get(), &value, sizeof value);
                takeReturned();
            } else {
                read(fd);
            }
        }
        // If the socket cannot be added back, listening_ stays false and another pause begins.
        if (!listening_ && Clock::now() >= resumeListening_) {
            epoll_event listening{EPOLLIN, {.fd = listener_.get()}};
            listening_ =
                ::epoll_ctl(poller_.get(), EPOLL_CTL_ADD, listener_.get(), &listening) == 0;
            if (!listening_)
                resumeListening_ = Clock::now() + descriptorPause;
        }
        expire();
    }
}

// Takes connections until the non-blocking socket has no more. An interrupted call, or a peer that
// gave up before it was accepted, only moves on to the next.
void Listener::accept() {
    for (;;) {
        FileDescriptor connection(
            ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (connection) {
            wait(std::move(connection), {}, Clock::now() + limits_.firstHead);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EMFILE || errno == ENFILE) {
            // The pending connection is refused with the descriptor kept for it, so that it
            // does not wake the loop again at once; then the listener rests a moment.
            reserve_.reset();
            FileDescriptor refused(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            refused.reset();
            reserve_.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
            ::epoll_ctl(poller_.get(), EPOLL_CTL_DEL, listener_.get(), nullptr);
            // The socket must leave the poller for the pause: while connections are pending, epoll
            // would report it again on every round.
            listening_ = false;
            resumeListening_ = Clock::now() + descriptorPause;
        }
        return;
    }
}

// On return the connection may already be gone from waiting_: when its bytes hold a whole head,
// read() passes it on at once. If the poller does not take it, it is closed as the parameter goes
// out of scope.
void Listener::wait(FileDescriptor connection, std::string bytes, Clock::time_point deadline) {
    // Past the bound, the connection that has waited longest makes room.
    while (waiting_.size() >= limits_.waiting && !deadlines_.empty())
        forget(deadlines_.begin()->second);
    const int fd = connection.get();
    epoll_event event{EPOLLIN | EPOLLRDHUP, {.fd = fd}};
    if (::epoll_ctl(poller_.get(), EPOLL_CTL_ADD, fd, &event) != 0)
        return;
    // Both maps are filled before read() below, which looks the connection up by its descriptor.
    deadlines_.emplace(deadline, fd);
    waiting_[fd] = Waiting{std::move(connection), std::move(bytes), deadline,
                           std::make_unique<HeadReader>(limits_.headLimit)};
    ++waitingConnections;
    // Bytes that came with the last request may hold the next head whole.
    if (!waiting_[fd].bytes.empty())
        read(fd);
}

void Listener::forget(int fd) {
    auto found = waiting_.find(fd);
    if (found == waiting_.end())
        return;
    // Several connections may share the deadline: if 7 and 9 do, forgetting 9 must leave the entry
    // of 7 in place.
    auto [from, to] = deadlines_.equal_range(found->second.deadline);
    for (auto it = from; it != to; ++it) {
        if (it->second == fd) {
            deadlines_.erase(it);
            break;
        }
    }
    ::epoll_ctl(poller_.get(), EPOLL_CTL_DEL, fd, nullptr);
    // Closes the connection, unless read() has moved it out first. The poller lets go of the
    // descriptor before that, while the number still means this connection.
    waiting_.erase(found);
    --waitingConnections;
}

void Listener::read(int fd) {
    // An earlier event of the same batch may have dropped this descriptor. If a new connection
    // already has the number, the read merely finds what that one has sent, perhaps nothing.
    auto found = waiting_.find(fd);
    if (found == waiting_.end())
        return;
    Waiting& entry = found->second;
    char chunk[16 * 1024];
    bool ended = false;
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            entry.bytes.append(chunk, static_cast<std::size_t>(n));
            // Bounds what one connection can make the loop hold: at most one chunk beyond the
            // limit.
            if (entry.bytes.size() > limits_.headLimit)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN means that all bytes sent so far are read and more may come. Zero, or another
        // error, means that no more will.
        ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    auto parsed = entry.reader->read(entry.bytes);
    if (parsed.status == HeadStatus::incomplete && !ended)
        return;
    // Moved out before forget() erases the entry, so the connection stays open in `taken`. A peer
    // that closed its sending side after a whole head is still served.
    Waiting taken = std::move(entry);
    forget(fd);
    if (parsed.status == HeadStatus::incomplete)
        return;  // it closed before its head was whole
    dispatch(std::move(taken), std::move(parsed));
}

void Listener::dispatch(Waiting waiting, ParsedHead parsed) {
    const int fd = waiting.connection.get();
    if (parsed.status == HeadStatus::malformed) {
        refuse(fd, 400);
        return;
    }
    if (parsed.status == HeadStatus::tooLarge) {
        refuse(fd, 431);
        return;
    }
    // The pool's threads read and write as they wait.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // With a head of 120 bytes in 150 received, the last 30 travel along as `rest`: the start of a
    // body or of the next request.
    submit(ArrivedRequest{std::move(waiting.connection), std::move(parsed.head),
                          waiting.bytes.substr(parsed.size)});
}

void Listener::expire() {
    const auto now = Clock::now();
    // forget() removes the first entry each time, which is what moves this loop forward.
    while (!deadlines_.empty() && deadlines_.begin()->first <= now)
        forget(deadlines_.begin()->second);
}

void Listener::takeReturned() {
    std::deque<ArrivedRequest> returned;
    {
        veltra::MutexLock lock(mutex_);
        // The queue is emptied under the lock but handled without it: wait() can lead through
        // read() and dispatch() to submit(), which locks mutex_ itself.
        returned.swap(returned_);
    }
    for (auto& request : returned) {
        // The pool made the socket blocking; it must be non-blocking again before read() receives
        // until nothing is left, or the whole loop would stall on it.
        const int fd = request.connection.get();
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        wait(std::move(request.connection), std::move(request.rest),
             Clock::now() + limits_.nextHead);
    }
}

void Listener::submit(ArrivedRequest request) {
    veltra::MutexLock lock(mutex_);
    // A full queue answers 503 at once rather than growing.
    if (ready_.size() >= limits_.waiting) {
        refuse(request.connection.get(), 503);
        return;
    }
    if (!idle_.empty()) {
        Idle* thread = idle_.back();
        // Taken off the idle list under the same lock that hands over the request, so no second
        // request can overwrite it.
        idle_.pop_back();
        thread->request = std::move(request);
        thread->woken.notify_one();
        return;
    }
    ready_.push_back(std::move(request));
    if (threads_ >= limits_.serving)
        return;  // it waits for a thread to be free
    try {
        // The new thread first locks mutex_, held here, so it sees the request queued and both
        // counters raised. They are raised only after the start succeeded; a throw leaves them as
        // they were.
        startThread([self = shared_from_this()] { self->work(); });
        ++threads_;
        ++servingThreads;
    } catch (const std::system_error&) {
        // No thread: with none left to take it, the request is refused; the loop goes on.
        if (threads_ == 0) {
            // The last element is still the request pushed above, as the lock was held throughout.
            // When other threads exist it stays queued for one of them.
            ArrivedRequest refused = std::move(ready_.back());
            ready_.pop_back();
            refuse(refused.connection.get(), 503);
        }
    }
}

void Listener::work() {
    // Named for profiles and traces: these threads relay the browser's requests and bodies.
    pthread_setname_np(pthread_self(), "Loopback serve");
    Idle idle;
    veltra::MutexLock lock(mutex_);
    for (;;) {
        std::optional<ArrivedRequest> request;
        // Queued requests come before idling, so a thread sleeps only when nothing waits.
        if (!ready_.empty()) {
            request = std::move(ready_.front());
            ready_.pop_front();
        } else {
            idle_.push_back(&idle);
            const bool woken = lock.waitFor(idle.woken, limits_.idleThread, [&]() REQUIRES(mutex_) {
                return idle.request.has_value();
            });
            if (!woken) {
                // `idle` lives on this thread's stack, so its pointer must leave the list before
                // the thread ends, or submit() would write to it later.
                std::erase(idle_, &idle);
                --threads_;
                --servingThreads;
                return;
            }
            request.swap(idle.request);
        }
        // Serving may block for long; the loop and the other threads need the mutex meanwhile.
        lock.unlock();
        bool keep = false;
        try {
            // An exception that left the thread's function would end the process; here it costs
            // only this connection.
            keep = serve_(*request);
        } catch (const std::exception&) {
            keep = false;
        }
        // The handler may have taken the connection out of the request; then there is nothing to
        // give back.
        if (keep && request->connection)
            giveBack(std::move(*request));
        else
            request->connection.reset();
        // Frees the request's strings before the mutex is taken again.
        request.reset();
        lock.lock();
    }
}

void Listener::giveBack(ArrivedRequest request) {
    {
        // Queued before the wake-up is written; the other way round, the loop could wake, find
        // nothing and sleep on.
        veltra::MutexLock lock(mutex_);
        returned_.push_back(std::move(request));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeup_.get(), &one, sizeof one);
}

}  // namespace

std::uint16_t serveOnLoopback(const char* what, LoopbackLimits limits, ServeRequest serve) {
    ignoreBrokenPipes();
    auto listener = std::make_shared<Listener>(limits, std::move(serve));
    // Opened on the caller's thread, so a failure is thrown to the caller. Connections made before
    // the loop runs wait in the kernel's backlog.
    const std::uint16_t port = listener->open(what);
    {
        veltra::MutexLock lock(endpoints().mutex);
        // Registered before the port is returned, so isLoopbackEndpoint() knows it by the time a
        // caller can use it.
        endpoints().ports.insert(port);
    }
    // Lives as long as the process, as the browser does.
    std::thread([listener] { listener->run(); }).detach();
    return port;
}

bool isLoopbackEndpoint(std::uint16_t port) {
    veltra::MutexLock lock(endpoints().mutex);
    return endpoints().ports.contains(port);
}

LoopbackLoad loopbackLoad() {
    // Two separate loads: under traffic the pair may not describe one single moment.
    return {servingThreads.load(), waitingConnections.load()};
}

// Applies to pool threads started from now on, not to the loop threads; an empty function goes
// back to detached std::thread.
void setLoopbackThreadStarter(std::function<void(std::function<void()>)> start) {
    veltra::MutexLock lock(starter().mutex);
    starter().start = std::move(start);
}

}  // namespace webpage
