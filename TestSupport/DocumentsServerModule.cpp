/*
 * Records uploads and download counts for tests and serves the documents they set. Each handler
 * takes mutex_ just long enough to record the request and copy the scripted answer or document,
 * then fills the response from its own copy. An upload is recorded whether it gets the echo or a
 * scripted answer.
 */
#include "TestSupport/DocumentsServerModule.h"

#include <boost/json.hpp>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/UTF8.h"

void DocumentsServerModule::setDocument(const std::string& name, Document document) {
    veltra::MutexLock lock(mutex_);
    documents_.insert_or_assign(name, std::move(document));
}

void DocumentsServerModule::setUploadAnswer(std::optional<Answer> answer) {
    veltra::MutexLock lock(mutex_);
    uploadAnswer_ = std::move(answer);
}

std::vector<std::vector<DocumentsServerModule::Part>> DocumentsServerModule::uploads() const {
    veltra::MutexLock lock(mutex_);
    return uploads_;
}

int DocumentsServerModule::downloadCount(const std::string& name) const {
    veltra::MutexLock lock(mutex_);
    // find() looks without adding an entry, which this const method could not do; a name not yet
    // requested counts as 0.
    const auto found = downloads_.find(name);
    return found == downloads_.end() ? 0 : found->second;
}

void DocumentsServerModule::install(LocalServer& server) {
    server.on("POST", uploadPath,
              [this](const LocalServer::Request& request, LocalServer::Response& response) {
                  // The form is kept twice: `parts` holds the full contents for uploads(), while
                  // `echoed` becomes the JSON reply.
                  std::vector<Part> parts;
                  boost::json::array echoed;
                  for (const auto& [key, file] : request.files) {
                      parts.push_back({file.name, file.filename, file.content_type, file.content});
                      boost::json::object part{{"name", file.name},
                                               {"filename", file.filename},
                                               {"contentType", file.content_type},
                                               {"size", file.content.size()}};
                      // JSON text must be UTF-8, so a binary file is echoed with its size but
                      // without "text".
                      if (isValidUTF8(file.content))
                          part["text"] = file.content;
                      echoed.push_back(std::move(part));
                  }
                  // A copy outlives the lock, so a setUploadAnswer() from the test cannot change
                  // the answer while the response is being filled.
                  std::optional<Answer> answer;
                  {
                      veltra::MutexLock lock(mutex_);
                      uploads_.push_back(std::move(parts));
                      answer = uploadAnswer_;
                  }
                  if (answer) {
                      response.status = answer->status;
                      response.set_content(answer->body, answer->contentType);
                      return;
                  }
                  response.set_content(
                      boost::json::serialize(boost::json::object{{"parts", std::move(echoed)}}),
                      "application/json");
              });
    server.on("GET", std::string(downloadPrefix) + "*",
              [this](const LocalServer::Request& request, LocalServer::Response& response) {
                  // The rest of the path is the key given to setDocument():
                  // "/documents/download/a.pdf" asks for "a.pdf".
                  const std::string name = request.path.substr(std::string(downloadPrefix).size());
                  std::optional<Document> document;
                  {
                      veltra::MutexLock lock(mutex_);
                      // Counted before the lookup, so a request that ends in 404 counts too;
                      // operator[] starts a new name at 0.
                      ++downloads_[name];
                      if (auto found = documents_.find(name); found != documents_.end())
                          document = found->second;
                  }
                  if (!document) {
                      response.status = 404;
                      response.set_content("no document " + name, "text/plain");
                      return;
                  }
                  if (document->contentDisposition)
                      response.set_header("Content-Disposition", *document->contentDisposition);
                  response.set_content(document->body, document->contentType);
              });
}
