// A client killed in the middle of a synchronisation of the large data set and started again:
// its store ends as that of a client whose synchronisation ran through, table by table, row by
// row and file by file, as veltra-store-dump prints them.

#include <signal.h>

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "Tour/Tour.h"

namespace {

namespace fs = std::filesystem;

// The canonical dump of the store of the client home `home`, which no client uses; empty, with a
// failure, when the tool could not read it.
std::string storeDump(const fs::path& home) {
    const auto command =
        fmt::format("VELTRA_HOME='{}' '{}'", home.string(), VELTRA_STORE_DUMP_PATH);
    std::string dump;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return dump;
    }
    char buffer[1 << 16];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        dump.append(buffer, read);
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << command;
    EXPECT_NE(dump.find("== files\n"), std::string::npos) << command << " printed:\n" << dump;
    return status == 0 ? dump : std::string();
}

// Where two dumps part: the line number and both lines.
std::string firstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream left(expected), right(actual);
    std::string a, b;
    for (std::size_t line = 1;; ++line) {
        const bool more = static_cast<bool>(std::getline(left, a));
        const bool moreRight = static_cast<bool>(std::getline(right, b));
        if (!more && !moreRight)
            return "none";
        if (more != moreRight || a != b)
            return fmt::format("line {}: \"{}\" against \"{}\"", line,
                               more ? a.substr(0, 200) : "<end>",
                               moreRight ? b.substr(0, 200) : "<end>");
    }
}

}  // namespace

TEST_F(Tour, ASynchronisationKilledAndResumed) {
    ASSERT_EQ(postToSwitch(server(), "/kxweb/sync/scenario", "large"), 200);
    const std::string announced = "Demo sync: the large data set holds ";
    ASSERT_TRUE(server().waitForOutput(announced, demoStartLimit));
    const auto said = server().output().substr(server().output().rfind(announced));
    // Every item of the plan, logged once the synchronisation succeeded.
    const std::string whole =
        "Portal store: " +
        said.substr(announced.size(), said.find(' ', announced.size()) - announced.size()) +
        " items";
    const auto otherHome = folder() / "other";
    // The store's progress, which the client logs at the debug level.
    ASSERT_NO_FATAL_FAILURE(editConfiguration({debugLog}));
    ASSERT_NO_FATAL_FAILURE(startClient());
    std::string resumed;

    walk({
        {.name = "synchronisation-under-way",
         .run =
             [&] {
                 waitForServer("Demo sync: the answer waits in the middle");
                 // A part stored, so that the next start has something to continue from.
                 waitForLog("Increasing number of processed items to: ");
             },
         // The portal's page, whose client store synchronises in the background.
         .shows = {viewKind("WKWebView")}},
        {.name = "client-killed-and-started-again",
         .run =
             [&] {
                 client().signal(SIGKILL);
                 require(client().wait(demoStopLimit) == 128 + SIGKILL, "the client lived on");
                 startClient();
                 require(!HasFailure(), "the client did not start again");
                 waitForServer("Demo sync: continuing after ");
                 waitForLog(whole);
             },
         .shows = {viewKind("WKWebView")},
         .colours = {portalHeader}},
        {.name = "uninterrupted-client",
         .run =
             [&] {
                 stop(client(), "Application will terminate.");
                 resumed = storeDump(home());
                 startClient({{"VELTRA_HOME", otherHome.string()}});
                 require(!HasFailure(), "the other client did not start");
                 waitForLog(whole);
             },
         .shows = {viewKind("WKWebView")},
         .colours = {portalHeader}},
    });
    finish();
    if (HasFailure())
        return;
    const auto uninterrupted = storeDump(otherHome);
    std::ofstream(tourFolder() / "store-resumed.txt") << resumed;
    std::ofstream(tourFolder() / "store-uninterrupted.txt") << uninterrupted;
    EXPECT_TRUE(resumed == uninterrupted)
        << "the store of the client killed and started again differs from that of the client "
           "whose synchronisation ran through (both in "
        << tourFolder().string()
        << "/store-*.txt); the first difference: " << firstDifference(uninterrupted, resumed);
}
