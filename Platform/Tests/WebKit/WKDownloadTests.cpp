// Downloads on their own: where the body goes, its name, and every way one can fail without
// leaving a file behind or reporting success.

#include <gtest/gtest.h>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "Platform/URLLoading/URLError.h"
#include "Platform/WebKit/DevTools/DownloadFile.h"
#include "Platform/WebKit/WKDownload.h"
#include "Platform/WebKit/WKNavigationDelegate.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/ScriptedFileSystemCalls.h"
#include "TestSupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Copies the characters without a terminating zero, so the byte counts the tests wait for equal
// the length of the text: "first " is 6 bytes.
Bytes pieceBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Reads the whole file in binary, so line ends come back unchanged. A file that cannot be opened
// reads as an empty string, because the iterator of a failed stream is already at its end; the
// tests therefore also check that the file exists or list the folder.
std::string downloadedContent(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Plays the application's side of a download: it answers the question of the destination from
// `destination` and notes each end in the order it arrives. A failure adds to both `ends` and
// `errors`, a success to `ends` alone, so a test can compare `ends` with an exact list and so also
// catch a second end.
class RecordingDownloadDelegate : public WKDownloadDelegate {
  public:
    void decideDestinationUsingResponse(
        const DownloadPtr&, const URLResponsePtr&, const std::string& suggestedFilename,
        CompletionHandler<void(std::optional<URL>)> completionHandler) override {
        // Noted before the answer is given or held, so a test can tell a download that was refused
        // from one that never asked.
        suggestedNames.push_back(suggestedFilename);
        // With the decision held, the download stays between its start and its destination until
        // the test calls `held` itself. That is how the cancel before the decision is tried.
        if (holdDecision) {
            held = std::move(completionHandler);
            return;
        }
        // Answers within the call. An empty `destination` goes through as no URL, which refuses
        // the download; the failure table expects that to end as cancelled.
        completionHandler(destination);
    }
    void downloadDidFinish(const DownloadPtr&) override { ends.push_back("finished"); }
    void didFailWithError(const DownloadPtr&, ErrorPtr error,
                          std::optional<Bytes> resumeData) override {
        // The code becomes part of the text, so one comparison checks both the kind of end and its
        // number, as in "failed -999". The code is read here, before the error is moved away on
        // the next line.
        ends.push_back("failed " + std::to_string(error->code()));
        errors.push_back(std::move(error));
        // No failure in these tests may offer data to resume from, so the check stands here once
        // for every test that uses this delegate.
        EXPECT_FALSE(resumeData);
    }

    // Empty until a test sets it, so a test that expects a file must set it before the start.
    std::optional<URL> destination;
    bool holdDecision = false;
    CompletionHandler<void(std::optional<URL>)> held;
    std::vector<std::string> suggestedNames;
    std::vector<std::string> ends;
    std::vector<ErrorPtr> errors;
};

// Public: the table of failure cases arranges the fixture.
class WKDownloadTest : public VeltraTest {
  public:
    // A disk that refuses some of the download's calls, while set.
    std::optional<ScriptedFileSystemCalls> disk;

    // Builds a download whose answer has already arrived with status 200, but does not start it:
    // tests may hand over pieces or a file first. The delegate is the fixture's at this moment, so
    // a test that wants none must reset `delegate` before the call. The default address ends in a
    // name without an extension, unlike the name of the target.
    std::shared_ptr<WKDownload> makeDownload(HTTPHeaderFields fields = {},
                                             std::string url = "https://qx.test/files/qx-report") {
        auto response = HTTPURLResponse::make(*URL::make(url), 200, "HTTP/1.1", fields);
        WKDownload::Source source;
        // Counts how often the download tells its source to stop sending. It holds the bare
        // fixture pointer, so the fixture must outlive each download that may still call it.
        source.stop = [this] { ++stops; };
        auto download = WKDownload::make(URLRequest(URL::make(url)), {}, response, source);
        download->setDelegate(delegate);
        return download;
    }
    // Gives `piece` and waits until the file took it.
    void give(const std::shared_ptr<WKDownload>& download, std::string_view piece) {
        // The call itself does not pump the queue. The callback adds the number of bytes taken, so
        // a test that needs them in the file pumps until `written` reaches the sum of its pieces.
        download->receive(pieceBytes(piece), [this](std::size_t count) { written += count; });
    }
    // Pumps until the first end is there. It says nothing about a second one, which is why the
    // tests drain the queue afterwards and count again.
    bool ended() {
        return pumpMainQueueUntil([&] { return !delegate->ends.empty(); });
    }

    // Declared before `target`, whose initializer reads this folder's path; members are
    // initialized in the order of their declaration.
    TemporaryDirectory folder{"downloads"};
    fs::path target = folder.path() / "qx-report.pdf";
    std::shared_ptr<RecordingDownloadDelegate> delegate =
        std::make_shared<RecordingDownloadDelegate>();
    int stops = 0;
    // Atomic, so the callback may add from another thread than the one that waits for the sum.
    std::atomic<std::size_t> written{0};
};

TEST_F(WKDownloadTest, TheBodyGoesToATemporaryFileInPiecesAndTakesItsNameWhenWhole) {
    // Set before the start, because the delegate answers as soon as it is asked.
    delegate->destination = URL::fileURL(target);
    auto download = makeDownload({{"Content-Disposition", "attachment; filename=\"qx.pdf\""}});
    // Given before the start, when no destination is known yet. The download has to keep these 6
    // bytes and write them ahead of the later piece, which the content check below proves.
    give(download, "first ");
    download->start();
    // Read straight after the start without pumping, so the question reaches the delegate within
    // `start`. The list of exactly one name also shows that it was asked once.
    EXPECT_EQ(delegate->suggestedNames, std::vector<std::string>{"qx.pdf"});
    give(download, "second");
    // Each piece is in the file before the end, beside the destination, private to its owner.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return written == 12; }));
    // While the body is incomplete the final name must stay unused; otherwise a reader could take
    // a part for the whole file.
    EXPECT_FALSE(fs::exists(target));
    const auto names = entryNamesIn(folder.path());
    ASSERT_EQ(names.size(), 1u);
    // The temporary name begins with a dot and carries the destination's name; what follows the
    // prefix is left open. Lying in the same folder, it can take its final name by a rename within
    // one file system.
    EXPECT_TRUE(names[0].starts_with(".qx-report.pdf.download-")) << names[0];
    EXPECT_EQ(downloadedContent(folder.path() / names[0]), "first second");
    EXPECT_EQ(download->completedUnitCount(), 12);

    // Tells the download that the body is whole. Until then the 12 bytes written are just a part,
    // however many more were expected.
    download->finishReceiving();
    ASSERT_TRUE(ended());
    EXPECT_EQ(delegate->ends, std::vector<std::string>{"finished"});
    // One entry is left, so the temporary file became the target instead of staying beside it.
    EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{"qx-report.pdf"});
    EXPECT_EQ(downloadedContent(target), "first second");
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    // The mask drops the file type from the mode and leaves the permission bits: read and write
    // for the owner, nothing for group and others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // The source ended by itself, so there was nothing left to stop.
    EXPECT_EQ(stops, 0);
    // Too late to cancel: nothing changes.
    download->cancel();
    // Lets anything the late cancel may have queued run first; without it a second end could
    // arrive after the count was checked.
    EXPECT_TRUE(drainMainQueue());
    EXPECT_EQ(delegate->ends.size(), 1u);
    EXPECT_TRUE(fs::exists(target));
}

