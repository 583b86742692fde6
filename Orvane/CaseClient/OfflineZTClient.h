#pragma once
// The case API client of offline work: every block receives the offline tree, which answers from
// the client store through the host's store bridge and falls back to one online root (and its one
// HTTP client) for what the store cannot answer. The client adds no rule of its own.

#include <functional>
#include <memory>
#include <string>

#include "Orvane/CaseClient/ZTClient.h"
#include "Orvane/Runtime/Exceptions.h"

namespace orvane {

// The offline tree's log, forwarded to the engine's logger under the tag "NZTIO".
class NZTIOLogger {
  public:
    virtual ~NZTIOLogger() = default;
    virtual void verbose(const std::string& message, const ErrorPtr& error) = 0;
    virtual void debug(const std::string& message, const ErrorPtr& error) = 0;
    virtual void info(const std::string& message, const ErrorPtr& error) = 0;
    virtual void warn(const std::string& message, const ErrorPtr& error) = 0;
    virtual void error(const std::string& message, const ErrorPtr& error) = 0;
};

// The host's bridge to the client store; its operations belong to the store.
class NZTIOClientStoreBridge {
  public:
    virtual ~NZTIOClientStoreBridge() = default;
};

// Builds the offline tree from the online root, the bridge and the logger, in that order.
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
