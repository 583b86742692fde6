#pragma once
// The client store as the UI engine's offline case API reaches it. The engine's bridge protocol
// has no operations of its own yet; the offline case API that calls them comes with the store.

#include <memory>

#include "Orvane/CaseClient/OfflineZTClient.h"

class VKDNativeClientStoreBridge final : public orvane::NZTIOClientStoreBridge {
  public:
    VKDNativeClientStoreBridge() = default;
};
