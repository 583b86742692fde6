#pragma once
// A message that a page posted with window.webkit.messageHandlers.NAME.postMessage(body), and the
// native handler that receives it on the main thread.

#include <memory>
#include <string>

#include "Platform/Foundation/PropertyList.h"
#include "Platform/WebKit/WKFrameInfo.h"

class WKUserContentController;
class WKWebView;

class WKScriptMessage {
  public:
    WKScriptMessage(PropertyList body, std::string name, WKFrameInfo frameInfo,
                    std::weak_ptr<WKWebView> webView)
        : body_(std::move(body)),
          name_(std::move(name)),
          frameInfo_(std::move(frameInfo)),
          webView_(std::move(webView)) {}

    // The posted value: numbers (integer when integral), booleans, texts, dates, arrays and
    // dictionaries; null for null, undefined and numbers that are not finite. Posting a value
    // that holds a function or a symbol throws a TypeError in the page.
    const PropertyList& body() const { return body_; }
    const std::string& name() const { return name_; }
    // The frame that posted, as the browser reports it (a page cannot pretend to be another).
    const WKFrameInfo& frameInfo() const { return frameInfo_; }
    std::shared_ptr<WKWebView> webView() const { return webView_.lock(); }

  private:
    PropertyList body_;
    std::string name_;
    WKFrameInfo frameInfo_;
    std::weak_ptr<WKWebView> webView_;
};

class WKScriptMessageHandler {
  public:
    virtual ~WKScriptMessageHandler() = default;
    virtual void userContentController(const std::shared_ptr<WKUserContentController>& controller,
                                       const WKScriptMessage& message) = 0;
};
