#pragma once
// The attachments a page asked for while the native layout lives: each is downloaded natively
// through the engine, remembered across launches (the user defaults' "WebAttachmentsItemsCache":
// attachment ID to name and path), listed in the drawer while it runs (WebAttachmentsController.h)
// and previewed by its path from there. A second request for an attachment whose file is still on
// the device previews it at once.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Orvane/Widgets/Model/FieldStates.h"
#include "Platform/Foundation/Clock.h"

class VKTOperationQueue;

class WebAttachments {
  public:
    static constexpr const char* itemsCacheKey = "WebAttachmentsItemsCache";

    struct Item {
        std::string name;
        std::string path;
        bool operator==(const Item&) const = default;
    };
    // Starts the engine's download of an attachment, and hears its statuses.
    using Downloader = std::function<void(
        const std::string& attachmentId,
        std::function<void(const orvane::view::AttachmentState::Status&)> callback)>;

    static const std::shared_ptr<WebAttachments>& shared();

    // The cached item of an attachment whose file still exists; an entry whose file went is
    // dropped.
    std::optional<Item> item(const std::string& attachmentId);
    Item store(const std::filesystem::path& path, const std::string& attachmentId);
    // Previews the file from the key window's top controller; the same path again within 0.3
    // seconds is not shown twice.
    void present(const std::filesystem::path& path);
    // Offers a link attachment to the engine application; false when it does not take it.
    using LinkOpener = std::function<bool(const std::string& absoluteURL)>;

    // A cached file is previewed at once; else the engine downloads it, the list in the drawer
    // shows the download from its first report and records the file when it is there. A link
    // goes to the engine application, else to the system.
    void download(const std::string& attachmentId, const Downloader& downloader,
                  LinkOpener tryOpenLink = nullptr);

    const std::shared_ptr<VKTOperationQueue>& operationQueue() const { return operationQueue_; }
    // The cache is read from the user defaults again on next use, as in a new process.
    void resetForTesting() {
        itemsCache_.reset();
        recentlyPresentedItem_.reset();
    }

  private:
    std::map<std::string, Item>& itemsCache();
    void saveCache();

    std::shared_ptr<VKTOperationQueue> operationQueue_;
    std::optional<std::map<std::string, Item>> itemsCache_;
    std::optional<std::pair<std::string, Clock::TimePoint>> recentlyPresentedItem_;

  public:
    WebAttachments();
};