// Runs one table of failures through the same steps: a fresh folder and delegate, `arrange`, the
// start, `act`, then the wait for the end. The checks after that are shared, so a new way to fail
// needs a row and no code of its own.
TEST_F(WKDownloadTest, EachFailureStopsTheBodyReportsWhyAndLeavesNothingBehind) {
    // `stopsSource` is true where the download gives up while its source could still send, as with
    // a full disk or a cancel. It is false where the source had already ended, by breaking off or
    // by finishing, since there is nothing to stop then.
    struct Case {
        const char* name;
        std::function<void(WKDownloadTest&)> arrange;  // before the start
        // An ASSERT in one of these functions leaves that function and not the test, so the shared
        // checks still run after it.
        std::function<void(WKDownloadTest&, const std::shared_ptr<WKDownload>&)> act;
        std::int64_t code;
        bool stopsSource;
        // Zero means that the underlying error is not looked at.
        int posixError = 0;  // the underlying error's code, where it matters
        // Another writer puts a file at the destination while the download runs.
        bool appearsMeanwhile = false;
    };
    const std::vector<Case> cases{
        {"no destination", [](WKDownloadTest& t) { t.delegate->destination.reset(); },
         [](WKDownloadTest&, const std::shared_ptr<WKDownload>&) {}, URLError::cancelled, true},
        {"no delegate", [](WKDownloadTest& t) { t.delegate.reset(); },
         [](WKDownloadTest&, const std::shared_ptr<WKDownload>&) {}, URLError::cancelled, true},
        {"a folder that is not there",
         [](WKDownloadTest& t) {
             // The folder "missing" is not created, so the temporary file, which belongs beside
             // the destination, has no place to go.
             t.delegate->destination = URL::fileURL(t.folder.path() / "missing" / "qx.pdf");
         },
         [](WKDownloadTest&, const std::shared_ptr<WKDownload>&) {}, URLError::cannotCreateFile,
         true},
        {"a file that is there",
         [](WKDownloadTest& t) {
             // The stream is a temporary, closed at the end of the statement, so "kept" is on disk
             // before the download starts. The shared checks read it again to see that nothing
             // wrote over it.
             std::ofstream(t.target) << "kept";
             t.delegate->destination = URL::fileURL(t.target);
         },
         [](WKDownloadTest&, const std::shared_ptr<WKDownload>&) {}, URLError::cannotCreateFile,
         true},
        {"not a file URL",
         [](WKDownloadTest& t) { t.delegate->destination = URL::make("https://qx.test/qx.pdf"); },
         [](WKDownloadTest&, const std::shared_ptr<WKDownload>&) {}, URLError::cannotCreateFile,
         true},
        {"the server breaks off mid-body",
         [](WKDownloadTest& t) { t.delegate->destination = URL::fileURL(t.target); },
         [](WKDownloadTest& t, const std::shared_ptr<WKDownload>& d) {
             t.give(d, "partial");
             // Waits for the 7 bytes of "partial", so that a temporary file with content exists
             // when the connection breaks and its removal is really tried.
             ASSERT_TRUE(pumpMainQueueUntil([&] { return t.written == 7; }));
             d->failReceiving(URLError::make(URLError::networkConnectionLost, std::nullopt));
         },
         URLError::networkConnectionLost, false},
        {"a full disk",
         [](WKDownloadTest& t) {
             t.delegate->destination = URL::fileURL(t.target);
             t.disk.emplace([](auto& calls) {
                 // The count lives behind a shared pointer, so copies of this function share it
                 // and it can change inside a call operator that is const. The first write makes
                 // it 1 and goes to the real disk; the second makes it 2 and fails.
                 calls.onWrite = [count = std::make_shared<int>(0)](int fd, const void* data,
                                                                    std::size_t size) {
                     if (++*count > 1) {
                         errno = ENOSPC;
                         // Cast so that both returns have the type that `write` returns; a lambda
                         // without a stated return type needs them to agree.
                         return ssize_t(-1);
                     }
                     return ::write(fd, data, size);
                 };
             });
         },
         [](WKDownloadTest& t, const std::shared_ptr<WKDownload>& d) {
             t.give(d, "fits");
             t.give(d, "does not fit");
         },
         URLError::cannotWriteToFile, true},
        {"cancelled while writing",
         [](WKDownloadTest& t) { t.delegate->destination = URL::fileURL(t.target); },
         [](WKDownloadTest& t, const std::shared_ptr<WKDownload>& d) {
             t.give(d, "partial");
             ASSERT_TRUE(pumpMainQueueUntil([&] { return t.written == 7; }));
             bool completed = false;
             // `completed` is checked without pumping, so the completion has to run within
             // `cancel`. It also captures a local by reference, which would be gone if it came
             // later.
             d->cancel([&](std::optional<Bytes> resumeData) {
                 completed = true;
                 EXPECT_FALSE(resumeData);
             });
             EXPECT_TRUE(completed);
         },
         URLError::cancelled, true},
        // The file is whole and named, but its name may not survive a crash: not finished.
        {"a folder that cannot be synced",
         [](WKDownloadTest& t) {
             t.delegate->destination = URL::fileURL(t.target);
             // The folder's sync goes through fsync and the file's own through fdatasync, so
             // failing just this one lets the file be synced and named first. The folder must
             // still end up empty: the file that already had its name is taken away again.
             t.disk.emplace([](auto& calls) { calls.onFsync = failingWith(EIO); });
         },
         [](WKDownloadTest& t, const std::shared_ptr<WKDownload>& d) {
             t.give(d, "whole");
             d->finishReceiving();
         },
         URLError::cannotMoveFile, false, EIO},
        // Whole and synced, but its name is another's now: that file stays as it is.
        {"a file that appears at the destination meanwhile",
         [](WKDownloadTest& t) { t.delegate->destination = URL::fileURL(t.target); },
         [](WKDownloadTest& t, const std::shared_ptr<WKDownload>& d) {
             t.give(d, "whole");
             // Waits for all 5 bytes before the other file appears. Placed before the start, that
             // file would be met when the destination is opened and give cannotCreateFile, as in
             // the row above, instead of cannotMoveFile.
             ASSERT_TRUE(pumpMainQueueUntil([&] { return t.written == 5; }));
             std::ofstream(t.target) << "kept";
             d->finishReceiving();
         },
         URLError::cannotMoveFile, false, EEXIST, true},
        {"the file's sync fails",
         [](WKDownloadTest& t) {
             t.delegate->destination = URL::fileURL(t.target);
             // Fails the step before the naming, so this row ends with cannotCloseFile, where a
             // failure of the naming gives cannotMoveFile.
             t.disk.emplace([](auto& calls) { calls.onFdatasync = failingWith(EIO); });
         },
         [](WKDownloadTest& t, const std::shared_ptr<WKDownload>& d) {
             t.give(d, "whole");
             d->finishReceiving();
         },
         URLError::cannotCloseFile, false, EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied and made again at the same path, so `target` stays valid and nothing from the
        // row before can be counted as left behind.
        fs::remove_all(folder.path());
        fs::create_directories(folder.path());
        delegate = std::make_shared<RecordingDownloadDelegate>();
        // Taken before `arrange`, which may reset `delegate`. The wait below can then name the
        // recorder in both of its branches, though it reads it just when a delegate is set.
        auto recorder = delegate;
        stops = 0;
        written = 0;
        disk.reset();
        c.arrange(*this);
        // Asked after `arrange` and before the start, so it tells a file that was there first from
        // one the download made.
        const bool hadFile = fs::exists(target);
        auto download = makeDownload();
        download->start();
        c.act(*this, download);
        // Without a delegate no end is recorded anywhere, so the stop of the source is the sign
        // that the download gave up.
        ASSERT_TRUE(
            pumpMainQueueUntil([&] { return delegate ? !recorder->ends.empty() : stops == 1; }));
        // Ended once, as failed: never as finished, and a later end changes nothing.
        download->finishReceiving();
        EXPECT_TRUE(drainMainQueue());
        if (delegate) {
            // Checked before the first entries of both lists are used, because an ASSERT leaves
            // the test and an index into an empty list would not.
            ASSERT_EQ(recorder->ends.size(), 1u);
            ASSERT_EQ(recorder->errors.size(), 1u) << recorder->ends[0];
            EXPECT_EQ(recorder->errors[0]->code(), c.code)
                << recorder->errors[0]->localizedDescription();
            // The outer code names the step that failed, the underlying one the system's reason,
            // for example cannotMoveFile over EEXIST.
            if (c.posixError) {
                const auto underlying = recorder->errors[0]->underlyingError();
                ASSERT_TRUE(underlying);
                EXPECT_EQ(underlying->code(), c.posixError);
            }
        }
        // Also covers the late `finishReceiving` above: it must not stop the source a second time.
        EXPECT_EQ(stops, c.stopsSource ? 1 : 0);
        // Nothing at the destination, no temporary file; a file that was there stays as it was.
        if (hadFile || c.appearsMeanwhile) {
            EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{"qx-report.pdf"});
            EXPECT_EQ(downloadedContent(target), "kept");
        } else {
            EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{});
        }
    }
}

