/*
 * Follows fonts from a multipart download to files registered under their family names. The parser
 * and storage tests call their functions directly with small texts, while the integration tests
 * run a VKAFontsController against a local server that can be told to misbehave. There, prepare
 * hands over font definitions, pumps the main queue until the completion arrives and returns the
 * error, if any. Files already stored are not requested again, so several tests save a font first
 * to narrow the request to the other one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>

#include "LoopbackServer/FontsServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/Fonts/FontStorage.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/Fonts/FontsDownloadOperation.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/Fonts/FontsLoader.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/Fonts/MultipartResponseParser.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/Fonts/VKAFontsController.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Binary mode keeps the bytes exact for comparison. A file that can't be opened gives an empty
// string, not an error, so a test that depends on a system font has to check for that itself.
std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
}

TEST(MultipartResponseParser, SplitsPartsWithTheirExactBytes) {
    // The s suffix keeps the NUL byte, at which a plain literal would end when converted to a
    // string. The literal is split after \x01 because the B that follows is a hex digit and would
    // be drawn into the escape as \x1B.
    const std::string body =
        "--XYZ\r\nContent-Disposition: attachment; filename=\"A.ttf\"\r\n\r\nA\r\nbytes\r\n"
        "--XYZ\r\nContent-Disposition: attachment; filename=\"B.ttf\"\r\n"
        "Content-Disposition: x; filename=C.ttf\r\n\r\n\x00\x01"
        "B\r\n--XYZ--\r\n"s;
    const auto parts = MultipartResponseParser::parse(body, "XYZ");
    ASSERT_EQ(parts.size(), 2u);
    const auto a = DownloadResult::make(parts[0]);
    const auto b = DownloadResult::make(parts[1]);
    ASSERT_TRUE(a && b);
    // A line break inside the content belongs to the file; only one followed by a delimiter ends
    // the part.
    EXPECT_EQ(*a, (DownloadResult{"A.ttf", "A\r\nbytes"}));
    // The first of two headers of one name wins.
    EXPECT_EQ(*b, (DownloadResult{"B.ttf",
                                  "\x00\x01"
                                  "B"s}));
}

TEST(MultipartResponseParser, IncompleteOrUnnamedPartsAreLeftOut) {
    // A is closed by the delimiter that opens B, but nothing closes B, so one part remains.
    const std::string truncated =
        "--XYZ\r\nContent-Disposition: attachment; filename=\"A.ttf\"\r\n\r\nA\r\n"
        "--XYZ\r\nContent-Disposition: attachment; filename=\"B.ttf\"\r\n\r\nB";
    EXPECT_EQ(MultipartResponseParser::parse(truncated, "XYZ").size(), 1u);
    const std::string unnamed = "--XYZ\r\nContent-Disposition: attachment\r\n\r\nA\r\n--XYZ--\r\n";
    const auto parts = MultipartResponseParser::parse(unnamed, "XYZ");
    // A part without a file name still counts as a part; it is DownloadResult::make that turns it
    // down.
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(DownloadResult::make(parts[0]), std::nullopt);
    EXPECT_TRUE(MultipartResponseParser::parse("no delimiter at all", "XYZ").empty());
    // The body is well-formed here, but this boundary, which has a non-ASCII character, yields no
    // parts.
    EXPECT_TRUE(MultipartResponseParser::parse(unnamed, "X\xC3\xA9").empty());
}

TEST(MultipartResponseParser, BoundaryParameter) {
    EXPECT_EQ(MultipartResponseParser::boundary("multipart/mixed; boundary=XYZ"), "XYZ");
    // Quoted boundaries are valid multipart; the quotes are no part of the boundary.
    EXPECT_EQ(MultipartResponseParser::boundary("multipart/mixed; boundary=\"XYZ\""), "XYZ");
    EXPECT_EQ(MultipartResponseParser::boundary("multipart/mixed"), std::nullopt);
    // An empty parameter is treated like a missing one.
    EXPECT_EQ(MultipartResponseParser::boundary("multipart/mixed; boundary="), std::nullopt);
}

TEST(FontsDownloadOperation, RequestAndSizesFromServerValuesNeverOverflow) {
    const auto max = std::numeric_limits<std::int64_t>::max();
    // The plain sum would exceed the 64-bit range, so the total stops at the maximum.
    EXPECT_EQ(FontsDownloadOperation::totalSize({{"a", "", "", max}, {"b", "", "", 10}}), max);
    // A negative size counts as zero: -5 and 10 give 10, not 5.
    EXPECT_EQ(FontsDownloadOperation::totalSize({{"a", "", "", -5}, {"b", "", "", 10}}), 10);
    // The address already has a query, so the ids are appended with "&" and joined by commas in
    // the order of the list.
    const FontsDownloadOperation operation({{"a", "", "", 0}, {"b", "", "", 0}, {"c", "", "", 0}},
                                           *URL::make("http://127.0.0.1/fonts?channel=qx1"));
    EXPECT_EQ(operation.requestURL().absoluteString(),
              "http://127.0.0.1/fonts?channel=qx1&ids=a,b,c");
}

class FontStorageTest : public VeltraTest {};

TEST_F(FontStorageTest, PathsStayInsideTheFontsFolder) {
    EXPECT_EQ(
        FontStorage::path({"brand-1", "", "", 0}),
        ApplicationHome::cachesDirectory() / "com.veltra.mobile.client" / "fonts" / "brand-1.ttf");
    // The id becomes the file name, so separators, "..", even inside a name, spaces, backslashes,
    // non-ASCII letters and the empty id give no path.
    for (const char* id :
         {"../../evil", "a/b", "..", "", "a..b", "x y", "/abs", "a\\b", "caf\xC3\xA9"})
        EXPECT_EQ(FontStorage::path({id, "", "", 0}), std::nullopt) << id;
    // Single dots are accepted, also in first place, as are hyphens and underscores.
    for (const char* id : {"ok.v2", "A_b-9", ".hidden"})
        EXPECT_TRUE(FontStorage::path({id, "", "", 0})) << id;
}

TEST_F(FontStorageTest, SavesWholeFilesOfTheAnnouncedSizeOnly) {
    const VKAFontDefinition font{"brand-1", "Brand", "B.ttf", 5};
    // Both texts have the announced five bytes, so the second save replaces the first.
    EXPECT_TRUE(FontStorage::save("first", font));
    EXPECT_TRUE(FontStorage::save("later", font));
    EXPECT_EQ(readFile(*FontStorage::path(font)), "later");
    // Three bytes and then eight, against the five announced. Both are refused, and the stored
    // "later" stays intact.
    EXPECT_FALSE(FontStorage::save("cut", font));
    EXPECT_FALSE(FontStorage::save("too long", font));
    // Two bytes match the announced two, so the id alone causes this refusal.
    EXPECT_FALSE(FontStorage::save("xx", {"../x", "", "", 2}));
    EXPECT_EQ(readFile(*FontStorage::path(font)), "later");
    // Nothing but the font itself in the folder: no temporary files left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(FontStorage::fontsDirectory()),
                            fs::directory_iterator()),
              1);
}

// Answers every question at once and records what it was asked.
class ScriptedFontsDelegate final : public FontsControllerDelegate {
  public:
    void shouldDownloadAdditionalFontsOf(VKAFontsController&, std::int64_t size,
                                         std::function<void(bool)> completion) override {
        // Records the bytes still to be fetched. With one font stored, the size is that of the
        // other font alone.
        calls.push_back("download " + std::to_string(size));
        completion(allowDownload);
    }
    void shouldContinueLoadingAfter(VKAFontsController&, FontsControllerError error,
                                    std::function<void(bool)> completion) override {
        // The error is recorded as its number: the tests see 0 for missing files, 1 for a refused
        // download and 2 for a failed one.
        calls.push_back("continue after " + std::to_string(static_cast<int>(error)));
        completion(goOn);
    }
    void didStartDownloadingFontsOfSize(VKAFontsController&) override {
        calls.push_back("started");
    }
    void didFinishDownloadingFonts(VKAFontsController&, std::function<void()> handler) override {
        calls.push_back("finished");
        handler();
    }

    // Both questions are answered with yes unless a test changes these.
    bool allowDownload = true;
    bool goOn = true;
    std::vector<std::string> calls;
};

class FontsIntegrationTest : public VeltraTest {
  protected:
    FontsIntegrationTest() {
        fonts->addFont("a", "A.ttf", openSans);
        fonts->addFont("b", "B.ttf", dejaVu);
        server.install(fonts);
    }

    // Runs one prepareFonts to its completion.
    std::optional<VKAFontsController::FontsControllerError> prepare(
        const std::vector<VKAFontDefinition>& list) {
        // A separate flag is needed because an empty outcome means success and can't also mean
        // "not called yet".
        bool done = false;
        std::optional<VKAFontsController::FontsControllerError> outcome;
        controller->prepareFonts(list, *URL::make(server.url("/fonts?channel=qx1")), nullptr,
                                 [&](auto error) {
                                     outcome = error;
                                     done = true;
                                 });
        EXPECT_TRUE(pumpMainQueueUntil([&] { return done; }));
        return outcome;
    }

    // Compares whole paths, so a copy of the family installed on the system doesn't count, only
    // the given file.
    static bool resolves(const std::string& family, const fs::path& file) {
        const auto files = FontsLoader::filesForFamily(family);
        return std::find(files.begin(), files.end(), file.string()) != files.end();
    }

    // These two come before the definitions below, which take their sizes from them; members are
    // initialized in declaration order.
    const std::string openSans = readFile("/usr/share/fonts/truetype/open-sans/OpenSans-Bold.ttf");
    const std::string dejaVu = readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // The size must equal the real length, because storage refuses a file of another length.
    const VKAFontDefinition a{"a", "Open Sans", "A.ttf",
                              static_cast<std::int64_t>(openSans.size())};
    const VKAFontDefinition b{"b", "DejaVu Sans", "B.ttf",
                              static_cast<std::int64_t>(dejaVu.size())};
    LocalServer server;
    std::shared_ptr<FontsServerModule> fonts = std::make_shared<FontsServerModule>();
    std::shared_ptr<VKAFontsController> controller = VKAFontsController::make();
};

TEST_F(FontsIntegrationTest, DownloadsStoresAndRegistersThenReusesTheFiles) {
    ASSERT_FALSE(openSans.empty());
    EXPECT_EQ(prepare({a, b}), std::nullopt);
    // One request covers both fonts, with both ids in its query.
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.lastRequest()->query, "channel=qx1&ids=a,b");
    EXPECT_EQ(readFile(*FontStorage::path(a)), openSans);
    EXPECT_EQ(readFile(*FontStorage::path(b)), dejaVu);
    EXPECT_TRUE(resolves("Open Sans", *FontStorage::path(a)));
    EXPECT_TRUE(resolves("DejaVu Sans", *FontStorage::path(b)));

    // A later start finds both files and asks nothing.
    bool done = false;
    // A new controller has nothing in memory from the first run and relies on the stored files.
    // With nothing to fetch it completes within the call, so no pumping is needed.
    VKAFontsController::make()->prepareFonts({a, b}, *URL::make(server.url("/fonts")), nullptr,
                                             [&](auto error) { done = !error; });
    EXPECT_TRUE(done);  // before prepareFonts returned
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(FontsIntegrationTest, ProgressFollowsEveryBlockReceived) {
    auto operation = std::make_shared<FontsDownloadOperation>(std::vector<VKAFontDefinition>{a, b},
                                                              *URL::make(server.url("/fonts")));
    // The handler may run on another thread than the one that reads the list, so both sides take
    // this lock.
    std::mutex mutex;
    std::vector<float> reported;
    operation->setProgressHandler([&](float fraction) {
        std::lock_guard lock(mutex);
        reported.push_back(fraction);
    });
    FontDownloader downloader;
    // The operation runs on a downloader's queue without a controller, which leaves its progress
    // and result open to inspection.
    downloader.operationQueue->addOperation(operation);
    ASSERT_TRUE(pumpMainQueueUntilFinished(*operation));
    ASSERT_TRUE(operation->result());
    EXPECT_EQ(operation->result()->size(), 2u);
    std::lock_guard lock(mutex);
    // Two fonts of some hundred kilobytes arrive in several blocks, each one reported.
    ASSERT_GT(reported.size(), 2u);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    // A first report under one half shows that progress comes during the transfer, not just at its
    // end.
    EXPECT_LT(reported.front(), 0.5f);
    // The multipart framing makes the body a little longer than the files it carries.
    EXPECT_GT(reported.back(), 1.0f);
    // The fraction is received bytes over the sizes in the definitions and isn't capped at 1, so a
    // progress display has to cope with slightly more.
    EXPECT_LT(reported.back(), 1.01f);
}

TEST_F(FontsIntegrationTest, HostileIdIsNeverRequestedOrWritten) {
    const VKAFontDefinition hostile{"../../qxEvil", "Evil", "A.ttf", a.size};
    // The bad definition is dropped without an error, and the good one beside it is still loaded.
    EXPECT_EQ(prepare({hostile, a}), std::nullopt);
    EXPECT_EQ(server.lastRequest()->parameters.find("ids")->second, "a");
    // From the fonts folder, "../../qxEvil.ttf" would land two levels up, so that is where this
    // looks.
    EXPECT_FALSE(
        fs::exists(FontStorage::fontsDirectory().parent_path().parent_path() / "qxEvil.ttf"));
    EXPECT_EQ(std::distance(fs::directory_iterator(FontStorage::fontsDirectory()),
                            fs::directory_iterator()),
              1);
}

TEST_F(FontsIntegrationTest, QuotedBoundaryStillGivesTheFiles) {
    fonts->setFaults({.quotedBoundary = true});
    EXPECT_EQ(prepare({a, b}), std::nullopt);
    EXPECT_TRUE(fs::exists(*FontStorage::path(a)));
    EXPECT_TRUE(fs::exists(*FontStorage::path(b)));
}

TEST_F(FontsIntegrationTest, FailedDownloadStillRegistersStoredFonts) {
    // With a on disk only b is missing, so the failing request concerns b alone.
    ASSERT_TRUE(FontStorage::save(openSans, a));
    fonts->setFaults({.notFound = true});
    // Without a delegate to ask, a failed download is not reported as an error: preparation goes
    // on with what is stored.
    EXPECT_EQ(prepare({a, b}), std::nullopt);
    EXPECT_EQ(server.lastRequest()->parameters.find("ids")->second, "b");
    EXPECT_TRUE(resolves("Open Sans", *FontStorage::path(a)));
    EXPECT_FALSE(fs::exists(*FontStorage::path(b)));
}

TEST_F(FontsIntegrationTest, TruncatedOrUnnamedPartsAreNotStored) {
    fonts->setFaults({.truncatedBody = true});
    EXPECT_EQ(prepare({a, b}), std::nullopt);
    // The cut falls in the last part, so a is complete and kept.
    EXPECT_TRUE(fs::exists(*FontStorage::path(a)));
    EXPECT_FALSE(fs::exists(*FontStorage::path(b)));

    fonts->setFaults({.missingFileName = true});
    // Only b is asked for now, since a was stored by the step before.
    EXPECT_EQ(prepare({b}), std::nullopt);
    EXPECT_FALSE(fs::exists(*FontStorage::path(b)));

    // A file that arrives shorter than announced is refused, so it is fetched again next time.
    fonts->setFaults({});
    // The server sends 100 bytes while b.size still announces the full length, and storage
    // compares the two.
    fonts->addFont("b", "B.ttf", dejaVu.substr(0, 100));
    EXPECT_EQ(prepare({b}), std::nullopt);
    EXPECT_FALSE(fs::exists(*FontStorage::path(b)));
}

TEST_F(FontsIntegrationTest, DelegateSteersTheDownload) {
    using Error = VKAFontsController::FontsControllerError;
    auto delegate = std::make_shared<ScriptedFontsDelegate>();
    controller->setDelegate(delegate);
    // With a stored, the questions below are about b alone.
    ASSERT_TRUE(FontStorage::save(openSans, a));

    // Refused, then told to go on: the stored font is registered, nothing is requested.
    delegate->allowDownload = false;
    // The refusal itself isn't an error; the delegate's second answer decides the outcome.
    EXPECT_EQ(prepare({a, b}), std::nullopt);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(resolves("Open Sans", *FontStorage::path(a)));
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"download " + std::to_string(b.size), "continue after 1"}));

    delegate->goOn = false;
    // Downloading is still refused, and this time the second answer is no as well.
    EXPECT_EQ(prepare({a, b}), Error::canceled);

    // A failed download the delegate gives up on.
    delegate->calls.clear();
    delegate->allowDownload = true;
    fonts->setFaults({.notFound = true});
    EXPECT_EQ(prepare({a, b}), Error::downloadError);
    // "finished" is reported for a failed download too, before the question whether to go on.
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"download " + std::to_string(b.size), "started", "finished",
                                        "continue after 2"}));

    // Fewer files than asked for.
    delegate->calls.clear();
    fonts->setFaults({.missingFileName = true});
    // The response arrives but its parts have no names, so b is still missing. The delegate is
    // asked with error 0, and its no gives the same outcome as a refused download.
    EXPECT_EQ(prepare({a, b}), Error::canceled);
    EXPECT_EQ(delegate->calls.back(), "continue after 0");
}

}  // namespace
