#include "Platform/WebKit/DevTools/BrowserDownloads.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/WebKit/DevTools/ChromiumPage.h"
#include "Platform/WebKit/DevTools/CommandQueue.h"
#include "Platform/WebKit/DevTools/PageProxy.h"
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
    if (!tokens_.empty())
        return;
    connection_ = connection;
    folder_ = connection->profileFolder() / "downloads";
    std::error_code error;
    fs::create_directory(folder_, error);
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace, error);
    for (const char* method : {"Browser.downloadWillBegin", "Browser.downloadProgress"}) {
        tokens_.push_back(connection->subscribe(
            method, [method = std::string(method)](const json::object& params,
                                                   const std::string& sessionId) {
                // Sent to the browser's own session, which asked for them.
                if (!sessionId.empty())
                    return;
                DispatchQueue::main()->async([method, params] {
                    auto& downloads = BrowserDownloads::shared();
                    if (method == "Browser.downloadWillBegin") {
                        downloads.willBegin(params);
                    } else {
                        downloads.progressed(params);
                    }
                });
            }));
    }
}

json::object BrowserDownloads::behavior(const std::optional<std::string>& context) const {
    json::object params{
        {"behavior", "allowAndName"}, {"downloadPath", folder_.string()}, {"eventsEnabled", true}};
    if (context)
        params["browserContextId"] = *context;
    return params;
}

void BrowserDownloads::willBegin(const json::object& params) {
    const std::string guid = text(params, "guid");
    if (guid.empty() || entries_.contains(guid))
        return;
    Entry& entry = entries_[guid];
    auto page = SessionDirectory::shared().pageShowingFrame(text(params, "frameId"));
    if (!page) {
        // No web view of ours asked for it: in whichever context it runs, nothing of it is kept.
        if (auto served = PageProxy::runningContext()) {
            Entry other;
            other.context = served;
            sendCancel(guid, other);
        }
        cancel(guid);
        return;
    }
    entry.context = page->browserContext();
    page->offerDownload(guid, params);
}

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
            entries_.erase(found);
            download->receiveFile(folder_ / guid);
            break;
        case State::canceled:
            entries_.erase(found);
            sweep(guid);
            download->failReceiving(nullptr);
            break;
    }
}

void BrowserDownloads::cancel(const std::string& guid) {
    auto found = entries_.find(guid);
    if (found == entries_.end() || found->second.dropped)
        return;
    Entry& entry = found->second;
    entry.dropped = true;
    entry.download.reset();
    if (entry.state == State::running) {
        sendCancel(guid, entry);
        return;
    }
    entries_.erase(found);
    sweep(guid);
}

void BrowserDownloads::progressed(const json::object& params) {
    const std::string guid = text(params, "guid");
    const std::string state = text(params, "state");
    auto found = entries_.find(guid);
    if (found == entries_.end()) {
        if (state != "inProgress" && !guid.empty())
            sweep(guid);
        return;
    }
    Entry& entry = found->second;
    entry.received = static_cast<std::int64_t>(integer(params, "receivedBytes").value_or(0));
    entry.total = static_cast<std::int64_t>(integer(params, "totalBytes").value_or(-1));
    if (entry.total <= 0 && state == "inProgress")
        entry.total = -1;
    if (entry.download)
        entry.download->setProgress(entry.received, entry.total);
    if (state == "inProgress")
        return;
    entry.state = state == "completed" ? State::completed : State::canceled;
    if (entry.dropped) {
        entries_.erase(found);
        sweep(guid);
        return;
    }
    // Not adopted yet: the navigation delegate is still deciding.
    if (!entry.download)
        return;
    auto download = std::move(entry.download);
    const bool completed = entry.state == State::completed;
    entries_.erase(found);
    if (completed) {
        download->receiveFile(folder_ / guid);
    } else {
        sweep(guid);
        download->failReceiving(nullptr);
    }
}

void BrowserDownloads::sendCancel(const std::string& guid, const Entry& entry) {
    auto connection = connection_.lock();
    if (!connection)
        return;
    json::object params{{"guid", guid}};
    if (entry.context)
        params["browserContextId"] = *entry.context;
    devtools::sendCommand(connection, "Browser.cancelDownload", std::move(params), {});
}

void BrowserDownloads::sweep(const std::string& guid) const {
    removeFilesOf(guid);
    // The browser may still be moving its file when it reports the end (a cancel that met the
    // file's last write): what it leaves after that goes too.
    DispatchQueue::main()->asyncAfter(std::chrono::seconds(1),
                                      [guid] { BrowserDownloads::shared().removeFilesOf(guid); });
}

void BrowserDownloads::removeFilesOf(const std::string& guid) const {
    std::error_code error;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with(guid))
            fs::remove(it->path(), error);
    }
}

}  // namespace webpage
