#pragma once
// The client store as the UI engine's offline case API reaches it: the engine's bridge over the
// store's native bridge, which reads items, runs read-only queries and synchronises. The engine's
// bridge has no operations of its own yet; they come with the offline case API.

#include <memory>

#include "Orvane/CaseClient/OfflineZTClient.h"

class VKDNativeClientStoreBridge;

class VKAClientStoreBridge final : public orvane::NZTIOClientStoreBridge {
  public:
    // Over the shared client store's native bridge unless given one.
    explicit VKAClientStoreBridge(
        std::shared_ptr<VKDNativeClientStoreBridge> storeBridge = nullptr);

    const std::shared_ptr<VKDNativeClientStoreBridge>& storeBridge() const { return storeBridge_; }

  private:
    std::shared_ptr<VKDNativeClientStoreBridge> storeBridge_;
};
