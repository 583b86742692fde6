#pragma once
// The attachments a page asked for while the native layout lives: each is downloaded natively
// through the engine, remembered across launches (the user defaults' "WebAttachmentsItemsCache":
// attachment ID to name and path), and previewed by its path once its file is there. A second
// request for an attachment whose file is still on the device previews it at once.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Orvane/WidgetModel/FieldStates.h"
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
    void download(const std::string& attachmentId, const Downloader& downloader);

    const std::shared_ptr<VKTOperationQueue>& operationQueue() const { return operationQueue_; }

  private:
    std::map<std::string, Item>& itemsCache();
    void saveCache();

    std::shared_ptr<VKTOperationQueue> operationQueue_;
    std::optional<std::map<std::string, Item>> itemsCache_;
    std::optional<std::pair<std::string, Clock::TimePoint>> recentlyPresentedItem_;

  public:
    WebAttachments();
};
