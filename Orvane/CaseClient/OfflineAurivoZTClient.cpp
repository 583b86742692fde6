/*
 * Connects the offline tree to its surroundings: the constructor makes a logger adapter, checks
 * the host's bridge and passes both, with the online root, to the factory that returns the tree.
 * Log calls from the tree then go through the adapter to the engine's shared logger. The factory
 * runs once per client.
 */
#include "Orvane/CaseClient/OfflineAurivoZTClient.h"

#include "Orvane/Host/Logger.h"

namespace orvane {
namespace {

class LoggerAdapter final : public NZTIOLogger {
  public:
    void verbose(const std::string& message, const ErrorPtr& error) override {
        Logger::companion().verbose(OfflineAurivoZTClient::kTag, message, error);
    }
    void debug(const std::string& message, const ErrorPtr& error) override {
        Logger::companion().debug(OfflineAurivoZTClient::kTag, message, error);
    }
    void info(const std::string& message, const ErrorPtr& error) override {
        Logger::companion().info(OfflineAurivoZTClient::kTag, message, error);
    }
    void warn(const std::string& message, const ErrorPtr& error) override {
        Logger::companion().warn(OfflineAurivoZTClient::kTag, message, error);
    }
    void error(const std::string& message, const ErrorPtr& error) override {
        Logger::companion().error(OfflineAurivoZTClient::kTag, message, error);
    }
};

// Runs inside the initializer list, so a null bridge throws before the factory is called.
std::shared_ptr<NZTIOClientStoreBridge> required(std::shared_ptr<NZTIOClientStoreBridge> bridge) {
    if (!bridge)
        throw IllegalArgumentException("Required value was null.");
    return bridge;
}

}  // namespace

// logger_ and bridge_ must stay declared before nztio_, whose initializer reads them.
OfflineAurivoZTClient::OfflineAurivoZTClient(std::shared_ptr<NZTIOClientStoreBridge> bridge,
                                             std::shared_ptr<ZT> online,
                                             const NZTIOFactory& makeNZTIO)
    : logger_(std::make_shared<LoggerAdapter>()),
      bridge_(required(std::move(bridge))),
      nztio_(makeNZTIO(std::move(online), bridge_, logger_)) {}

}  // namespace orvane
