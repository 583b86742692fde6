#include "Platform/AuthenticationServices/WebAuthenticationSheet.h"

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/WebKit/WKScriptMessage.h"
#include "Platform/WebKit/WKUserContentController.h"
#include "Platform/WebKit/WKUserScript.h"
#include "Platform/WebKit/WKWebView.h"
#include "Platform/WebKit/WKWebViewConfiguration.h"

namespace {

constexpr CGFloat sideMargin = 16;
constexpr CGFloat cancelWidth = 72;
constexpr CGFloat spinnerSide = 20;

// Tells the sheet whether a field of the page that takes text has the focus, each time that may
// have changed, and as each page comes: a new page starts without the last one's field. A check
// box, a radio button, a button or a list takes the focus without any typing.
constexpr const char* focusScript = R"JS((function () {
  var untyped = /^(checkbox|radio|button|submit|reset|image|file|range|color|hidden)$/i;
  function editing() {
    var e = document.activeElement;
    if (!e) return false;
    if (e.isContentEditable || e.tagName === 'TEXTAREA') return true;
    return e.tagName === 'INPUT' && !untyped.test(e.type) && !e.readOnly && !e.disabled;
  }
  function tell() {
    window.webkit.messageHandlers.veltraSheetFieldFocus.postMessage(editing());
  }
  // A headless browser's page that is not in front hears no focus events: a key or a finger
  // that lifts may have moved the focus as well.
  function later() { setTimeout(tell, 0); }
  document.addEventListener('focusin', tell, true);
  document.addEventListener('focusout', later, true);
  document.addEventListener('keyup', later, true);
  document.addEventListener('pointerup', later, true);
  window.addEventListener('pageshow', later, true);
  tell();
})();)JS";

}  // namespace

// The page's field focus, as the keyboard and the keys typed on it follow it while the sheet
// shows.
class WebAuthenticationSheet::FocusHandler final : public WKScriptMessageHandler {
  public:
    FocusHandler(std::weak_ptr<WKWebView> page, std::shared_ptr<const bool> leaving)
        : page_(std::move(page)), leaving_(std::move(leaving)) {}
    void userContentController(const std::shared_ptr<WKUserContentController>&,
                               const WKScriptMessage& message) override {
        const bool* editing = message.body().boolValue();
        const auto page = page_.lock();
        if (!editing || !page || !page->window())
            return;
        // The page tells of its focus a turn late (after a key that sent the form, say): once
        // the sheet is on its way out, a field it still reports must not bring the keyboard
        // back over what comes after.
        if (*editing && !*leaving_) {
            // A field the page focused itself (autofocus, a script, Tab from a field) takes the
            // keys as a tapped one does: the keyboard that comes up for it types into the page.
            if (!page->isFirstResponder())
                page->becomeFirstResponder();
            UIKeyboard::show();
        } else if (!*editing) {
            UIKeyboard::hide();
        }
    }

  private:
    std::weak_ptr<WKWebView> page_;
    std::shared_ptr<const bool> leaving_;
};

// The bar on top and the page filling the rest.
class WebAuthenticationSheet::SheetView final : public UIView {
  public:
    SheetView(std::shared_ptr<UIView> bar, std::shared_ptr<WKWebView> page)
        : bar_(std::move(bar)), page_(std::move(page)) {}

    std::string kind() const override { return "WebAuthenticationSheet"; }

    void layoutSubviews() override {
        UIView::layoutSubviews();
        const CGSize size = bounds().size;
        bar_->setFrame(CGRect::make(0, 0, size.width, barHeight));
        const CGFloat width = size.width - 2 * sideMargin;
        for (const auto& part : bar_->subviews()) {
            if (part->accessibilityIdentifier() == cancelIdentifier)
                part->setFrame(CGRect::make(sideMargin / 2, 0, cancelWidth, barHeight));
            else if (part->accessibilityIdentifier() == loadingIdentifier)
                part->setFrame(CGRect::make(size.width - sideMargin - spinnerSide,
                                            (barHeight - spinnerSide) / 2, spinnerSide,
                                            spinnerSide));
            else
                part->setFrame(CGRect::make(sideMargin + cancelWidth, 0,
                                            std::max<CGFloat>(0, width - 2 * cancelWidth),
                                            barHeight));
        }
        page_->setFrame(
            CGRect::make(0, barHeight, size.width, std::max<CGFloat>(0, size.height - barHeight)));
    }

  private:
    std::shared_ptr<UIView> bar_;
    std::shared_ptr<WKWebView> page_;
};

WebAuthenticationSheet::WebAuthenticationSheet(std::shared_ptr<WKWebView> webView,
                                               std::function<void()> cancel)
    : webView_(std::move(webView)), cancel_(std::move(cancel)) {
    setModalPresentationStyle(UIModalPresentationStyle::pageSheet);
    const auto& content = webView_->configuration()->userContentController();
    content->add(std::make_shared<FocusHandler>(webView_, leaving_), focusMessageName);
    content->addUserScript(
        WKUserScript::make(focusScript, WKUserScriptInjectionTime::atDocumentEnd, true));
}

void WebAuthenticationSheet::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    *leaving_ = false;
}

void WebAuthenticationSheet::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    *leaving_ = true;
    // The keyboard the page's field brought up goes with the sheet.
    if (UIKeyboard::frameInScreen())
        UIKeyboard::hide();
}

void WebAuthenticationSheet::loadView() {
    auto bar = UIView::make();
    bar->setBackgroundColor(UIColor::white(0.97));
    auto cancel = UIButton::make();
    cancel->setTitle("Cancel");
    cancel->setTitleColor(UIColor::rgba(0, 0.48, 1));
    cancel->setAccessibilityIdentifier(cancelIdentifier);
    std::weak_ptr<WebAuthenticationSheet> weak =
        std::static_pointer_cast<WebAuthenticationSheet>(shared_from_this());
    cancel->addTarget(weak, "cancel", UIControlEvent::touchUpInside, [weak](UIControl&) {
        if (auto self = weak.lock(); self && self->cancel_)
            self->cancel_();
    });
    bar->addSubview(cancel);
    title_ = UILabel::make();
    title_->setFont(UIFont::systemFont(15, UIFontWeight::semibold));
    title_->setTextAlignment(NSTextAlignment::center);
    bar->addSubview(title_);
    spinner_ = UIActivityIndicatorView::make();
    spinner_->setAccessibilityIdentifier(loadingIdentifier);
    bar->addSubview(spinner_);

    auto view = std::make_shared<SheetView>(bar, webView_);
    view->setAccessibilityIdentifier(sheetIdentifier);
    view->setBackgroundColor(UIColor::whiteColor());
    view->addSubview(bar);
    webView_->setAccessibilityIdentifier(pageIdentifier);
    view->addSubview(webView_);
    setView(view);
}

void WebAuthenticationSheet::setTitleText(const std::string& text) {
    loadViewIfNeeded();
    title_->setText(text);
}

void WebAuthenticationSheet::setLoading(bool loading) {
    loadViewIfNeeded();
    if (loading)
        spinner_->startAnimating();
    else
        spinner_->stopAnimating();
}

bool WebAuthenticationSheet::presentInKeyWindow() {
    auto window = UIApplication::shared()->keyWindow();
    auto presenter = window ? window->rootViewController() : nullptr;
    if (!presenter)
        return false;
    while (auto presented = presenter->presentedViewController())
        presenter = presented;
    presenter->present(std::static_pointer_cast<UIViewController>(shared_from_this()), true);
    return presentingViewController() != nullptr;
}
