#pragma once
// The server's binary upload service: each POST carries the bytes of one file from the offset
// its "Veltra-File-Byte-Start" names. The service keeps the bytes per file reference and
// answers 200 once a body has arrived whole; a byte start other than the count it holds gets
// 422 with that count in "Veltra-Bytes-Received". Tests script other answers (a 422 that keeps
// only part of what arrived, 400 with a protocol version, 504, any status) and can stop reading
// bodies at a gate, as a slow server would, to pause or end a client in the middle of a body.
// Bodies are read as they arrive, never held whole by the server.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Mutex.h"

class BinaryUploadService {
  public:
    // A scripted answer for a request whose byte start matched.
    struct Answer {
        int status = 200;
        // With 422: the count the answer reports; the service keeps at most that many bytes.
        std::optional<std::int64_t> bytesReceived;
        // With 400: "Veltra-DataSync-Protocol-Version".
        std::optional<int> protocolVersion;
    };
    // One request as the service saw it.
    struct Upload {
        std::string fileReferenceId;
        std::string installationId;
        std::optional<std::int64_t> byteStart;
        bool hasProtocolVersion = false;
        std::size_t bodyLength = 0;  // the bytes read before the answer
        int status = 0;
    };

    ~BinaryUploadService();

    // Answers POSTs for `path` on `server`.
    void install(LocalServer& server, const std::string& path);

    // Answer the next matching requests in order; then the standing answer (none: 200).
    void enqueueAnswer(Answer answer);
    void setStandingAnswer(std::optional<Answer> answer);
    // Without content the service only counts the bytes of each file (large uploads).
    void setKeepsContent(bool keeps);
    // Reading a body stops once the file holds `bytes`, until openGate() (or the destructor).
    void closeGate(std::int64_t bytes);
    void openGate();
    // Whether a request waits at the gate now.
    bool waitsAtGate() const;

    std::string content(const std::string& fileReferenceId) const;
    std::int64_t heldBytes(const std::string& fileReferenceId) const;
    // The requests whose answer has gone out (or whose body broke off), oldest first.
    std::vector<Upload> uploads() const;

  private:
    struct File {
        std::string content;
        std::int64_t length = 0;
    };
    void serve(const LocalServer::Request& request, LocalServer::Response& response,
               const httplib::ContentReader& reader);

    mutable veltra::Mutex mutex_;
    std::condition_variable gateChanged_;
    std::map<std::string, File> files_ GUARDED_BY(mutex_);
    std::set<std::string> receiving_ GUARDED_BY(mutex_);
    std::deque<Answer> answers_ GUARDED_BY(mutex_);
    std::optional<Answer> standingAnswer_ GUARDED_BY(mutex_);
    bool keepsContent_ GUARDED_BY(mutex_) = true;
    std::optional<std::int64_t> gate_ GUARDED_BY(mutex_);
    bool released_ GUARDED_BY(mutex_) = false;
    int waiting_ GUARDED_BY(mutex_) = 0;
    std::vector<Upload> uploads_ GUARDED_BY(mutex_);
};
