#pragma once
// The case API client of offline work: every block receives the offline tree, which answers from
// the client store through the host's store bridge and falls back to one online root (and its one
// HTTP client) for what the store cannot answer. The client adds no rule of its own.

#include <functional>
#include <memory>
#include <string>

#include "Orvane/CaseClient/ZTClient.h"
#include "Orvane/OfflineAPI/Bridge/NZTIOClientStoreBridge.h"
#include "Orvane/OfflineAPI/NZTIOLogger.h"
#include "Orvane/Runtime/Exceptions.h"

namespace orvane {

// Builds the offline tree from the online root, the bridge and the logger, in that order; by
// default NZTIO (makeNZTIO).
using NZTIOFactory = std::function<std::shared_ptr<ZT>(
    std::shared_ptr<ZT> online, std::shared_ptr<NZTIOClientStoreBridge> bridge,
    std::shared_ptr<NZTIOLogger> logger)>;

class OfflineAurivoZTClient final : public ZTClient {
  public:
    static constexpr const char* kTag = "NZTIO";

    // IllegalArgumentException "Required value was null." without a bridge.
    OfflineAurivoZTClient(std::shared_ptr<NZTIOClientStoreBridge> bridge,
                          std::shared_ptr<ZT> online, const NZTIOFactory& makeNZTIO);

    std::shared_ptr<ZT> rootForCall() override { return nztio_; }
    const std::shared_ptr<ZT>& nztio() const { return nztio_; }

  private:
    std::shared_ptr<NZTIOLogger> logger_;
    std::shared_ptr<NZTIOClientStoreBridge> bridge_;
    std::shared_ptr<ZT> nztio_;
};

}  // namespace orvane
