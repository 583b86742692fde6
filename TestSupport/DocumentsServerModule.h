#pragma once
// The two ends of the documents plug-in's traffic: an upload endpoint that takes multipart forms
// and answers with what it received (or a scripted answer), and documents to download with the
// content type and Content-Disposition a test sets, hostile ones included.
//
//   POST /documents/upload           JSON: {"parts": [{"name", "filename", "contentType", "size",
//                                    "text" (the content, when it is UTF-8 text)}]}, parts in name
//                                    order; or the scripted status, body and type
//   GET  /documents/download/<name>  the document set under <name>, else 404

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Mutex.h"

class DocumentsServerModule : public LocalServerModule {
  public:
    static constexpr const char* uploadPath = "/documents/upload";
    static constexpr const char* downloadPrefix = "/documents/download/";

    struct Document {
        std::string body;
        std::string contentType = "application/octet-stream";
        // The whole header value ("attachment; filename=\"a.pdf\""); none sends no header.
        std::optional<std::string> contentDisposition;
    };
    struct Part {
        std::string name;
        std::string filename;
        std::string contentType;
        std::string content;
    };
    struct Answer {
        int status = 200;
        std::string body;
        std::string contentType = "text/plain";
    };

    void setDocument(const std::string& name, Document document);
    // Every upload answers this instead of its echo; none brings the echo back.
    void setUploadAnswer(std::optional<Answer> answer);
    // The parts of each upload received, in order of arrival.
    std::vector<std::vector<Part>> uploads() const;
    int downloadCount(const std::string& name) const;

    void install(LocalServer& server) override;

  private:
    mutable veltra::Mutex mutex_;
    std::map<std::string, Document> documents_ GUARDED_BY(mutex_);
    std::map<std::string, int> downloads_ GUARDED_BY(mutex_);
    std::optional<Answer> uploadAnswer_ GUARDED_BY(mutex_);
    std::vector<std::vector<Part>> uploads_ GUARDED_BY(mutex_);
};
