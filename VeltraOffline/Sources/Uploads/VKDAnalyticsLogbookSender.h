#pragma once
// Sends closed logbooks to the server's event logger: one POST whose body is "requestJSON=" and
// the form-encoded JSON array of the logbooks' texts, through a replaceable HTTP sender (the SDK's
// shared session unless the application gives its own).

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/URL.h"

class VKTHTTPRequest;
class VKTHTTPSession;

class HTTPAnalyticsLogbookSender {
  public:
    // True when the request succeeded; the error otherwise.
    using Completion = std::function<void(bool success, ErrorPtr error)>;

    virtual ~HTTPAnalyticsLogbookSender() = default;
    virtual void send(std::shared_ptr<VKTHTTPRequest> request, Completion completion) = 0;
};

// Through the SDK's shared HTTP session (or the session given, for tests).
class HTTPAnalyticsLogbookSenderDefault final : public HTTPAnalyticsLogbookSender {
  public:
    explicit HTTPAnalyticsLogbookSenderDefault(std::shared_ptr<VKTHTTPSession> session = nullptr);
    void send(std::shared_ptr<VKTHTTPRequest> request, Completion completion) override;

  private:
    std::shared_ptr<VKTHTTPSession> session_;
};

class VKDAnalyticsLogbookSender {
  public:
    static constexpr double requestTimeout = 60;

    VKDAnalyticsLogbookSender(URL serverEndpointUrl,
                              std::shared_ptr<HTTPAnalyticsLogbookSender> httpSender);

    const URL& serverEndpointUrl() const { return serverEndpointUrl_; }
    const std::shared_ptr<HTTPAnalyticsLogbookSender>& httpSender() const { return httpSender_; }

    // The files in order, unreadable ones left out; the completion is the HTTP sender's.
    void send(const std::vector<std::filesystem::path>& logbooks,
              HTTPAnalyticsLogbookSender::Completion completion) const;
    // The request that carries them.
    std::shared_ptr<VKTHTTPRequest> request(
        const std::vector<std::filesystem::path>& logbooks) const;

  private:
    URL serverEndpointUrl_;
    std::shared_ptr<HTTPAnalyticsLogbookSender> httpSender_;
};
