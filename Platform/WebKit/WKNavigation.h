#pragma once
// The records of navigations: the navigation object (compared by identity), what a navigation
// asks for (an action) and what it received (a response), and the delegate's decisions.

#include <memory>
#include <optional>

#include "Platform/URLLoading/URLRequest.h"
#include "Platform/URLLoading/URLResponse.h"
#include "Platform/WebKit/WKFrameInfo.h"

// One main-frame navigation from its start to its end. The web view holds it only while it runs.
class WKNavigation {};

enum class WKNavigationType : long {
    linkActivated = 0,
    formSubmitted = 1,
    backForward = 2,
    reload = 3,
    formResubmitted = 4,
    other = -1,
};

enum class WKNavigationActionPolicy { cancel = 0, allow = 1, download = 2 };
enum class WKNavigationResponsePolicy { cancel = 0, allow = 1, download = 2 };

class WKNavigationAction {
  public:
    WKNavigationAction(URLRequest request, WKNavigationType navigationType, WKFrameInfo sourceFrame,
                       std::optional<WKFrameInfo> targetFrame, bool shouldPerformDownload = false)
        : request_(std::move(request)),
          navigationType_(navigationType),
          sourceFrame_(std::move(sourceFrame)),
          targetFrame_(std::move(targetFrame)),
          shouldPerformDownload_(shouldPerformDownload) {}

    const URLRequest& request() const { return request_; }
    WKNavigationType navigationType() const { return navigationType_; }
    const WKFrameInfo& sourceFrame() const { return sourceFrame_; }
    // Nothing for a navigation that asks for a new window.
    const std::optional<WKFrameInfo>& targetFrame() const { return targetFrame_; }
    // The page asked for the document to be saved, not shown: a link with a `download`
    // attribute, followed by a person or by script.
    bool shouldPerformDownload() const { return shouldPerformDownload_; }

  private:
    URLRequest request_;
    WKNavigationType navigationType_;
    WKFrameInfo sourceFrame_;
    std::optional<WKFrameInfo> targetFrame_;
    bool shouldPerformDownload_ = false;
};

// Whether the response asks to be saved rather than shown ("Content-Disposition: attachment").
bool isAttachmentResponse(const URLResponse& response);

class WKNavigationResponse {
  public:
    WKNavigationResponse(URLResponsePtr response, bool isForMainFrame)
        : response_(std::move(response)), isForMainFrame_(isForMainFrame) {}

    const URLResponsePtr& response() const { return response_; }
    bool isForMainFrame() const { return isForMainFrame_; }
    // Whether the web view can show the response's type itself: pages, text, images, media and
    // the data formats a browser shows as text. A response without a type is sniffed, as shown.
    bool canShowMIMEType() const;

  private:
    URLResponsePtr response_;
    bool isForMainFrame_;
};
