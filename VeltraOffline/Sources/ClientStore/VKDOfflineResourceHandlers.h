#pragma once
// The two requests of the offline web application that no stored file answers: the shell page of
// a work harness (from items of type "harness") and the locale script (chosen by the operator's
// locale in the item "SYSTEMPAGE" / "Code-Veltra-Requestor!qxRequestor").

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/URL.h"
#include "VeltraOffline/Sources/Database/VKDSynchronizationRecords.h"

class DispatchQueue;
class VKDOfflineStorage;

class VKDResourceHandler {
  public:
    using Completion = std::function<void(std::optional<VKDOfflineResource> resource)>;
    virtual ~VKDResourceHandler() = default;
    virtual bool canLoad(const URL& url) const = 0;
    virtual void load(const URL& url, Completion completion) = 0;
};

class VKDHarnessResourceHandler final
    : public VKDResourceHandler,
      public std::enable_shared_from_this<VKDHarnessResourceHandler> {
  public:
    static constexpr const char* queueLabel = "com.veltra.VeltraOffline.VKDHarnessResourceHandler";
    static constexpr const char* itemType = "harness";
    static constexpr const char* shellHandle = "Work-!qzVKAHarnessShell";
    // How long a load waits for the store, on the one clock.
    static constexpr Clock::Duration readLimit = std::chrono::seconds(30);

    explicit VKDHarnessResourceHandler(std::shared_ptr<VKDOfflineStorage> storage);

    // "<className>!<harnessName>" from the query, when both are there.
    static std::optional<std::string> harnessHandle(const URL& url);
    // qyActivity "@baseclass.doUIAction" with action openAssignment, createNewWork or
    // openWorkByHandle.
    static bool isHarnessShellRequest(const URL& url);

    bool canLoad(const URL& url) const override;
    // Blocks the calling thread until the item was read, at most readLimit; calls the completion
    // on that thread, with nothing when the item is missing or the read did not end in time.
    void load(const URL& url, Completion completion) override;

  private:
    std::shared_ptr<VKDOfflineStorage> storage_;
    std::shared_ptr<DispatchQueue> queue_;
};

class VKDLocaleResourceHandler final
    : public VKDResourceHandler,
      public std::enable_shared_from_this<VKDLocaleResourceHandler> {
  public:
    static constexpr const char* queueLabel = "com.veltra.VeltraOffline.VKDLocaleResourceHandler";
    static constexpr const char* operatorType = "SYSTEMPAGE";
    static constexpr const char* operatorHandle = "Code-Veltra-Requestor!qxRequestor";
    static constexpr const char* operatorLocale = "qyUseLocale";
    static constexpr const char* localeUrl = "operator/locale.js";
    static constexpr const char* localeSelector = "operator/locale.js?locale=";
    static constexpr const char* defaultLocale = "en_us";

    using Search = std::function<std::optional<VKDOfflineResource>(
        const std::vector<VKDOfflineResource>& resources)>;
    // Runs a search over the provider's resources on the provider's queue.
    using SearchResources = std::function<std::optional<VKDOfflineResource>(Search search)>;

    VKDLocaleResourceHandler(std::shared_ptr<VKDOfflineStorage> storage, SearchResources search);

    bool canLoad(const URL& url) const override;
    // Completes on the handler's queue.
    void load(const URL& url, Completion completion) override;

  private:
    std::shared_ptr<VKDOfflineStorage> storage_;
    SearchResources search_;
    std::shared_ptr<DispatchQueue> queue_;
};
