#pragma once
// The in-app browser: a screen that shows one web address in a browser page of its own (the
// WebKit stand-in's Chromium) under a bar with a "Done" button. Like the platform, it takes only
// http and https addresses and refuses any other when it is made. Main thread.

#include <memory>

#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UIViewController.h"

class SFSafariViewController;
class WKWebView;

class SFSafariViewControllerDelegate {
  public:
    virtual ~SFSafariViewControllerDelegate() = default;
    // The user tapped "Done"; the browser is already being dismissed.
    virtual void safariViewControllerDidFinish(SFSafariViewController& controller) = 0;
};

class SFSafariViewController : public UIViewController {
  public:
    static constexpr const char* doneButtonIdentifier = "veltra_browser_done";

    // True for the http and https URLs it shows.
    static bool supportsURL(const URL& url);
    // Throws an Error of domain "NSInvalidArgumentException" for a URL it does not support.
    explicit SFSafariViewController(URL url);
    static std::shared_ptr<SFSafariViewController> make(URL url) {
        return std::make_shared<SFSafariViewController>(std::move(url));
    }
    ~SFSafariViewController() override;

    const URL& url() const { return url_; }
    std::shared_ptr<SFSafariViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SFSafariViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // The page, made when the screen's view is; it starts loading then.
    const std::shared_ptr<WKWebView>& webView() const { return webView_; }

    // As the user taps "Done": dismisses the browser and tells the delegate. False
    // when the browser is not shown.
    bool tapDone();

  protected:
    void loadView() override;

  private:
    URL url_;
    std::weak_ptr<SFSafariViewControllerDelegate> delegate_;
    std::shared_ptr<WKWebView> webView_;
};
