#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "Platform/Foundation/ApplicationHome.h"
#include "TestSupport/TestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/WebScreen/HomeDownloads.h"

namespace {

namespace fs = std::filesystem;

class HomeDownloadsTest : public VeltraTest {
  protected:
    // The destination HomeDownloads chooses for a download suggested as `name`, or nothing.
    std::optional<URL> destinationFor(const std::string& name) {
        auto response = HTTPURLResponse::make(*URL::make("https://qx.test/qx"), 200, "HTTP/1.1",
                                              HTTPHeaderFields{});
        auto download = WKDownload::make(std::nullopt, {}, response, {});
        std::optional<URL> chosen;
        bool answered = false;
        HomeDownloads::shared()->decideDestinationUsingResponse(
            download, response, name, [&](std::optional<URL> destination) {
                answered = true;
                chosen = std::move(destination);
            });
        EXPECT_TRUE(answered);
        return chosen;
    }
};

TEST_F(HomeDownloadsTest, ADownloadGoesToAPrivateFolderOfTheHomeUnderAFreeName) {
    const fs::path folder = ApplicationHome::root() / "Downloads";
    auto first = destinationFor("qx-report.pdf");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path(), (folder / "qx-report.pdf").string());
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // A name that is taken gets a number; a file is never replaced.
    std::ofstream(folder / "qx-report.pdf") << "kept";
    std::ofstream(folder / "qx-report (2).pdf") << "kept";
    std::ofstream(folder / "qx-notes") << "kept";
    EXPECT_EQ(destinationFor("qx-report.pdf")->path(), (folder / "qx-report (3).pdf").string());
    EXPECT_EQ(destinationFor("qx-notes")->path(), (folder / "qx-notes (2)").string());
    EXPECT_EQ(destinationFor(".qx-hidden")->path(), (folder / ".qx-hidden").string());
}

TEST_F(HomeDownloadsTest, AHomeThatCannotHoldTheFolderCancelsTheDownload) {
    // A file where the folder would be.
    std::ofstream(ApplicationHome::root() / "Downloads") << "not a folder";
    EXPECT_FALSE(destinationFor("qx-report.pdf"));
}

}  // namespace