// The name comes from the header where that gives a usable one, otherwise from the last part of
// the address, otherwise it is "Unknown". Both kinds of slash separate folders, so
// "../../home/qx/.profile" gives ".profile". Control characters drop out, and ".." is no name:
// with the address ending in "files/" the result is "files".
TEST_F(WKDownloadTest, TheSuggestedNameIsAPlainNameOfTheResponse) {
    // No value for `disposition` means that the response has no such field at all, which is not
    // the same as an empty one.
    struct Case {
        std::string url;
        std::optional<std::string> disposition;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"https://qx.test/files/qx-plan.pdf", std::nullopt, "qx-plan.pdf"},
        {"https://qx.test/x", "attachment; filename=\"qx data.csv\"", "qx data.csv"},
        {"https://qx.test/x", "attachment; filename*=UTF-8''qx-%C3%A9t%C3%A9.txt", "qx-été.txt"},
        {"https://qx.test/x", "attachment; filename=\"../../home/qx/.profile\"", ".profile"},
        {"https://qx.test/x", "attachment; filename=\"..\\\\qx\\\\boot.ini\"", "boot.ini"},
        {"https://qx.test/x", "attachment; filename=\"q\x01x\x7f.txt\"", "qx.txt"},
        {"https://qx.test/files/", "attachment; filename=\"..\"", "files"},
        {"https://qx.test/", std::nullopt, "Unknown"},
        {"https://qx.test/%2E%2E", "attachment", "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " " + c.disposition.value_or("-"));
        HTTPHeaderFields fields;
        if (c.disposition)
            fields.emplace("Content-Disposition", *c.disposition);
        auto response = HTTPURLResponse::make(*URL::make(c.url), 200, std::nullopt, fields);
        const std::string name = WKDownload::suggestedFilename(*response);
        EXPECT_EQ(name, c.expected);
        // Holds for each row apart from its expected text, so a new row with a wrong expectation
        // still cannot let a path through.
        EXPECT_EQ(name.find('/'), std::string::npos);
    }
}

