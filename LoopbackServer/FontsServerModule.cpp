/*
 * Builds a multipart/mixed answer by hand from the fonts registered under the requested ids. The
 * fault switches are read on each request under the same lock as the fonts, and each bends one
 * spot of the answer: the status, a part's header, the end of the body or the Content-Type.
 */
#include "LoopbackServer/FontsServerModule.h"
#include "Platform/Foundation/Mutex.h"

#include <sstream>

void FontsServerModule::addFont(std::string id, std::string fileName, std::string bytes) {
    veltra::MutexLock lock(mutex_);
    // Adding an id again replaces its font.
    fonts_[std::move(id)] = {std::move(fileName), std::move(bytes)};
}

void FontsServerModule::setFaults(Faults faults) {
    veltra::MutexLock lock(mutex_);
    faults_ = faults;
}

void FontsServerModule::install(LocalServer& server) {
    server.on("GET", path_,
              [this](const LocalServer::Request& request, LocalServer::Response& response) {
                  veltra::MutexLock lock(mutex_);
                  if (faults_.notFound) {
                      response.status = 404;
                      response.set_content("no such configuration", "text/plain");
                      return;
                  }
                  std::string body;
                  std::stringstream ids(request.get_param_value("ids"));
                  // Parts follow the order of the request, not of the map, and an id given twice
                  // yields two parts. Unknown ids are skipped without an error.
                  for (std::string id; std::getline(ids, id, ',');) {
                      const auto it = fonts_.find(id);
                      if (it == fonts_.end())
                          continue;
                      body += std::string("--") + boundary + "\r\nContent-Type: font/ttf\r\n";
                      body += faults_.missingFileName
                                  ? std::string("Content-Disposition: attachment\r\n\r\n")
                                  : "Content-Disposition: attachment; filename=\"" +
                                        it->second.fileName + "\"\r\n\r\n";
                      body += it->second.bytes + "\r\n";
                  }
                  // A part ends in CRLF, so cutting 7 bytes takes that and the last 5 bytes before
                  // it. With no part to cut, the closing delimiter is still sent.
                  if (faults_.truncatedBody && !body.empty())
                      body.resize(body.size() - 7);
                  else
                      body += std::string("--") + boundary + "--\r\n";
                  const std::string type =
                      faults_.quotedBoundary
                          ? std::string("multipart/mixed; boundary=\"") + boundary + "\""
                          : std::string("multipart/mixed; boundary=") + boundary;
                  response.status = 200;
                  response.set_content(body, type);
              });
}
