#pragma once
// Which frame of a page did something (posted a message, opened a panel, is the target of a
// navigation): main frame or not, its current request and its security origin, and which of
// the frame's documents it was, for scripts meant for that document only.

#include <memory>
#include <string>

#include "Platform/URLLoading/URLRequest.h"

class WKWebView;

struct WKSecurityOrigin {
    std::string protocol;  // "https"
    std::string host;
    int port = 0;  // 0 for the scheme's default port

    bool operator==(const WKSecurityOrigin&) const = default;
};

class WKFrameInfo {
  public:
    WKFrameInfo(bool isMainFrame, URLRequest request, WKSecurityOrigin securityOrigin,
                std::weak_ptr<WKWebView> webView, std::string document = {})
        : isMainFrame_(isMainFrame),
          request_(std::move(request)),
          securityOrigin_(std::move(securityOrigin)),
          webView_(std::move(webView)),
          document_(std::move(document)) {}

    bool isMainFrame() const { return isMainFrame_; }
    const URLRequest& request() const { return request_; }
    const WKSecurityOrigin& securityOrigin() const { return securityOrigin_; }
    std::shared_ptr<WKWebView> webView() const { return webView_.lock(); }
    // The document the frame showed; empty when not known.
    const std::string& document() const { return document_; }

  private:
    bool isMainFrame_;
    URLRequest request_;
    WKSecurityOrigin securityOrigin_;
    std::weak_ptr<WKWebView> webView_;
    std::string document_;
};