// Two questions are checked apart: whether the type can be shown, and what the default then does.
// They differ for "text/html" sent as an attachment, which can be shown and is downloaded all the
// same. A response without a type counts as one that can be shown.
TEST(WKNavigationResponse, TheDefaultShowsWhatTheWebViewCanShowAndDownloadsTheRest) {
    struct Case {
        std::optional<std::string> type;
        std::optional<std::string> disposition;
        bool canShow;
        WKNavigationResponsePolicy policy;
    };
    using enum WKNavigationResponsePolicy;
    const std::vector<Case> cases{
        {"text/html; charset=utf-8", std::nullopt, true, allow},
        {"application/json", std::nullopt, true, allow},
        {"image/png", std::nullopt, true, allow},
        {"application/ld+json", std::nullopt, true, allow},
        {std::nullopt, std::nullopt, true, allow},
        {"text/html", "inline; filename=qx.html", true, allow},
        {"text/html", "attachment", true, download},
        {"application/pdf", " Attachment ; filename=\"qx.pdf\"", false, download},
        {"application/octet-stream", std::nullopt, false, download},
        {"application/zip", std::nullopt, false, download},
        {"text/csv", std::nullopt, false, download},
        {"text/calendar", std::nullopt, false, download},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.value_or("-") + " " + c.disposition.value_or("-"));
        HTTPHeaderFields fields;
        if (c.type)
            fields.emplace("Content-Type", *c.type);
        if (c.disposition)
            fields.emplace("Content-Disposition", *c.disposition);
        const WKNavigationResponse response(
            HTTPURLResponse::make(*URL::make("https://qx.test/qx"), 200, "HTTP/1.1", fields), true);
        EXPECT_EQ(response.canShowMIMEType(), c.canShow);
        EXPECT_EQ(WKNavigationDelegate::defaultPolicy(response), c.policy);
    }
}

