/*
 * Follows the downloads a browser makes by itself, from its first event to the hand-over of the
 * finished file. subscribe() listens to a browser and moves its events to the main queue, where
 * willBegin() records a download under its guid and offers it to a page, and progressed() keeps
 * that record up to date. The page answers with adopt() or cancel(), before or after the browser
 * reports the end; whichever comes second settles the download and erases the record. entries_ has
 * no lock, so calls belong on the main queue.
 */
#include "Platform/WebKit/DevTools/BrowserDownloads.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/WebKit/DevTools/ChromiumPage.h"
#include "Platform/WebKit/DevTools/CommandQueue.h"
#include "Platform/WebKit/DevTools/ProtocolValues.h"
#include "Platform/WebKit/DevTools/SessionDirectory.h"
#include "Platform/WebKit/WKDownload.h"

namespace webpage {

namespace fs = std::filesystem;
using namespace protocol;

BrowserDownloads& BrowserDownloads::shared() {
    static NoDestructor<BrowserDownloads> downloads;  // outlives every page
    return *downloads;
}

void BrowserDownloads::subscribe(const std::shared_ptr<DevToolsConnection>& connection) {
    if (subscribed_.contains(connection->serial()))
        return;
    // Browsers that ended are cleared out here, when the next one subscribes; their tokens go with
    // them.
    std::erase_if(subscribed_, [](const auto& entry) {
        const auto browser = entry.second.first.lock();
        return !browser || !browser->isConnected();
    });
    auto& [browser, tokens] = subscribed_[connection->serial()];
    browser = connection;
    const Origin origin{connection, connection->profileFolder() / "downloads"};
    std::error_code error;
    // A folder that exists already is no error here. The permissions are replaced in both cases,
    // so an older folder ends up private too.
    fs::create_directory(origin.folder, error);
    fs::permissions(origin.folder, fs::perms::owner_all, fs::perm_options::replace, error);
    for (const char* method : {"Browser.downloadWillBegin", "Browser.downloadProgress"}) {
        // The handler outlives this loop, so it holds the method's name as a string of its own.
        // origin refers to the browser weakly, so a subscription does not keep its own browser
        // alive.
        tokens.push_back(connection->subscribe(
            method, [method = std::string(method), origin](const json::object& params,
                                                           const std::string& sessionId) {
                // Sent to the browser's own session, which asked for them.
                if (!sessionId.empty())
                    return;
                DispatchQueue::main()->async([method, params, origin] {
                    auto& downloads = BrowserDownloads::shared();
                    if (method == "Browser.downloadWillBegin") {
                        downloads.willBegin(params, origin);
                    } else {
                        downloads.progressed(params, origin);
                    }
                });
            }));
    }
}

// allowAndName makes the browser name each file by its guid, which is why adopt(), progressed()
// and removeFilesOf() can find it by guid alone. The folder must be the one subscribe() creates.
json::object BrowserDownloads::behavior(const DevToolsConnection& browser) {
    return {{"behavior", "allowAndName"},
            {"downloadPath", (browser.profileFolder() / "downloads").string()},
            {"eventsEnabled", true}};
}

void BrowserDownloads::willBegin(const json::object& params, const Origin& origin) {
    const std::string guid = text(params, "guid");
    if (guid.empty() || entries_.contains(guid))
        return;
    Entry& entry = entries_[guid];
    // Recorded before the page hears of it, so that an adopt() or cancel() made from within
    // offerDownload() finds the entry.
    entry.origin = origin;
    auto page = SessionDirectory::shared().pageShowingFrame(text(params, "frameId"));
    if (!page) {
        // No web view of ours asked for it: nothing of it is kept.
        cancel(guid);
        return;
    }
    page->offerDownload(guid, params);
}

// Settles the page's yes against what the browser has reported so far. A running download is kept
// for progressed() to finish; one that ended meanwhile is finished here, and an unknown or dropped
// one fails at once.
void BrowserDownloads::adopt(const std::string& guid, std::shared_ptr<WKDownload> download) {
    auto found = entries_.find(guid);
    if (found == entries_.end() || found->second.dropped) {
        download->failReceiving(nullptr);
        return;
    }
    Entry& entry = found->second;
    download->setProgress(entry.received, entry.total);
    switch (entry.state) {
        case State::running:
            entry.download = std::move(download);
            break;
        case State::completed:
            // The path is built from the entry, so the entry is erased only afterwards.
            download->receiveFile(entry.origin.folder / guid);
            entries_.erase(found);
            break;
        case State::canceled:
            sweep(guid, entry.origin.folder);
            entries_.erase(found);
            download->failReceiving(nullptr);
            break;
    }
}

// A running download keeps its entry, marked dropped, until progressed() hears the end and removes
// the files. One that has ended will send no such event, so its files and entry go now.
void BrowserDownloads::cancel(const std::string& guid) {
    auto found = entries_.find(guid);
    if (found == entries_.end() || found->second.dropped)
        return;
    Entry& entry = found->second;
    entry.dropped = true;
    entry.download.reset();
    if (entry.state == State::running) {
        sendCancel(guid, entry.origin);
        return;
    }
    sweep(guid, entry.origin.folder);
    entries_.erase(found);
}

void BrowserDownloads::progressed(const json::object& params, const Origin& origin) {
    const std::string guid = text(params, "guid");
    const std::string state = text(params, "state");
    auto found = entries_.find(guid);
    if (found == entries_.end()) {
        // An end without an entry still has its files swept. The guid must not be empty, as every
        // file name starts with an empty string and the whole folder would go.
        if (state != "inProgress" && !guid.empty())
            sweep(guid, origin.folder);
        return;
    }
    Entry& entry = found->second;
    entry.received = static_cast<std::int64_t>(integer(params, "receivedBytes").value_or(0));
    entry.total = static_cast<std::int64_t>(integer(params, "totalBytes").value_or(-1));
    // An unknown size is passed on as -1: a total of 0 becomes -1 while bytes still arrive, but
    // stays 0 at the end, where it can be an empty file's true size.
    if (entry.total <= 0 && state == "inProgress")
        entry.total = -1;
    if (entry.download)
        entry.download->setProgress(entry.received, entry.total);
    if (state == "inProgress")
        return;
    entry.state = state == "completed" ? State::completed : State::canceled;
    if (entry.dropped) {
        sweep(guid, entry.origin.folder);
        entries_.erase(found);
        return;
    }
    // Not adopted yet: the navigation delegate is still deciding.
    if (!entry.download)
        return;
    // Everything needed is taken out of the entry before it is erased, and the download is told
    // last, when entries_ no longer holds it.
    auto download = std::move(entry.download);
    const bool completed = entry.state == State::completed;
    const fs::path folder = entry.origin.folder;
    entries_.erase(found);
    if (completed) {
        download->receiveFile(folder / guid);
    } else {
        sweep(guid, folder);
        download->failReceiving(nullptr);
    }
}

void BrowserDownloads::sendCancel(const std::string& guid, const Origin& origin) {
    if (auto browser = origin.browser.lock())
        devtools::sendCommand(browser, "Browser.cancelDownload", {{"guid", guid}}, {});
}

void BrowserDownloads::sweep(const std::string& guid, const fs::path& folder) {
    removeFilesOf(guid, folder);
    // The browser may still be moving its file when it reports the end (a cancel that met the
    // file's last write): what it leaves after that goes too.
    DispatchQueue::main()->asyncAfter(std::chrono::seconds(1),
                                      [guid, folder] { removeFilesOf(guid, folder); });
}

// Takes any name that begins with the guid, so a file the browser saves under the guid plus a
// suffix goes too. A folder that cannot be opened ends the loop before it starts; a file that
// cannot be removed does not end it, since increment() sets the error anew.
void BrowserDownloads::removeFilesOf(const std::string& guid, const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with(guid))
            fs::remove(it->path(), error);
    }
}

}  // namespace webpage
