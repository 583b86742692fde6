/*
 * Decides how a requested attachment reaches the user: from the cache, by a new download, or as a
 * link. A download's statuses arrive through the downloader's callback, are moved to the main
 * queue and then drive the list controller, which calls back into the cache once the file is
 * there. The cache is a map read lazily from the user defaults and written back whole after each
 * change.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/WebAttachments.h"

#include <boost/json.hpp>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIApplication.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/DocumentPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/WebAttachmentsController.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/Core/VKTTopmostController.h"

namespace fs = std::filesystem;

const std::shared_ptr<WebAttachments>& WebAttachments::shared() {
    static const NoDestructor<std::shared_ptr<WebAttachments>> attachments(
        std::make_shared<WebAttachments>());
    return *attachments;
}

WebAttachments::WebAttachments() : operationQueue_(VKTOperationQueue::make()) {}

std::map<std::string, WebAttachments::Item>& WebAttachments::itemsCache() {
    if (itemsCache_)
        return *itemsCache_;
    // The map is created before anything is read, so missing or unreadable data leaves an empty
    // cache and is not parsed again on every call.
    itemsCache_.emplace();
    const auto data = UserDefaults::standard()->dataForKey(itemsCacheKey);
    if (!data)
        return *itemsCache_;
    boost::system::error_code error;
    const auto json = boost::json::parse(
        std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), error);
    if (error || !json.is_object())
        return *itemsCache_;
    for (const auto& [id, value] : json.as_object()) {
        const auto* entry = value.if_object();
        const auto* name = entry ? entry->if_contains("name") : nullptr;
        const auto* path = entry ? entry->if_contains("path") : nullptr;
        // An entry without a string name and a string path is skipped alone; the others still
        // load. The next save then writes the map without it.
        if (name && path && name->is_string() && path->is_string())
            (*itemsCache_)[std::string(id)] =
                Item{std::string(name->as_string()), std::string(path->as_string())};
    }
    return *itemsCache_;
}

void WebAttachments::saveCache() {
    boost::json::object json;
    for (const auto& [id, item] : itemsCache())
        json[id] = boost::json::object{{"name", item.name}, {"path", item.path}};
    const auto text = boost::json::serialize(json);
    auto defaults = UserDefaults::standard();
    defaults->setObject(PropertyList(PropertyList::Data(text.begin(), text.end())), itemsCacheKey);
    defaults->synchronize();
}

std::optional<WebAttachments::Item> WebAttachments::item(const std::string& attachmentId) {
    auto& cache = itemsCache();
    const auto found = cache.find(attachmentId);
    if (found == cache.end())
        return std::nullopt;
    // With an error code, exists() does not throw but returns false when the path cannot be
    // examined, so such an entry is dropped like one whose file is gone.
    std::error_code error;
    if (fs::exists(found->second.path, error))
        return found->second;
    cache.erase(found);
    saveCache();
    return std::nullopt;
}

WebAttachments::Item WebAttachments::store(const fs::path& path, const std::string& attachmentId) {
    // The name is the path's last component: "/a/b/x.pdf" gives "x.pdf". Storing under a known ID
    // replaces its entry.
    Item item{path.filename().string(), path.string()};
    itemsCache()[attachmentId] = item;
    saveCache();
    return item;
}

void WebAttachments::present(const fs::path& path) {
    auto top = keyWindowTopController();
    if (!top)
        return;
    const auto now = Clock::current()->now();
    // Only a preview that goes ahead sets the time; a dropped repeat does not extend the wait.
    // Shown at 0 ms, the same path is dropped at 200 ms and shown again at 300 ms. Just the last
    // path is remembered, so another file shown in between lifts the block.
    if (recentlyPresentedItem_ && recentlyPresentedItem_->first == path.string() &&
        now - recentlyPresentedItem_->second < std::chrono::milliseconds(300))
        return;
    recentlyPresentedItem_ = std::pair(path.string(), now);
    DocumentPresenter::shared()->present(path, operationQueue_, top);
}

void WebAttachments::download(const std::string& attachmentId, const Downloader& downloader,
                              LinkOpener tryOpenLink) {
    if (auto cached = item(attachmentId)) {
        present(cached->path);
        return;
    }
    struct Flags {
        bool started = false;
        bool first = true;
    };
    // One set of flags is shared by all callbacks of this download. They are touched only inside
    // the main queue blocks, so they need no lock.
    auto flags = std::make_shared<Flags>();
    std::weak_ptr<WebAttachments> weak = shared();
    downloader(attachmentId, [weak, attachmentId, flags, tryOpenLink = std::move(tryOpenLink)](
                                 const orvane::view::AttachmentState::Status& status) {
        using orvane::view::AttachmentState;
        DispatchQueue::main()->async([weak, attachmentId, flags, tryOpenLink, status] {
            if (const auto* ready = std::get_if<AttachmentState::Ready>(&status)) {
                if (!weak.lock())
                    return;
                if (ready->type() == AttachmentState::Ready::AttachmentType::FILE) {
                    WebAttachmentsController::shared()->downloadFinished(ready->filePath,
                                                                         attachmentId);
                } else if (ready->type() == AttachmentState::Ready::AttachmentType::URL) {
                    const auto url = URL::make(ready->filePath);
                    if (!url)
                        return;
                    // The system opens the link only when there is no opener or the opener returns
                    // false; otherwise it would open twice.
                    if (!tryOpenLink || !tryOpenLink(url->absoluteString()))
                        UIApplication::shared()->open(*url, {}, nullptr);
                }
            } else if (const auto* downloading =
                           std::get_if<AttachmentState::Downloading>(&status)) {
                // The engine's first report of a download is exactly 0.01; a download heard
                // only later shows no row.
                if (!flags->started) {
                    if (downloading->progress != 0.01)
                        return;
                    flags->started = true;
                }
                // For reports of 0.01 and then 0.4, the controller gets `first` as true and then
                // false, so the drawer is requested once for the download.
                WebAttachmentsController::shared()->updateProgress(attachmentId, flags->first,
                                                                   downloading->progress);
                flags->first = false;
            }
        });
    });
}
