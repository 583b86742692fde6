#pragma once
// A script that a web view runs in each new document, before the page's own scripts (document
// start) or once its DOM is parsed (document end), in every frame or only in the main frame.

#include <memory>
#include <string>

enum class WKUserScriptInjectionTime { atDocumentStart = 0, atDocumentEnd = 1 };

class WKUserScript {
  public:
    WKUserScript(std::string source, WKUserScriptInjectionTime injectionTime, bool forMainFrameOnly)
        : source_(std::move(source)),
          injectionTime_(injectionTime),
          forMainFrameOnly_(forMainFrameOnly) {}
    static std::shared_ptr<WKUserScript> make(std::string source,
                                              WKUserScriptInjectionTime injectionTime,
                                              bool forMainFrameOnly) {
        return std::make_shared<WKUserScript>(std::move(source), injectionTime, forMainFrameOnly);
    }

    const std::string& source() const { return source_; }
    WKUserScriptInjectionTime injectionTime() const { return injectionTime_; }
    bool isForMainFrameOnly() const { return forMainFrameOnly_; }

  private:
    std::string source_;
    WKUserScriptInjectionTime injectionTime_;
    bool forMainFrameOnly_;
};
