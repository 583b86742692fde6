#pragma once
// One binary upload on the wire: a POST of a local file (the whole stored file, or a part file
// that holds it from an offset on) to the server's binary upload service, with the headers that
// name the file, its offset and the installation.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "VeltraMobileSDK/Sources/HTTP/VKTFileRequest.h"

class VKDFileRequest final : public VKTFileRequest {
  public:
    static constexpr const char* fileReferenceIdHeader = "Veltra-File-Reference-Id";
    static constexpr const char* fileByteStartHeader = "Veltra-File-Byte-Start";
    static constexpr const char* installationIdHeader = "Veltra-Client-Installation-Id";
    static constexpr const char* skipStreamHeader = "Veltra-Skip-Stream";
    static constexpr const char* protocolVersionHeader = "Veltra-DataSync-Protocol-Version";
    static constexpr const char* bytesReceivedHeader = "Veltra-Bytes-Received";
    static constexpr const char* contentType = "application/octet-stream";
    static constexpr int clientProtocolVersion = 5;
    static constexpr double requestTimeout = 60;

    // A request of this client: the body starts at `byteStart` of the whole file.
    VKDFileRequest(const URL& url, const URL& fileURL, const std::string& installationId,
                   const std::string& fileReferenceId, std::int64_t byteStart);
    // The request of a task that outlived its process, rebuilt from the platform request the task
    // was made with. Nothing without its URL, file reference, byte start or installation; the
    // body is already in the platform's hands, so the file named here is never read.
    static std::shared_ptr<VKDFileRequest> restored(const URLRequest& urlRequest);

    const std::string& fileReference() const { return fileReference_; }
    // The offset the request declares; nothing when its header does not read as one.
    std::optional<std::int64_t> byteStart() const;

  private:
    struct Restored {};

  public:
    // Only restored() has the tag.
    VKDFileRequest(Restored, const URL& url, std::string fileReference);

  private:
    std::string fileReference_;
};
