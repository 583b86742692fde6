// A client killed in the middle of a synchronisation of the large data set and started again:
// its store ends as that of a client whose synchronisation ran through, table by table, row by
// row and file by file, as veltra-store-dump prints them. A second client started over the home
// meanwhile ends at once.

#include <signal.h>

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>

#include "TestSupport/ProgramProcess.h"
#include "Tour/Tour.h"

namespace {

namespace fs = std::filesystem;

// The canonical dump of the store of the client home `home`, which no client uses; empty, with a
// failure, when the tool could not read it. The tool runs without a shell and writes the dump into
// a file of its own.
std::string storeDump(const fs::path& home) {
    const auto file = home.parent_path() / (home.filename().string() + "-dump.txt");
    ProgramProcess tool(VELTRA_STORE_DUMP_PATH, {"--output", file.string()},
                        {{"VELTRA_HOME", home.string()}});
    const auto status = tool.wait(std::chrono::seconds(120));
    EXPECT_EQ(status, 0) << VELTRA_STORE_DUMP_PATH << " for " << home << ":\n" << tool.output();
    std::ifstream in(file, std::ios::binary);
    const std::string dump{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(dump.find("== files\n"), std::string::npos) << file << " holds:\n" << dump;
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
                 // A second client over the same home ends at once and leaves the store to
                 // the first.
                 auto second = startProgram();
                 const auto status = second->wait(std::chrono::seconds(30));
                 require(status == 1, "the second client did not end at once");
                 require(second->output().find("is in use by") != std::string::npos,
                         "the second client did not say which process holds the home");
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