// A download made when the navigation delegate decided, before the load answered: it fails with
// the load's own error when no answer comes, once, though nobody else holds it.
TEST_F(WKDownloadTest, ADownloadBeforeItsAnswerEndsWithTheLoadsErrorOnce) {
    const auto url = URL::make("https://qx.test/files/qx-export");
    // Watches the download without holding it, so the end of the inner block gives up the test's
    // last reference.
    std::weak_ptr<WKDownload> made;
    {
        WKDownload::Source source;
        source.stop = [this] { ++stops; };
        // The null response stands for an answer that has not come yet.
        auto download = WKDownload::make(URLRequest(url), {}, nullptr, source);
        download->setDelegate(delegate);
        made = download;
        // The failure comes before the start, so the download has to keep it. The start then
        // reports it, and the cancel after it is too late to replace -1004 by -999.
        download->failReceiving(URLError::make(URLError::cannotConnectToHost, url));
        download->start();
        download->cancel();
    }
    ASSERT_TRUE(ended());
    EXPECT_TRUE(drainMainQueue());
    EXPECT_EQ(delegate->ends, std::vector<std::string>{"failed -1004"});
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_TRUE(isURLError(delegate->errors[0], URLError::cannotConnectToHost));
    // Without a response there is no name to suggest, so the delegate is not asked for a
    // destination.
    EXPECT_TRUE(delegate->suggestedNames.empty());
    EXPECT_EQ(stops, 0);
    // The download lets go of itself once it has told its delegate; a reference still held
    // somewhere would show here.
    EXPECT_TRUE(made.expired());

    // Cancelled before the answer: the load stops, and the error names the request's address.
    delegate = std::make_shared<RecordingDownloadDelegate>();
    WKDownload::Source source;
    source.stop = [this] { ++stops; };
    auto download = WKDownload::make(URLRequest(url), {}, nullptr, source);
    download->setDelegate(delegate);
    // Cancelled without ever being started, it still has to report its end.
    download->cancel();
    ASSERT_TRUE(ended());
    EXPECT_EQ(delegate->ends, std::vector<std::string>{"failed -999"});
    // `failingURL` belongs to URLError, not to the general error type the delegate receives.
    auto cancelled = std::dynamic_pointer_cast<const URLError>(delegate->errors[0]);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->failingURL(), url);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(entryNamesIn(folder.path()).empty());
}

