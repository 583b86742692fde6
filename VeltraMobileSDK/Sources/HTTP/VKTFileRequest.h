#pragma once
// A request whose body is a file on disk. The session's upload sends the file itself; as a
// platform request the body is a stream over the file (absent when it cannot be opened).

#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"

class VKTFileRequest : public VKTHTTPRequest {
  public:
    // The file is neither opened nor examined here.
    VKTFileRequest(Method method, URL url, URL fileURL, double timeoutInterval);

    const URL& fileURL() const { return fileURL_; }
    void setFileURL(URL fileURL) { fileURL_ = std::move(fileURL); }

    URLRequest urlRequest() const override;

  private:
    URL fileURL_;
};
