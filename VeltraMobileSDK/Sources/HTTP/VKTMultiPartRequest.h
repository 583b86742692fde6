#pragma once
// A "multipart/form-data" request assembled part by part in a temporary file, which its upload
// then sends. Part names and file names are escaped as browsers do ('"' %22, CR %0D, LF %0A), so
// no text given for them can add header lines or parts. The first urlRequest() ends the body
// (closing delimiter) and closes the file for good: later appends fail.
//
// The temporary file belongs to the request: it is removed when the request goes away, or
// earlier by removeTemporaryFile() (the session does so when the request's upload ends).

#include <memory>
#include <optional>
#include <string>

#include "Platform/URLLoading/Stream.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTFileRequest.h"

class VKTMultiPartRequest : public VKTFileRequest {
  public:
    // Creates the temporary file; throws the error when it cannot (the folder's error, or a
    // CocoaError "Cannot create temporary file at %@." / "Cannot open output stream to file at
    // %@."). Use randomBoundary() unless a server needs a fixed one.
    VKTMultiPartRequest(Method method, URL url, std::string boundary, double timeoutInterval);
    ~VKTMultiPartRequest() override;

    // A boundary that no body will contain by chance: "Boundary-" and a fresh UUID.
    static std::string randomBoundary();

    const std::string& boundary() const { return boundary_; }

    // Appends a part; throws when the file is no longer open ("Cannot write to file stream with
    // status: %d.") or cannot be written. The request stays usable after a failure.
    void append(const Bytes& data, const std::string& name,
                const std::optional<std::string>& filename = std::nullopt,
                const std::optional<std::string>& mimeType = std::nullopt);
    // A file's bytes as a part; the MIME type defaults to the file extension's. Throws the file
    // system's error for a missing file (the part's header then stays in the body), or "Could
    // not open input stream to %@.".
    void append(const URL& fileURL, const std::string& name,
                const std::optional<std::string>& filename = std::nullopt,
                const std::optional<std::string>& mimeType = std::nullopt);

    URLRequest urlRequest() const override;

    void removeTemporaryFile();

  private:
    void checkOpen() const;
    void writePartHeader(const std::string& name, const std::optional<std::string>& filename,
                         const std::optional<std::string>& mimeType);
    void copy(InputStream& source) const;
    void finish() const;

    std::string boundary_;
    std::shared_ptr<OutputStream> fileStream_;
};
