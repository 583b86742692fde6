#pragma once
// The fonts endpoint: GET <path>?ids=a,b answers one multipart part per known id, each a font
// file named by its Content-Disposition. Switches script the faults a client must survive.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Mutex.h"

class FontsServerModule : public LocalServerModule {
  public:
    struct Faults {
        bool quotedBoundary = false;   // boundary="…" in Content-Type
        bool missingFileName = false;  // parts without a filename parameter
        bool notFound = false;         // 404
        bool truncatedBody = false;    // the last part cut short, no closing delimiter
    };

    explicit FontsServerModule(std::string path = "/fonts") : path_(std::move(path)) {}

    // The part for `id`: its file name and bytes.
    void addFont(std::string id, std::string fileName, std::string bytes);
    void setFaults(Faults faults);
    const std::string& path() const { return path_; }
    // Chosen so that it never occurs in font bytes.
    static constexpr const char* boundary = "qxFontsBoundary7MA4YWxk";

    void install(LocalServer& server) override;

  private:
    struct Font {
        std::string fileName;
        std::string bytes;
    };
    // Set at construction, read-only after: not guarded.
    std::string path_;
    mutable veltra::Mutex mutex_;
    std::map<std::string, Font> fonts_ GUARDED_BY(mutex_);
    Faults faults_ GUARDED_BY(mutex_);
};
