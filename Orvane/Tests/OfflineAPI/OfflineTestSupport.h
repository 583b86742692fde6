#pragma once
// The offline tree over a store double and a recording online tree, with its log kept.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackServer/OfflineCaseFixture.h"
#include "Orvane/CaseAPI/TransportZT.h"
#include "Orvane/OfflineAPI/NZTIO.h"
#include "Orvane/Tests/OfflineAPI/StoreBridgeDouble.h"
#include "Orvane/Tests/Runtime/AwaitTask.h"

namespace orvane::testing {

class RecordingNZTIOLogger final : public NZTIOLogger {
  public:
    void verbose(const std::string& m, const ErrorPtr& e) override { add("VERBOSE", m, e); }
    void debug(const std::string& m, const ErrorPtr& e) override { add("DEBUG", m, e); }
    void info(const std::string& m, const ErrorPtr& e) override { add("INFO", m, e); }
    void warn(const std::string& m, const ErrorPtr& e) override { add("WARN", m, e); }
    void error(const std::string& m, const ErrorPtr& e) override { add("ERROR", m, e); }

    // "LEVEL message", with " [error]" when an error came with it.
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool has(const std::string& line) const {
        auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }

  private:
    void add(const char* level, const std::string& message, const ErrorPtr& error) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::string(level) + " " + message + (error ? " [error]" : ""));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The server: records each request ("GET /cases/C-1") with the store's synchronisation count at
// that moment, and answers with the reply set for its path, else 200 "{}".
class ServerDouble final : public ApiTransport {
  public:
    explicit ServerDouble(std::shared_ptr<StoreBridgeDouble> store) : store_(std::move(store)) {}

    struct Seen {
        std::string request;
        int synchronizationsBefore;
    };

    void answer(std::string path, ApiReply reply) {
        std::lock_guard lock(mutex_);
        replies_[std::move(path)] = std::move(reply);
    }
    std::vector<Seen> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    Task<ApiReply> send(ApiRequest request) override {
        ApiReply reply{200, "{}", {}};
        {
            std::lock_guard lock(mutex_);
            seen_.push_back(
                Seen{std::string(methodName(request.endpoint.method)) + " " + request.path,
                     store_->synchronizations()});
            if (auto found = replies_.find(request.path); found != replies_.end())
                reply = found->second;
        }
        return readyTask(reply);
    }

  private:
    std::shared_ptr<StoreBridgeDouble> store_;
    mutable std::mutex mutex_;
    std::map<std::string, ApiReply> replies_;
    std::vector<Seen> seen_;
};

struct OfflineTree {
    explicit OfflineTree(NZTIOSettings settings = {})
        : store(std::make_shared<StoreBridgeDouble>()),
          server(std::make_shared<ServerDouble>(store)),
          logger(std::make_shared<RecordingNZTIOLogger>()) {
        settings_ = settings;
    }
    // Made on first use, so that a test can hold the store's synchronisations first; returns
    // once the root has asked for its first synchronisation.
    const std::shared_ptr<NZTIO>& root() {
        if (!root_) {
            root_ = std::make_shared<NZTIO>(makeTransportZT(server), store, logger, settings_);
            store->waitForSynchronizations(1);
        }
        return root_;
    }
    const std::shared_ptr<NZTIOClientStoreBridge>& bridge() { return root()->io()->bridge; }

    std::shared_ptr<StoreBridgeDouble> store;
    std::shared_ptr<ServerDouble> server;
    std::shared_ptr<RecordingNZTIOLogger> logger;

  private:
    NZTIOSettings settings_;
    std::shared_ptr<NZTIO> root_;
};

// The fixture's items and table definitions in the store double; the case's class table holds
// the case's row, other queries find no rows.
inline void load(StoreBridgeDouble& store, const OfflineCaseFixture& fixture) {
    for (const auto& item : fixture.items) {
        if (item.binary) {
            store.putItem(item.type, item.handle, "", "file:///store/files/invoice.txt");
        } else {
            store.putItem(item.type, item.handle, item.content);
        }
    }
    for (const auto& table : fixture.tables)
        store.putTableDefinition(table.name, table.ctip);
    store.setRows({"qzPVStream"}, {});
    store.setRowsForArgument(OfflineCaseFixture::caseKey,
                             {Row{OfflineCaseFixture::workItemJSON()}});
}

// The error body's JSON text of an HTTP failure.
template <class R, class H>
std::string failureBody(const Response<R, H>& response) {
    const HttpFailure* failure = response.httpFailure();
    if (!failure)
        return "not an HTTP failure";
    return std::to_string(failure->code) + " " +
           (failure->failureResponse ? failure->failureResponse->toString() : "no body");
}

// The status and the localizedValue of an HTTP failure's body.
template <class R, class H>
std::string failureMessage(const Response<R, H>& response) {
    const HttpFailure* failure = response.httpFailure();
    if (!failure || !failure->failureResponse)
        return "not an HTTP failure with a body";
    const JsonElement* value = failure->failureResponse->asObject().find("localizedValue");
    return std::to_string(failure->code) + " " + (value ? value->asString() : "");
}

}  // namespace orvane::testing
