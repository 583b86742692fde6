#include "Platform/WebKit/DevTools/DevToolsConnection.h"
#include "Platform/Foundation/NoDestructor.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json/serialize.hpp>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/ProcessEnd.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/WebKit/DevTools/BrowserTrust.h"
#include "Platform/WebKit/DevTools/MessageReader.h"
#include "Platform/WebKit/DevTools/PageProxy.h"
#include "Platform/WebKit/DevTools/ProtocolMapping.h"
#include "Platform/WebKit/DevTools/ResponseRelay.h"

namespace json = boost::json;
namespace fs = std::filesystem;

extern char** environ;

struct DevToolsConnection::State {
    struct Subscription {
        std::string method;
        std::string sessionId;
        EventHandler handler;
    };

    // Set by launch() before the connection is shared; after, terminate() alone changes them: not
    // guarded.
    pid_t pid = -1;
    pid_t watchdog = -1;
    std::uint64_t serial = 0;
    FileDescriptor writeFd GUARDED_BY(writeMutex);
    FileDescriptor readFd;
    fs::path userDataDir;
    bool pageProxy = false;  // the browser of served pages
    std::thread reader;

    // The watchdog cleans up once the lifeline closes, however this process ends. Its first line
    // names the browser's singleton folder, noted at the browser's first answer: a browser that
    // shuts down as its pipe closes with this process can remove the profile's link to that
    // folder before the folder itself, so at the end the link may be gone and the folder not.
    veltra::Mutex lifelineMutex;
    FileDescriptor lifeline GUARDED_BY(lifelineMutex);
    fs::path singletonFolder GUARDED_BY(lifelineMutex);
    bool singletonNoted = false;  // the reader's thread alone
    void noteSingletonFolder();

    veltra::Mutex mutex;
    bool connected GUARDED_BY(mutex) = true;
    std::int64_t nextId GUARDED_BY(mutex) = 1;
    std::map<std::int64_t, ReplyHandler> pending GUARDED_BY(mutex);
    std::uint64_t nextSubscription GUARDED_BY(mutex) = 1;
    std::map<std::uint64_t, Subscription> subscriptions GUARDED_BY(mutex);
    std::map<std::uint64_t, std::function<void()>> endHandlers GUARDED_BY(mutex);

    veltra::Mutex writeMutex;

    void readLoop();
    void dispatch(const json::object& message);
    void failPending(const std::string& why);
    void terminate();
};

namespace {

ErrorPtr closedError(const std::string& why) {
    return makeError(DevToolsErrorDomain, -1, why);
}

// Moves `fd` above the standard and pipe slots so the child's dup2 onto 3 and 4 cannot clash.
int liftDescriptor(int fd) {
    const FileDescriptor original(fd);
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
}

// The parent folder of browser profiles: the test's or the user's temporary folder.
fs::path temporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    fs::path folder = tmp && *tmp ? fs::path(tmp) : fs::path("/tmp");
    fs::create_directories(folder);
    return folder;
}

