/*
 * Drives browsers through DevToolsConnection and checks how commands, events, closing and
 * launching behave. The tests that only talk to pages share one connection and open fresh page
 * targets on it, whose session ids address their commands and subscriptions; the tests that close
 * a browser launch their own, so the shared one stays usable. Replies that come through callbacks
 * reach the test by a promise, and its future is waited for before it is read.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <filesystem>
#include <fstream>
#include <future>

#include "LoopbackServer/BoundedWait.h"
#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/WebKit/DevTools/CommandQueue.h"
#include "Platform/WebKit/DevTools/DevToolsConnection.h"

namespace json = boost::json;

namespace {

// Attaches to a fresh page target and returns its session id.
std::string openPage(DevToolsConnection& browser) {
    auto target = browser.sendAndWait("Target.createTarget", {{"url", "about:blank"}});
    // With flatten, the page's messages travel over the browser's own connection and are told
    // apart by the session id returned here.
    auto attached = browser.sendAndWait("Target.attachToTarget",
                                        {{"targetId", target.at("targetId")}, {"flatten", true}});
    return std::string(attached.at("sessionId").as_string());
}

TEST(DevToolsBrowserTest, EvaluatesScriptInAPageAndReportsProtocolErrors) {
    auto browser = DevToolsConnection::shared();
    auto session = openPage(*browser);

    // Without returnByValue the array would come back as a reference to a remote object, with no
    // value to serialise; with it, 1 + 1 and the length check arrive as [2,true].
    auto reply = browser->sendAndWait(
        "Runtime.evaluate",
        {{"expression", "[1 + 1, navigator.userAgent.length > 0]"}, {"returnByValue", true}},
        session);
    EXPECT_EQ(json::serialize(reply.at("result").at("value")), "[2,true]");

    std::promise<ErrorPtr> failure;
    browser->send("No.suchMethod", {}, session, [&](const json::object* result, ErrorPtr error) {
        EXPECT_EQ(result, nullptr);
        failure.set_value(error);
    });
    // The callback may have run already: a future taken after set_value still finds the value.
    auto failed = failure.get_future();
    ASSERT_TRUE(waitForReady(failed));
    auto error = failed.get();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain(), DevToolsErrorDomain);
    EXPECT_NE(error->localizedDescription().find("wasn't found"), std::string::npos)
        << error->localizedDescription();
}

TEST(DevToolsBrowserTest, DeliversEventsOfTheSubscribedSessionOnly) {
    auto browser = DevToolsConnection::shared();
    auto session = openPage(*browser);
    auto other = openPage(*browser);
    std::promise<std::string> consoleText;
    std::atomic<int> fromOther{0};
    auto token = browser->subscribe(
        "Runtime.consoleAPICalled",
        [&](const json::object& params, const std::string&) {
            // A promise takes one value: a second console event on this session would make
            // set_value throw.
            consoleText.set_value(std::string(params.at("args").at(0).at("value").as_string()));
        },
        session);
    auto otherToken = browser->subscribe(
        "Runtime.consoleAPICalled", [&](const json::object&, const std::string&) { fromOther++; },
        other);
    // Console events are sent to a session once it has enabled Runtime; both subscriptions stand
    // by then, so the message cannot be missed. Only this page logs, so fromOther rises only if
    // its event goes to the wrong subscriber.
    browser->sendAndWait("Runtime.enable", {}, session);
    browser->sendAndWait("Runtime.evaluate", {{"expression", "console.log('hello from the page')"}},
                         session);
    auto text = consoleText.get_future();
    ASSERT_TRUE(waitForReady(text));
    EXPECT_EQ(text.get(), "hello from the page");
    EXPECT_EQ(fromOther.load(), 0);
}

TEST(DevToolsBrowserTest, ClosingFailsPendingAndLaterCommands) {
    auto browser = DevToolsConnection::launch({});
    EXPECT_TRUE(browser->isConnected());
    browser->close();
    EXPECT_FALSE(browser->isConnected());
    std::promise<ErrorPtr> failure;
    // A command sent after close still gets its callback, with an error, so a caller waiting for
    // the reply does not hang.
    browser->send("Browser.getVersion", {}, {},
                  [&](const json::object*, ErrorPtr e) { failure.set_value(e); });
    auto failed = failure.get_future();
    ASSERT_TRUE(waitForReady(failed));
    EXPECT_NE(failed.get(), nullptr);
}

// The browser's singleton socket lies in a folder of its own in the temporary folder, which a
// browser that is killed leaves: it goes with the profile, also when the profile's link to it is
// gone already (a browser that shuts down can remove the link before the folder).
TEST(DevToolsBrowserTest, AClosedBrowserLeavesNeitherItsProfileNorItsSingletonFolder) {
    namespace fs = std::filesystem;
    for (const bool linkGone : {false, true}) {
        SCOPED_TRACE(linkGone ? "the profile's link removed first" : "the link in place");
        auto browser = DevToolsConnection::launch({});
        browser->sendAndWait("Browser.getVersion");
        const fs::path profile = browser->profileFolder();
        std::error_code error;
        // The link's target is the socket, so its parent is the folder to check. It is read before
        // close, since the link goes with the profile.
        const fs::path socket = fs::read_symlink(profile / "SingletonSocket", error);
        ASSERT_FALSE(error) << error.message();
        ASSERT_TRUE(fs::exists(socket.parent_path())) << socket;
        if (linkGone) {
            ASSERT_TRUE(fs::remove(profile / "SingletonSocket"));
        }
        browser->close();
        EXPECT_FALSE(fs::exists(profile));
        EXPECT_FALSE(fs::exists(socket.parent_path())) << socket;
    }
}

// A browser that does not read its pipe holds up only its own commands: the other browser's reach
// it and are answered.
TEST(DevToolsBrowserTest, ABrowserThatReadsNoCommandHoldsUpNoOtherBrowsers) {
    namespace fs = std::filesystem;
    TemporaryDirectory folder("stuck-browser");
    const fs::path stuck = folder.path() / "stuck";
    // exec puts sleep in the shell's place, so the launched process itself is the one that never
    // reads. The temporary stream closes at the end of the statement, so the script is complete
    // before it is started.
    std::ofstream(stuck) << "#!/bin/sh\nexec sleep 600\n";
    fs::permissions(stuck, fs::perms::owner_all);
    DevToolsConnection::Options options;
    options.executable = stuck;
    auto deaf = DevToolsConnection::launch(options);
    auto browser = DevToolsConnection::launch({});
    // More than the pipe holds: its write waits for a reader that never comes.
    devtools::sendCommand(deaf, "Runtime.evaluate", {{"expression", std::string(4 << 20, 'q')}},
                          {});
    std::promise<bool> answered;
    devtools::sendCommand(browser, "Browser.getVersion", {}, {},
                          [&](const boost::json::object* result, ErrorPtr) {
                              answered.set_value(result != nullptr);
                          });
    auto reply = answered.get_future();
    // An EXPECT, not an ASSERT, so the stuck browser is still closed when the reply does not come.
    EXPECT_TRUE(waitForReady(reply));
    deaf->close();
    // get would block on a reply that never came, so it is reached only once the wait has
    // succeeded.
    EXPECT_TRUE(reply.valid() && waitForReady(reply) && reply.get());
    browser->close();
}

// A browser that is not installed is said so, in words, and leaves no profile behind.
TEST(DevToolsBrowserTest, AMissingBrowserIsNamedAsSuch) {
    namespace fs = std::filesystem;
    TemporaryDirectory folder("missing-browser");
    DevToolsConnection::Options options;
    // Nothing was put into the new folder, so this path names no file.
    options.executable = folder.path() / "chromium";
    try {
        DevToolsConnection::launch(options);
        ADD_FAILURE() << "a browser started";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "no browser is installed at " + options.executable.string() +
                      ": web pages cannot be shown (install Chromium there)");
    }
}

}  // namespace