// A body another writer saved whole (the browser, into its own folder): the download takes the
// file, moved or copied into place, and the writer's file is gone whatever the end.
class WKDownloadOfSavedFileTest : public WKDownloadTest {
  public:
    // A file as the browser leaves it, in `where`.
    static fs::path saved(const fs::path& where, std::string_view content) {
        fs::create_directories(where);
        // Shares nothing with the target's name, so the final name can only have come from the
        // destination.
        const fs::path file = where / "4d1b-guid";
        std::ofstream(file, std::ios::binary) << content;
        // Readable by group and others on purpose: without that, the later check for an owner's
        // file would pass even if the mode was left alone.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::others_read);
        return file;
    }
    // Another file system than the test's folder, where there is one.
    static std::optional<fs::path> elsewhere(const fs::path& than) {
        struct stat here {
        }, there{};
        // A rename cannot cross file systems, so a folder with another device number forces the
        // download to copy. With the same device, or when either stat fails, there is no such
        // place and the caller gets no value.
        if (::stat(than.c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 ||
            here.st_dev == there.st_dev)
            return std::nullopt;
        // The process number keeps runs at the same time apart. The folder is not made here but by
        // `saved`.
        return fs::path("/dev/shm") / ("veltra-saved-" + std::to_string(::getpid()));
    }
};

TEST_F(WKDownloadOfSavedFileTest, TheSavedFileIsMovedOrCopiedToTheDestination) {
    const auto other = elsewhere(folder.path());
    // Without a second file system the second pass uses another folder on the same one, so it
    // repeats the move instead of copying, and the test says so at its end.
    for (const auto& where : {folder.path() / "browser", other.value_or(folder.path() / "b")}) {
        SCOPED_TRACE(where.string());
        // The second pass needs the name free again, because a file at the destination makes a
        // download fail.
        fs::remove(target);
        delegate->ends.clear();
        delegate->destination = URL::fileURL(target);
        const fs::path source = saved(where, "qx,qy\n1,2\n");
        // Made private while still in the browser's folder: beside the destination, whoever may
        // read there could open it before its mode changed.
        std::atomic<int> privateWhere{0};  // 1: in the browser's folder, 2: elsewhere, 0: never
        disk.emplace([&](auto& calls) {
            calls.onFchmod = [&](int fd, mode_t mode) {
                // Each call overwrites the mark, so it tells where the last change of mode took
                // place. The descriptor is compared with the saved file, since a name alone would
                // not show which file is open.
                privateWhere = isDescriptorOf(fd, source) ? 1 : 2;
                return ::fchmod(fd, mode);
            };
        });
        auto download = makeDownload();
        // The content is 10 bytes, 6 in its first line and 4 in its second, line ends included.
        download->setProgress(10, 10);
        // The file is handed over before the start here; the next test does it the other way
        // round, and both orders must work.
        download->receiveFile(source);
        download->start();
        ASSERT_TRUE(ended());
        // Taken away inside the pass, because the scripted call refers to `source` and
        // `privateWhere`, which end with it.
        disk.reset();
        EXPECT_EQ(privateWhere, 1);
        EXPECT_EQ(delegate->ends, std::vector<std::string>{"finished"});
        EXPECT_EQ(downloadedContent(target), "qx,qy\n1,2\n");
        EXPECT_EQ(download->completedUnitCount(), 10);
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_FALSE(fs::exists(source));
        fs::remove_all(where);
    }
    EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{"qx-report.pdf"});
    // Asked after the loop, so the checks of the moved file have run even where the copy cannot be
    // tried.
    if (!other)
        GTEST_SKIP() << "no second file system to copy from";
}

