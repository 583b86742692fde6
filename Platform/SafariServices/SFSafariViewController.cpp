#include "Platform/SafariServices/SFSafariViewController.h"

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Error.h"
#include "Platform/WebKit/WKWebView.h"

bool SFSafariViewController::supportsURL(const URL& url) {
    const auto scheme = url.scheme();
    return scheme &&
           (equalsIgnoringASCIICase(*scheme, "http") || equalsIgnoringASCIICase(*scheme, "https"));
}

SFSafariViewController::SFSafariViewController(URL url) : url_(std::move(url)) {
    if (!supportsURL(url_)) {
        throw Error("NSInvalidArgumentException", 0,
                    {{NSLocalizedDescriptionKey,
                      std::string("The specified URL has an unsupported scheme. Only HTTP and "
                                  "HTTPS URLs are supported.")}});
    }
}

SFSafariViewController::~SFSafariViewController() = default;

void SFSafariViewController::loadView() {
    webView_ = WKWebView::make();
    setView(webView_);
    webView_->load(URLRequest(url_));
}

bool SFSafariViewController::tapDone() {
    if (!presentingViewController() || isBeingDismissed())
        return false;
    auto self = std::static_pointer_cast<SFSafariViewController>(shared_from_this());
    dismiss(true, [self] {
        if (auto delegate = self->delegate())
            delegate->safariViewControllerDidFinish(*self);
    });
    return true;
}
