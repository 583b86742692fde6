/*
 * Shows one web page under a bar with a "Done" button. The constructor accepts only http and https
 * addresses; the page starts loading in loadView, not at construction. The controller and its
 * SafariBrowserView share the web view, and the view lays out the bar, button and page. A tap on
 * "Done" reaches tapDone, which dismisses the screen and tells the delegate once that has
 * finished.
 */
#include "Platform/SafariServices/SFSafariViewController.h"

#include <algorithm>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Error.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/WebKit/WKWebView.h"

bool SFSafariViewController::supportsURL(const URL& url) {
    // An address without a scheme is refused, and letter case does not matter: "HTTPS" passes like
    // "https".
    const auto scheme = url.scheme();
    return scheme &&
           (equalsIgnoringASCIICase(*scheme, "http") || equalsIgnoringASCIICase(*scheme, "https"));
}

SFSafariViewController::SFSafariViewController(URL url) : url_(std::move(url)) {
    // Checks the member, since the parameter has already been moved from. Throwing here means no
    // controller with an unsupported address comes into being.
    if (!supportsURL(url_)) {
        throw Error("NSInvalidArgumentException", 0,
                    {{NSLocalizedDescriptionKey,
                      std::string("The specified URL has an unsupported scheme. Only HTTP and "
                                  "HTTPS URLs are supported.")}});
    }
}

SFSafariViewController::~SFSafariViewController() = default;

namespace {

// The browser's screen: a bar with "Done" over the status bar's height and 44 points more, the
// page under it.
class SafariBrowserView : public UIView {
  public:
    // Height of the bar's usable part. The top safe area is added to it in layoutSubviews.
    static constexpr CGFloat barHeight = 44;

    SafariBrowserView(std::shared_ptr<UIView> bar, std::shared_ptr<UIButton> done,
                      std::shared_ptr<WKWebView> page)
        : bar_(std::move(bar)), done_(std::move(done)), page_(std::move(page)) {
        setBackgroundColor(UIColor::white(0.97));
    }
    // Once the view is shared: a subview keeps its superview without owning it.
    void addParts() {
        addSubview(bar_);
        bar_->addSubview(done_);
        addSubview(page_);
    }

    void layoutSubviews() override {
        UIView::layoutSubviews();
        const auto size = bounds().size;
        // With a top inset of 20 in a 320x568 view, the bar is 64 high, the button spans 20 to 64
        // within it, and the page starts at 64 with a height of 504. The max keeps the page's
        // height from going negative in a view shorter than the bar.
        const CGFloat top = safeAreaInsets().top;
        bar_->setFrame(CGRect::make(0, 0, size.width, top + barHeight));
        done_->setFrame(CGRect::make(8, top, 72, barHeight));
        page_->setFrame(CGRect::make(0, top + barHeight, size.width,
                                     std::max<CGFloat>(0, size.height - top - barHeight)));
    }

  private:
    std::shared_ptr<UIView> bar_;
    std::shared_ptr<UIButton> done_;
    std::shared_ptr<WKWebView> page_;
};

}  // namespace

void SFSafariViewController::loadView() {
    webView_ = WKWebView::make();
    auto bar = UIView::make();
    bar->setBackgroundColor(UIColor::white(0.97));
    auto done = UIButton::make();
    done->setTitle("Done");
    done->setTitleColor(UIColor::rgba(0.0, 0.48, 1.0));
    done->titleLabel()->setFont(UIFont::systemFont(17, UIFontWeight::semibold));
    done->setAccessibilityIdentifier(doneButtonIdentifier);
    // The button is held by the controller's own view, so a strong capture in its action would
    // keep the controller alive for good.
    const auto weakSelf = weak_from_this();
    done->addTarget(done, "done", UIControlEvent::touchUpInside, [weakSelf](UIControl&) {
        if (auto self = std::static_pointer_cast<SFSafariViewController>(weakSelf.lock()))
            self->tapDone();
    });
    // webView_ is copied while the others are moved, because the controller needs it again below
    // to start the load.
    auto screen = std::make_shared<SafariBrowserView>(std::move(bar), std::move(done), webView_);
    screen->addParts();
    setView(std::move(screen));
    webView_->load(URLRequest(url_));
}

bool SFSafariViewController::tapDone() {
    // A second tap during the dismissal returns false, so the delegate does not hear of the same
    // closing twice.
    if (!presentingViewController() || isBeingDismissed())
        return false;
    // The strong reference keeps the controller alive until the completion has run, since its
    // presenter may release it on dismissal.
    auto self = std::static_pointer_cast<SFSafariViewController>(shared_from_this());
    dismiss(true, [self] {
        // Looked up when the dismissal ends, so a delegate that has gone by then is skipped.
        if (auto delegate = self->delegate())
            delegate->safariViewControllerDidFinish(*self);
    });
    // True means that the dismissal was requested, not that it is over.
    return true;
}
