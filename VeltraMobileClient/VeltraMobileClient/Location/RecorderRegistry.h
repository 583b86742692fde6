#pragma once
// The process-wide table of live recorders, keyed by the identifier the page chose, and the only
// place where recorders are made. Every operation runs on the registry's queue (callers dispatch
// onto it synchronously); the registry never waits for a recorder's queue or the main thread.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeltraMobileClient/VeltraMobileClient/Location/Recorder.h"

class DispatchQueue;

namespace VeltraMobileClient {

class ClientStoreService;

class RecorderRegistry {
  public:
    static constexpr const char* queueLabel =
        "com.veltra.VeltraMobileClient.RecorderRegistrySyncQueue";
    static constexpr const char* recorderQueueLabelPrefix =
        "com.veltra.VeltraMobileClient.RecorderSyncQueue_";

    static const std::shared_ptr<RecorderRegistry>& shared();
    RecorderRegistry();

    const std::shared_ptr<DispatchQueue>& syncQueue() const { return syncQueue_; }

    // Throws RecorderError.
    std::shared_ptr<Recorder> createRecorder(const std::string& id,
                                             std::optional<Recorder::Config> config);
    std::shared_ptr<Recorder> recorder(const std::string& id) const;
    void removeRecorder(const std::string& id);
    void allRecorders(
        const std::function<void(const std::vector<std::shared_ptr<Recorder>>&)>& body) const;

  private:
    std::map<std::string, std::shared_ptr<Recorder>> recorders_;
    std::shared_ptr<DispatchQueue> syncQueue_;
};

}  // namespace VeltraMobileClient