// A running download is the platform's to keep: one whose maker and delegate let it go still
// ends, and tells its delegate.
TEST_F(WKDownloadOfSavedFileTest, ADownloadNobodyElseHoldsStillEndsAndTellsItsDelegate) {
    delegate->destination = URL::fileURL(target);
    const fs::path source = saved(folder.path() / "browser", "qx,qy\n1,2\n");
    // Holds nothing, so after the block no reference of the test is left to keep the download
    // running.
    std::weak_ptr<WKDownload> running;
    {
        auto download = makeDownload();
        running = download;
        download->setProgress(10, 10);
        download->start();
        download->receiveFile(source);
    }
    ASSERT_TRUE(ended());
    EXPECT_EQ(delegate->ends, std::vector<std::string>{"finished"});
    EXPECT_EQ(downloadedContent(target), "qx,qy\n1,2\n");
    // Once told, it is gone.
    EXPECT_TRUE(pumpMainQueueUntil([&] { return running.expired(); }));
}

// A row changes one thing about a download that would otherwise succeed: the loop sets the
// destination first and then calls `arrange`. Whatever the end, the saved file must be gone and no
// temporary file may be left.
TEST_F(WKDownloadOfSavedFileTest, EachFailureLeavesNeitherTheSavedFileNorAPart) {
    const fs::path browser = folder.path() / "browser";
    const auto other = elsewhere(folder.path());
    struct Case {
        const char* name;
        std::function<void(WKDownloadOfSavedFileTest&)> arrange;
        bool cancel = false;
        bool fromElsewhere = false;
        std::string end;
        int posixError = 0;  // the underlying error's code, where it matters
    };
    const Case cases[] = {
        {"no destination", [](auto& t) { t.delegate->destination.reset(); }, false, false,
         "failed -999"},
        {"a destination that exists", [](auto& t) { std::ofstream(t.target) << "kept"; }, false,
         false, "failed -3000"},
        {"cancelled before the decision", [](auto& t) { t.delegate->holdDecision = true; }, true,
         false, "failed -999"},
        {"a full disk while copying",
         [](auto& t) {
             t.disk.emplace([](auto& calls) {
                 // Fails from the first write on. The row takes its file from the other file
                 // system, since a move within one writes no content and would not meet this
                 // error.
                 calls.onWrite = [](int, const void*, std::size_t) {
                     errno = ENOSPC;
                     return ssize_t(-1);
                 };
             });
         },
         false, true, "failed -3003"},
        // Moved whole, but it would keep the browser's mode, readable by others.
        {"a mode that cannot be made private",
         [](auto& t) {
             t.disk.emplace([](auto& calls) {
                 calls.onFchmod = [](int, mode_t) {
                     errno = EPERM;
                     return -1;
                 };
             });
         },
         false, false, "failed -3001", EPERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a second file system this row would be a plain move and succeed, so it is left
        // out.
        if (c.fromElsewhere && !other)
            continue;
        fs::remove(target);
        delegate = std::make_shared<RecordingDownloadDelegate>();
        delegate->destination = URL::fileURL(target);
        c.arrange(*this);
        const fs::path source = saved(c.fromElsewhere ? *other : browser, "qx,qy\n1,2\n");
        auto download = makeDownload();
        download->receiveFile(source);
        download->start();
        if (c.cancel)
            download->cancel();
        ASSERT_TRUE(ended());
        // An answer after the cancel changes nothing.
        if (c.cancel)
            delegate->held(URL::fileURL(target));
        EXPECT_TRUE(drainMainQueue());
        EXPECT_EQ(delegate->ends, std::vector<std::string>{c.end});
        if (c.posixError && !delegate->errors.empty()) {
            const auto underlying = delegate->errors[0]->underlyingError();
            ASSERT_TRUE(underlying);
            EXPECT_EQ(underlying->code(), c.posixError);
        }
        EXPECT_FALSE(fs::exists(source));
        // The browser's folder itself stays and just its file goes. The row from the other file
        // system finds that folder too, because earlier rows made it.
        const auto names = entryNamesIn(folder.path());
        EXPECT_EQ(names, fs::exists(target) ? (std::vector<std::string>{"browser", "qx-report.pdf"})
                                            : std::vector<std::string>{"browser"});
        if (fs::exists(target)) {
            EXPECT_EQ(downloadedContent(target), "kept");
        }
        // Reset here so that a scripted failure does not reach the next row, as the loop does not
        // clear it when a row begins.
        disk.reset();
        if (c.fromElsewhere)
            fs::remove_all(*other);
    }
}

}  // namespace
