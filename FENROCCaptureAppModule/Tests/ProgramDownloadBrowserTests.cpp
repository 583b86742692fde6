// A file the portal sends to be saved, or one its page makes: the program keeps it in the home's
// downloads, its user's alone, says so in one line, and on the screen with the file's name, from
// where it opens.
// Each test starts the real `veltra` and demo server processes (ProgramBrowserFixture.h).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "FENROCCaptureAppModule/Tests/ProgramBrowserFixture.h"

namespace program_browser {
namespace {

TEST_F(ProgramBrowserTest, AnAttachmentThePortalSendsIsSavedInTheHomesDownloads) {
    auto server = startServer();
    auto run = startOnThePortal();
    ASSERT_TRUE(run.page);
    auto& program = run.program;
    const auto& screen = run.screen;

    ASSERT_EQ(postToSwitch(*server, "/kxweb/portal/scenario", "attachment"), 200);
    ASSERT_EQ(screen->command(tapOnPageButton(*run.page, 16)).status, 200);
    const auto file = home() / "Downloads" / "qx-case-report.txt";
    ASSERT_TRUE(
        program->waitForOutput("Downloaded " + file.string() + ".", std::chrono::seconds(60)))
        << program->output() << server->output();
    EXPECT_EQ(readFile(file), "Case report of the demo portal.\n");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // Asked for once, by the program; nothing else lies beside it.
    EXPECT_EQ(server->occurrences("Demo portal: Sent the case report"), 1u) << server->output();
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(home() / "Downloads"))
        ++files;
    EXPECT_EQ(files, 1u);
    // The portal stays as it was: its navigation became the download, no failed load.
    EXPECT_EQ(program->occurrences("Loading the portal failed"), 0u) << program->output();
    EXPECT_NE(
        screen
            ->wait({{"text", "No available connection to " +
                                 originOf(*server).substr(std::string("http://").size()) + "."}},
                   2)
            .status,
        200);
    stop(*program, "Application will terminate.");
    stop(*server);
}

// A file the portal's page makes itself (the open cases' export, saved through a link it never
// shows) reaches the home's downloads the same way, with nothing asked of the server.
TEST_F(ProgramBrowserTest, AnExportThePortalsPageMakesIsSavedInTheHomesDownloads) {
    auto server = startServer();
    auto run = startOnThePortal();
    ASSERT_TRUE(run.page);
    auto& program = run.program;
    const auto url = readFile(home() / "screen-url");
    ScreenPage page(url.substr(0, url.find('\n')));
    ASSERT_TRUE(page.loaded());

    // The portal's "Open cases" link (#e07b00), then the cases page's export button (#6d4c41).
    const auto link = page.waitForSettled(0xe0, 0x7b, 0x00);
    ASSERT_TRUE(link) << "no link in the picture";
    page.click(*link);
    const auto exportButton = page.waitForSettled(0x6d, 0x4c, 0x41);
    ASSERT_TRUE(exportButton) << page.status() << program->output();
    page.click(*exportButton);
    const auto file = home() / "Downloads" / "qx-open-cases.csv";
    ASSERT_TRUE(
        program->waitForOutput("Downloaded " + file.string() + ".", std::chrono::seconds(60)))
        << program->output();
    EXPECT_EQ(readFile(file), "case,status\nQX-1001,open\n");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(program->occurrences("Loading the portal failed"), 0u) << program->output();

    // The screen says it arrived, and opens it: its preview, which Escape closes.
    const auto& screen = *run.screen;
    ASSERT_EQ(screen.wait({{"text", "Downloaded qx-open-cases.csv"}}).status, 200)
        << screen.command({{"action", "tree"}}).body;
    ASSERT_TRUE(waitUntil([&] { return screen.tapText("Open").status == 200; }, 20s,
                          [&] {
                              return screen.command({{"action", "tree"}}).body;
                          }));
    ASSERT_EQ(screen.wait({{"text", "Done"}}).status, 200)
        << screen.command({{"action", "tree"}}).body;
    EXPECT_EQ(gone(screen, {{"text", "Downloaded qx-open-cases.csv"}}), 200);
    const auto preview = webViewInTree(screen);
    ASSERT_TRUE(preview);
    EXPECT_GT(preview->size.height, 400) << "the file's page fills the preview";
    // Its text, dark on the page's light ground, in the preview's first lines.
    EXPECT_TRUE(waitForPicture(screen, [&](const std::string& png) {
        return showsTextBelow(png, preview->origin.y);
    })) << "no text in the preview";
    const auto closed = screen.key("escape");
    ASSERT_EQ(closed.status, 200) << closed.body;
    EXPECT_EQ(closed.json().as_object().at("back"), "Done") << closed.body;
    EXPECT_EQ(gone(screen, {{"text", "Done"}}), 200);

    // Exported again, under a free name, and shared: "Save to Files" keeps a copy in the
    // device's Files and says so.
    page.click(*exportButton);
    ASSERT_EQ(screen.wait({{"text", "Downloaded qx-open-cases (2).csv"}}).status, 200)
        << screen.command({{"action", "tree"}}).body;
    ASSERT_TRUE(waitUntil([&] { return screen.tapText("Share").status == 200; }, 20s,
                          [&] {
                              return screen.command({{"action", "tree"}}).body;
                          }));
    ASSERT_EQ(screen.wait({{"text", "Save to Files"}}).status, 200);
    ASSERT_EQ(screen.tapText("Save to Files").status, 200);
    EXPECT_EQ(screen.wait({{"text", "qx-open-cases (2).csv is in Files."}}).status, 200)
        << screen.command({{"action", "tree"}}).body;
    EXPECT_EQ(readFile(home() / "Files" / "qx-open-cases (2).csv"), "case,status\nQX-1001,open\n");
    ASSERT_EQ(screen.tapText("OK").status, 200);
    EXPECT_EQ(gone(screen, {{"text", "Saved to Files"}}), 200);
    stop(*program, "Application will terminate.");
    stop(*server);
    // Made by the page: the server was asked for the cases page once, and for nothing after it.
    EXPECT_EQ(count(readRecord(record()), "/kxweb/KXAuth/cases"), 1);
}

}  // namespace
}  // namespace program_browser