// This process's environment with HOME and the XDG folders inside the profile, so that the
// browser keeps its files there. (Its temporary folder stays the test's: a socket path inside
// the profile would be too long.)
std::vector<std::string> browserEnvironment(const fs::path& profile) {
    const std::map<std::string, fs::path> folders = {
        {"HOME", profile / "home"},
        {"XDG_CONFIG_HOME", profile / "home/.config"},
        {"XDG_CACHE_HOME", profile / "home/.cache"},
        {"XDG_DATA_HOME", profile / "home/.local/share"},
        {"XDG_STATE_HOME", profile / "home/.local/state"},
        {"XDG_RUNTIME_DIR", profile / "runtime"},
    };
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view text(*entry);
        if (!folders.contains(std::string(text.substr(0, text.find('=')))))
            entries.emplace_back(text);
    }
    for (const auto& [name, folder] : folders) {
        fs::create_directories(folder);
        entries.push_back(name + "=" + folder.string());
    }
    fs::permissions(profile / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// The browser makes itself the only one of its profile through a socket in a folder of its own in
// the temporary folder, linked from the profile; a browser that is killed leaves that folder.
// Nothing when the link is not one to such a folder.
fs::path singletonFolderOf(const fs::path& profile) {
    std::error_code ec;
    const fs::path socket = fs::read_symlink(profile / "SingletonSocket", ec);
    if (ec || socket.filename() != "SingletonSocket" ||
        !socket.parent_path().filename().string().starts_with("org.chromium.Chromium."))
        return {};
    return socket.parent_path();
}

// `noted` when the browser's first answer found it, else where the profile's link points now.
void removeSingletonFolder(const fs::path& profile, const fs::path& noted) {
    const fs::path folder = noted.empty() ? singletonFolderOf(profile) : noted;
    std::error_code ec;
    if (!folder.empty())
        fs::remove_all(folder, ec);
}

// A shell in a process group of its own that waits for `lifeline` to close (this process ended,
// normally or not), then kills the browser's process group and removes its profile and its
// singleton folder: the one named by the lifeline's first line, else the one the profile links
// to then. Returns its pid, or -1.
pid_t spawnWatchdog(int lifeline, pid_t browserGroup, const fs::path& profile) {
    std::vector<std::string> args = {
        "/bin/sh",
        "-c",
        "IFS= read -r d; cat >/dev/null; kill -KILL -\"$1\" 2>/dev/null; n=0; "
        "while kill -0 -\"$1\" 2>/dev/null && [ $n -lt 100 ]; do sleep 0.05; n=$((n+1)); done; "
        "if [ -z \"$d\" ]; then s=$(readlink -- \"$2/SingletonSocket\"); "
        "case \"$s\" in */SingletonSocket) d=${s%/SingletonSocket};; esac; fi; "
        "case \"$d\" in */org.chromium.Chromium.*/*) ;; "
        "*/org.chromium.Chromium.*) rm -rf -- \"$d\";; esac; "
        "rm -rf -- \"$2\" || { sleep 0.2; rm -rf -- \"$2\"; }",
        "veltra-browser-watchdog",
        std::to_string(browserGroup),
        profile.string()};
    auto argv = pointers(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, lifeline, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return rc == 0 ? pid : -1;
}

}  // namespace

// On the reader's thread alone.
void DevToolsConnection::State::noteSingletonFolder() {
    if (singletonNoted)
        return;
    // Not made yet: looked for again at the next answer.
    const fs::path folder = singletonFolderOf(userDataDir);
    if (folder.empty())
        return;
    singletonNoted = true;
    veltra::MutexLock lock(lifelineMutex);
    singletonFolder = folder;
    // One line only: a path with a line break of its own is left to the watchdog's own reading
    // of the link. A watchdog that is gone leaves only this write unread.
    if (lifeline && folder.string().find('\n') == std::string::npos)
        (void)lifeline.writeAll(folder.string() + '\n');
}

void DevToolsConnection::State::dispatch(const json::object& object) {
    if (auto id = object.if_contains("id"); id && id->is_int64()) {
        // The browser answers once it is the only one of its profile.
        noteSingletonFolder();
        ReplyHandler handler;
        {
            veltra::MutexLock lock(mutex);
            auto found = pending.find(id->get_int64());
            if (found == pending.end())
                return;
            handler = std::move(found->second);
            pending.erase(found);
        }
        if (!handler)
            return;
        if (auto error = object.if_contains("error"); error && error->is_object()) {
            const auto& e = error->get_object();
            std::int64_t code =
                e.contains("code") && e.at("code").is_int64() ? e.at("code").get_int64() : 0;
            std::string text = e.contains("message") && e.at("message").is_string()
                                   ? std::string(e.at("message").get_string())
                                   : "DevTools command failed";
            handler(nullptr, makeError(DevToolsErrorDomain, code, text));
            return;
        }
        static const json::object empty;
        auto result = object.if_contains("result");
        handler(result && result->is_object() ? &result->get_object() : &empty, nullptr);
        return;
    }
    auto method = object.if_contains("method");
    if (!method || !method->is_string())
        return;
    std::string session;
    if (auto s = object.if_contains("sessionId"); s && s->is_string())
        session = s->get_string();
    static const json::object noParams;
    auto params = object.if_contains("params");
    const json::object& p = params && params->is_object() ? params->get_object() : noParams;

    std::vector<EventHandler> handlers;
    {
        veltra::MutexLock lock(mutex);
        for (auto& [_, sub] : subscriptions) {
            if (sub.method == method->get_string() &&
                (sub.sessionId.empty() || sub.sessionId == session)) {
                handlers.push_back(sub.handler);
            }
        }
    }
    for (auto& handler : handlers)
        handler(p, session);
}

void DevToolsConnection::State::readLoop() {
    devtools::MessageReader messages([this](const json::object& message) { dispatch(message); },
                                     [] {
                                         std::fprintf(stderr,
                                                      "DevTools: dropped a message that is not "
                                                      "a JSON object\n");
                                     });
    std::vector<char> chunk(256 * 1024);
    for (;;) {
        ssize_t n = ::read(readFd.get(), chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        messages.feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
    }
    failPending("The browser closed the DevTools connection.");
    std::map<std::uint64_t, std::function<void()>> ended;
    {
        veltra::MutexLock lock(mutex);
        ended.swap(endHandlers);
    }
    for (auto& [_, handler] : ended)
        handler();
}

void DevToolsConnection::State::failPending(const std::string& why) {
    std::map<std::int64_t, ReplyHandler> failed;
    {
        veltra::MutexLock lock(mutex);
        connected = false;
        failed.swap(pending);
    }
    for (auto& [_, handler] : failed) {
        if (handler)
            handler(nullptr, closedError(why));
    }
}

void DevToolsConnection::State::terminate() {
    // Stopped first: once the browser is reaped, its group id may name someone else's group.
    if (watchdog > 0) {
        ::kill(-watchdog, SIGKILL);
        ::waitpid(watchdog, nullptr, 0);
        watchdog = -1;
    }
    fs::path noted;
    {
        veltra::MutexLock lock(lifelineMutex);
        lifeline.reset();
        noted = singletonFolder;
    }
    // Killed, not let go: a browser that loses its command pipe sends every request it still
    // holds paused for us to the network itself, one a handler may already have sent.
    if (pid > 0)
        ::kill(-pid, SIGKILL);
    {
        veltra::MutexLock lock(writeMutex);
        writeFd.reset();
    }
    if (pid > 0) {
        int status = 0;
        bool exited = false;
        for (int i = 0; i < 200 && !exited; ++i) {
            exited = ::waitpid(pid, &status, WNOHANG) == pid;
            if (!exited)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!exited) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        ::kill(-pid, SIGKILL);  // helpers of the browser that outlived it
        pid = -1;
    }
    if (reader.joinable() && reader.get_id() != std::this_thread::get_id())
        reader.join();
    readFd.reset();
    std::error_code ec;
    if (!userDataDir.empty()) {
        removeSingletonFolder(userDataDir, noted);
        fs::remove_all(userDataDir, ec);
    }
}

DevToolsConnection::DevToolsConnection(std::shared_ptr<State> state) : state_(std::move(state)) {}

DevToolsConnection::~DevToolsConnection() {
    close();
}

namespace {
std::atomic<bool> showsWindow{false};

using StartHook = std::function<void(const std::shared_ptr<DevToolsConnection>&)>;

// A browser that no retry can start: none is installed where it is looked for.
class BrowserMissing : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A start that failed (a browser that died as it started, a credential not taken in time) is
// tried again this many times in all, after a pause that grows with each try.
constexpr int startTries = 3;
constexpr std::chrono::milliseconds pauseBeforeRetry{250};

const char* nameOf(DevToolsConnection::Kind kind) {
    return kind == DevToolsConnection::Kind::plain ? "the browser of web pages"
                                                   : "the browser of the application's pages";
}

// The browser of one kind: the one that runs (or died and is not replaced yet), and the hooks
// each browser of the kind runs as it starts.
struct BrowserSlot {
    // Held while a browser of the kind starts: one at a time, and none while a dead one goes.
    veltra::Mutex launchMutex;
    veltra::Mutex mutex;
    std::vector<StartHook> hooks GUARDED_BY(mutex);
    std::shared_ptr<DevToolsConnection> started GUARDED_BY(mutex);
    // While the hooks of `started` run (outside launchMutex, so that a hook may ask for a browser
    // of either kind), only their own thread is handed it; the others wait for them.
    bool hooking GUARDED_BY(mutex) = false;
    std::thread::id hooksThread GUARDED_BY(mutex);
    std::condition_variable hooked;
    bool missing GUARDED_BY(launchMutex) = false;  // no browser to start in this process
    bool closesAtEnd GUARDED_BY(launchMutex) = false;
    ObservationToken endWatch GUARDED_BY(launchMutex);  // of the one that started last

    // Waits for the hooks of a starting browser unless they are the caller.
    void waitForHooks(veltra::MutexLock& lock) REQUIRES(mutex) {
        lock.wait(hooked, [this]() REQUIRES(mutex) {
            return !hooking || hooksThread == std::this_thread::get_id();
        });
    }
};

BrowserSlot& slotOf(DevToolsConnection::Kind kind) {
    static NoDestructor<BrowserSlot> slots[2];
    return *slots[kind == DevToolsConnection::Kind::plain ? 0 : 1];
}

// Takes the browser of `kind` out of its slot if it died; the caller closes it (its processes
// are reaped, its profile and singleton folder removed). Nothing refers to a dead browser by its
// address once it goes: pages and subscribers know browsers by their serial.
std::shared_ptr<DevToolsConnection> takeDead(BrowserSlot& slot) REQUIRES(slot.launchMutex) {
    veltra::MutexLock lock(slot.mutex);
    if (!slot.started || slot.started->isConnected())
        return nullptr;
    return std::exchange(slot.started, nullptr);
}

// Closes the browser of `kind` if it died. The next use starts another.
void retireIfDead(DevToolsConnection::Kind kind) {
    auto& slot = slotOf(kind);
    veltra::MutexLock launching(slot.launchMutex);
    if (auto dead = takeDead(slot)) {
        std::fprintf(stderr, "DevTools: %s ended; the next page starts another\n", nameOf(kind));
        dead->close();
    }
}

// Starts a browser of `kind` through `launch`, which throws when it cannot: tried again after a
// pause, up to startTries times, unless no browser is installed. Throws the last failure.
std::shared_ptr<DevToolsConnection> startTrying(
    DevToolsConnection::Kind kind, BrowserSlot& slot,
    const std::function<std::shared_ptr<DevToolsConnection>()>& launch) REQUIRES(slot.launchMutex) {
    for (int tried = 1;; ++tried) {
        try {
            return launch();
        } catch (const BrowserMissing& e) {
            slot.missing = true;
            std::fprintf(stderr, "DevTools: %s\n", e.what());
            throw;
        } catch (const std::exception& e) {
            if (tried == startTries) {
                std::fprintf(stderr, "DevTools: %s did not start after %d tries: %s\n",
                             nameOf(kind), startTries, e.what());
                throw;
            }
            std::fprintf(stderr, "DevTools: %s did not start (%s); trying again\n", nameOf(kind),
                         e.what());
        }
        std::this_thread::sleep_for(pauseBeforeRetry * tried);
    }
}

// The browser of `kind` that runs, else one `launch` starts; throws when none could be started.
std::shared_ptr<DevToolsConnection> browserOfKind(
    DevToolsConnection::Kind kind,
    const std::function<std::shared_ptr<DevToolsConnection>()>& launch) {
    auto& slot = slotOf(kind);
    for (;;) {
        {
            veltra::MutexLock lock(slot.mutex);
            slot.waitForHooks(lock);
            if (slot.started && slot.started->isConnected())
                return slot.started;
        }
        std::shared_ptr<DevToolsConnection> launched;
        std::vector<StartHook> hooks;
        {
            veltra::MutexLock launching(slot.launchMutex);
            {
                veltra::MutexLock lock(slot.mutex);
                // Another thread started one meanwhile, whose hooks may still run: they are
                // waited for outside the launch lock, which a hook may ask for.
                if (slot.hooking && slot.hooksThread != std::this_thread::get_id())
                    continue;
                if (slot.started && slot.started->isConnected())
                    return slot.started;
            }
            if (auto dead = takeDead(slot))
                dead->close();
            if (slot.missing)
                throw BrowserMissing(std::string(nameOf(kind)) + " cannot be started");
            launched = startTrying(kind, slot, launch);
            if (!slot.closesAtEnd) {
                slot.closesAtEnd = true;
                ProcessEnd::add([kind] {
                    auto& of = slotOf(kind);
                    std::shared_ptr<DevToolsConnection> running;
                    {
                        veltra::MutexLock lock(of.mutex);
                        running = of.started;
                    }
                    if (running)
                        running->close();
                });
            }
            // Gone as soon as it died, not at the next use: a dead browser's profile is removed
            // at once.
            slot.endWatch = launched->whenEnds(
                [kind] { DispatchQueue::main()->async([kind] { retireIfDead(kind); }); });
            veltra::MutexLock lock(slot.mutex);
            slot.started = launched;
            slot.hooking = true;
            slot.hooksThread = std::this_thread::get_id();
            hooks = slot.hooks;
        }
        const auto hooksRan = [&slot] {
            {
                veltra::MutexLock lock(slot.mutex);
                slot.hooking = false;
            }
            slot.hooked.notify_all();
        };
        try {
            for (const auto& hook : hooks)
                hook(launched);
        } catch (...) {
            hooksRan();
            throw;
        }
        hooksRan();
        return launched;
    }
}

// What either browser starts with.
DevToolsConnection::Options browserOptions() {
    // The relay of streamed answers counts as public, as the servers whose answers it relays
    // would: pages reach it without local-network access.
    DevToolsConnection::Options options;
    options.headless = !showsWindow;
    options.extraArguments.push_back(fmt::format("--ip-address-space-overrides=127.0.0.1:{}=public",
                                                 webpage::ResponseRelay::shared().port()));
    // Pages lay out at the screen's scale. A browser of another scale takes each picture by
    // resizing the page to that scale and back, and a click that lands meanwhile hits another
    // element: a link then does not navigate.
    if (const CGFloat scale = UIScreen::mainScreenScale(); scale > 0)
        options.extraArguments.push_back(fmt::format("--force-device-scale-factor={}", scale));
    // A page's request to another site goes with its cookies where its credentials mode says
    // so, as the SDK's session sends them; the browser would withhold them otherwise.
    // Its requests ask for the languages the device prefers.
    options.preferences = boost::json::serialize(
        boost::json::object{{"profile", {{"cookie_controls_mode", 0}}},
                            {"intl", {{"accept_languages", protocol::preferredLanguages()}}}});
    // Whether a page may open a window is its UI delegate's decision, as on the platform.
    options.extraArguments.emplace_back("--disable-popup-blocking");
    return options;
}
}  // namespace

void DevToolsConnection::whenStarts(Kind kind, StartHook hook) {
    std::shared_ptr<DevToolsConnection> started;
    {
        auto& slot = slotOf(kind);
        veltra::MutexLock lock(slot.mutex);
        started = slot.started;
        slot.hooks.push_back(hook);
    }
    if (started)
        hook(started);
}

std::shared_ptr<DevToolsConnection> DevToolsConnection::ifRunning(Kind kind) {
    auto& slot = slotOf(kind);
    veltra::MutexLock lock(slot.mutex);
    return slot.started;
}

void DevToolsConnection::setShowsWindow(bool shows) {
    showsWindow = shows;
}

std::shared_ptr<DevToolsConnection> DevToolsConnection::shared() {
    return browserOfKind(Kind::plain, [] { return launch(browserOptions()); });
}

std::shared_ptr<DevToolsConnection> DevToolsConnection::served() {
    if (!webpage::PageProxy::isEnabled())
        return nullptr;
    try {
        return browserOfKind(Kind::served, [] {
            webpage::PageProxy& proxy = webpage::PageProxy::shared();
            // Every request of its pages goes to the page proxy, loopback included, the relay
            // excepted.
            Options options = browserOptions();
            options.extraArguments.push_back(
                fmt::format("--proxy-server=http://127.0.0.1:{}", proxy.port()));
            options.extraArguments.push_back(
                fmt::format("--proxy-bypass-list=<-loopback>;127.0.0.1:{}",
                            webpage::ResponseRelay::shared().port()));
            auto launched = launch(options);
            // Served there only once the browser holds the proxy's credential.
            try {
                const auto contexts = launched->sendAndWait("Target.getBrowserContexts");
                auto id = contexts.if_contains("defaultBrowserContextId");
                if (!id || !id->is_string())
                    throw std::runtime_error("it named no context for the pages");
                if (!proxy.serveBrowser(launched, std::string(id->get_string())))
                    throw std::runtime_error("it took no credential of the page proxy in time");
            } catch (const std::exception& e) {
                const bool died = !launched->isConnected();
                launched->close();
                if (died)
                    throw std::runtime_error("it ended as it started");
                throw;
            }
            launched->state_->pageProxy = true;
            return launched;
        });
    } catch (const std::exception&) {
        // Served pages then live in the plain browser, their requests paused; the next page
        // tries the served browser again.
        std::fprintf(stderr,
                     "DevTools: this page is served without the page proxy, in the browser of "
                     "web pages\n");
        return nullptr;
    }
}

std::shared_ptr<DevToolsConnection> DevToolsConnection::launch(const Options& options) {
    static std::atomic<std::uint64_t> launched{0};
    if (::access(options.executable.c_str(), X_OK) != 0) {
        throw BrowserMissing(fmt::format(
            "no browser is installed at {}: web pages cannot be shown (install Chromium there)",
            options.executable.string()));
    }
    auto state = std::make_shared<State>();
    state->serial = ++launched;
    std::string templ = (temporaryFolder() / "veltra-chromium-XXXXXX").string();
    if (!::mkdtemp(templ.data()))
        throw std::runtime_error("cannot create a Chromium profile folder in " + templ);
    state->userDataDir = templ;
    if (!options.preferences.empty()) {
        std::filesystem::create_directories(state->userDataDir / "Default");
        std::ofstream(state->userDataDir / "Default" / "Preferences") << options.preferences;
    }
    std::vector<std::string> environment = browserEnvironment(state->userDataDir);
    try {
        // Every browser trusts what the process trusts, and the page proxy's authority.
        webpage::writeBrowserTrust(state->userDataDir / "home", webpage::browserTrustAnchors());
    } catch (...) {
        std::error_code ec;
        fs::remove_all(state->userDataDir, ec);
        throw;
    }
    auto envp = pointers(environment);

    int toBrowser[2], fromBrowser[2];
    if (::pipe2(toBrowser, O_CLOEXEC) != 0 || ::pipe2(fromBrowser, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot create the DevTools pipes");
    }
    FileDescriptor childRead(liftDescriptor(toBrowser[0]));
    FileDescriptor childWrite(liftDescriptor(fromBrowser[1]));

    std::vector<std::string> args = {options.executable.string()};
    if (options.headless)
        args.push_back("--headless");
    for (const char* flag :
         {"--remote-debugging-pipe", "--disable-gpu", "--disable-quic", "--no-first-run",
          "--no-default-browser-check", "--disable-background-networking",
          "--disable-component-update", "--disable-sync", "--disable-extensions",
          "--disable-dev-shm-usage", "--mute-audio", "--disable-breakpad", "--password-store=basic",
          "--use-mock-keychain",
          // A page the browser counts as behind another (an opener behind the tab that
          // window.open made) keeps its timers and its processor share.
          "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
          "--disable-backgrounding-occluded-windows"}) {
        args.emplace_back(flag);
    }
    if (::geteuid() == 0)
        args.emplace_back("--no-sandbox");
    args.push_back("--user-data-dir=" + state->userDataDir.string());
    args.insert(args.end(), options.extraArguments.begin(), options.extraArguments.end());
    args.emplace_back("about:blank");
    auto argv = pointers(args);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childRead.get(), 3);
    posix_spawn_file_actions_adddup2(&actions, childWrite.get(), 4);
    const char* log = std::getenv("VELTRA_CHROMIUM_LOG");
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log ? log : "/dev/null",
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    int rc = ::posix_spawn(&state->pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    childRead.reset();
    childWrite.reset();
    {
        veltra::MutexLock lock(state->writeMutex);
        state->writeFd.reset(toBrowser[1]);
    }
    state->readFd.reset(fromBrowser[0]);
    if (rc != 0) {
        state->pid = -1;
        state->terminate();
        throw std::runtime_error(fmt::format("cannot start {}: error {}", args[0], rc));
    }
    int lifeline[2];
    if (::pipe2(lifeline, O_CLOEXEC) == 0) {
        // Above the standard slots: the watchdog's stdin must not be one of them already.
        lifeline[0] = liftDescriptor(lifeline[0]);
        lifeline[1] = liftDescriptor(lifeline[1]);
        const FileDescriptor watchdogEnd(lifeline[0]);
        state->watchdog = spawnWatchdog(lifeline[0], state->pid, state->userDataDir);
        veltra::MutexLock lock(state->lifelineMutex);
        state->lifeline.reset(lifeline[1]);
    }
    // A browser that dies must not kill us with SIGPIPE on the next write.
    ignoreBrokenPipes();
    state->reader = std::thread([state] { state->readLoop(); });
    return std::make_shared<DevToolsConnection>(state);
}

void DevToolsConnection::send(const std::string& method, json::object params,
                              const std::string& sessionId, ReplyHandler handler) {
    std::int64_t id;
    {
        veltra::MutexLock lock(state_->mutex);
        if (!state_->connected) {
            if (handler)
                handler(nullptr, closedError("The DevTools connection is closed."));
            return;
        }
        id = state_->nextId++;
        state_->pending.emplace(id, std::move(handler));
    }
    json::object message{{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (!sessionId.empty())
        message["sessionId"] = sessionId;
    std::string text = json::serialize(message);
    text.push_back('\0');
    bool written;
    {
        veltra::MutexLock lock(state_->writeMutex);
        written = state_->writeFd && state_->writeFd.writeAll(text.data(), text.size());
    }
    if (!written) {
        ReplyHandler failed;
        {
            veltra::MutexLock lock(state_->mutex);
            auto found = state_->pending.find(id);
            if (found != state_->pending.end()) {
                failed = std::move(found->second);
                state_->pending.erase(found);
            }
        }
        if (failed)
            failed(nullptr, closedError("Cannot write to the browser."));
    }
}

json::object DevToolsConnection::sendAndWait(const std::string& method, json::object params,
                                             const std::string& sessionId) {
    auto promise = std::make_shared<std::promise<json::object>>();
    auto future = promise->get_future();
    send(method, std::move(params), sessionId,
         [promise](const json::object* result, ErrorPtr error) {
             if (error) {
                 promise->set_exception(
                     std::make_exception_ptr(std::runtime_error(error->localizedDescription())));
             } else {
                 promise->set_value(*result);
             }
         });
    // A guard against a hung browser, not a time-out of the system.
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        throw std::runtime_error("DevTools command " + method + " got no reply");
    }
    return future.get();
}

ObservationToken DevToolsConnection::subscribe(const std::string& method, EventHandler handler,
                                               const std::string& sessionId) {
    std::uint64_t key;
    {
        veltra::MutexLock lock(state_->mutex);
        key = state_->nextSubscription++;
        state_->subscriptions.emplace(key,
                                      State::Subscription{method, sessionId, std::move(handler)});
    }
    std::weak_ptr<State> weak = state_;
    return ObservationToken([weak, key] {
        if (auto state = weak.lock()) {
            veltra::MutexLock lock(state->mutex);
            state->subscriptions.erase(key);
        }
    });
}

std::filesystem::path DevToolsConnection::profileFolder() const {
    return state_->userDataDir;
}

bool DevToolsConnection::sendsThroughPageProxy() const {
    return state_->pageProxy;
}

std::uint64_t DevToolsConnection::serial() const {
    return state_->serial;
}

bool DevToolsConnection::isConnected() const {
    veltra::MutexLock lock(state_->mutex);
    return state_->connected;
}

ObservationToken DevToolsConnection::whenEnds(std::function<void()> handler) {
    std::uint64_t key;
    {
        veltra::MutexLock lock(state_->mutex);
        if (state_->connected) {
            key = state_->nextSubscription++;
            state_->endHandlers.emplace(key, std::move(handler));
            handler = nullptr;
        }
    }
    if (handler) {
        handler();
        return {};
    }
    std::weak_ptr<State> weak = state_;
    return ObservationToken([weak, key] {
        if (auto state = weak.lock()) {
            veltra::MutexLock lock(state->mutex);
            state->endHandlers.erase(key);
        }
    });
}

void DevToolsConnection::close() {
    state_->terminate();
}
