#include "VeltraMobileClient/VeltraMobileClient/Form/RichTextView.h"

#include <boost/json.hpp>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/WebKit/WKUserContentController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ClientBundle.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

namespace {

constexpr const char* messageHandlerName = "__rte";

void removeAll(std::string& text, std::string_view part) {
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

}  // namespace

// The web view's navigation delegate and the page's message handler, holding the view weakly.
class RichTextView::PageObserver final : public WKNavigationDelegate,
                                         public WKScriptMessageHandler {
  public:
    explicit PageObserver(std::weak_ptr<RichTextView> view) : view_(std::move(view)) {}

    void decidePolicyForNavigationAction(
        const WebViewPtr&, const WKNavigationAction& action,
        CompletionHandler<void(WKNavigationActionPolicy)> decisionHandler) override {
        auto view = view_.lock();
        decisionHandler(!view || view->allowsNavigation(action) ? WKNavigationActionPolicy::allow
                                                                : WKNavigationActionPolicy::cancel);
    }
    void didFinishNavigation(const WebViewPtr&, const NavigationPtr&) override {
        if (auto view = view_.lock())
            view->pageDidFinishLoading();
    }
    void userContentController(const std::shared_ptr<WKUserContentController>&,
                               const WKScriptMessage& message) override {
        if (auto view = view_.lock())
            view->pageMessage(message.body());
    }

  private:
    std::weak_ptr<RichTextView> view_;
};

RTEWebView::RTEWebView(std::shared_ptr<WKWebViewConfiguration> configuration)
    : WKWebView(CGRectZero, std::move(configuration)) {}

bool RTEWebView::canPerformAction(std::string_view action) const {
    veltra::checkOnMainThread();
    return action != "_showTextStyleOptions:";
}

std::shared_ptr<RichTextView> RichTextView::make(Mode mode, RteConfig config) {
    auto view = std::make_shared<RichTextView>(mode, std::move(config));
    view->setUp();
    return view;
}

RichTextView::RichTextView(Mode mode, RteConfig config)
    : webView_(std::make_shared<RTEWebView>(WKWebViewConfiguration::make())),
      config_(std::move(config)),
      mode_(mode) {}

void RichTextView::setUp() {
    veltra::checkOnMainThread();
    configureInspectability(*webView_);
    ::addSubview(*this, webView_, {}, {}, Constraint::allEdges());
    webView_->setAllowsLinkPreview(false);
    observer_ =
        std::make_shared<PageObserver>(std::static_pointer_cast<RichTextView>(shared_from_this()));
    webView_->setNavigationDelegate(observer_);
    webView_->configuration()->userContentController()->add(observer_, messageHandlerName);
    webView_->setOpaque(false);
    auto spinner = UIActivityIndicatorView::make(UIActivityIndicatorView::Style::medium);
    spinner->setColor(UIColor::grayColor());
    spinner->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(spinner);
    NSLayoutConstraint::activate({
        spinner->centerXAnchor().constraintEqualTo(webView_->centerXAnchor()),
        spinner->centerYAnchor().constraintEqualTo(webView_->centerYAnchor()),
    });
    spinner->startAnimating();
    loadingSpinner_ = spinner;
    loadEditor();
    setAccessibilityIdentifier("vka_rte_control");
}

RichTextView::~RichTextView() {
    if (webView_)
        webView_->configuration()->userContentController()->removeScriptMessageHandler(
            messageHandlerName);
}

void RichTextView::loadEditor() {
    veltra::checkOnMainThread();
    internalValue_.clear();
    isInitialValueRendered_ = false;
    const auto bundle = clientBundle();
    const auto path = bundle ? bundle->pathForResource(rawValue(mode_), "html") : std::nullopt;
    if (!path)
        return;
    const URL url = URL::fileURL(*path);
    webView_->loadFileURL(url, url);
}

void RichTextView::setMode(Mode mode) {
    veltra::checkOnMainThread();
    if (mode == mode_)
        return;
    mode_ = mode;
    loadEditor();
}

void RichTextView::setValue(std::string value) {
    veltra::checkOnMainThread();
    if (value == internalValue_)
        return;
    removeAll(value, "<body>");
    removeAll(value, "</body>");
    value_ = std::move(value);
    if (isInitialValueRendered_)
        webView_->evaluateJavaScript(renderScript());
}

std::string RichTextView::themeConfiguration() const {
    veltra::checkOnMainThread();
    const auto& input = MobileTheme::current()->formField.input;
    const UIColor text = isDisabled_ ? input.disabledTextColor : input.textColor;
    const UIColor placeholder =
        isDisabled_ ? input.disabledPlaceholderColor : input.placeholderColor;
    boost::json::object theme{
        {"base", {{"font-size", "1rem"}, {"palette", {{"foreground-color", hexString(text)}}}}},
        {"components", {{"form-control", {{":focus", {{"box-shadow", "none"}}}}}}}};
    boost::json::object configuration{
        {"theme", theme}, {"calculated", {{"placeholder", {{"color", hexString(placeholder)}}}}}};
    return boost::json::serialize(configuration);
}

std::string RichTextView::renderScript() const {
    veltra::checkOnMainThread();
    const std::string placeholder =
        mode_ == Mode::viewer ? std::string() : javaScriptEscaped(config_.placeholder);
    return "window.render('" + javaScriptEscaped(value_) + "', '" + placeholder + "', " +
           themeConfiguration() + ");";
}

void RichTextView::pageDidFinishLoading() {
    veltra::checkOnMainThread();
    webView_->evaluateJavaScript(renderScript());
    isInitialValueRendered_ = true;
    if (auto spinner = loadingSpinner_.lock()) {
        spinner->stopAnimating();
        spinner->removeFromSuperview();
    }
}

void RichTextView::pageMessage(const PropertyList& body) {
    veltra::checkOnMainThread();
    if (!body.dictionaryValue())
        return;
    if (const auto* changed = body.find("onChangeValue"); changed && changed->stringValue()) {
        internalValue_ = *changed->stringValue();
        if (auto delegate = this->delegate())
            delegate->richTextViewDidChangeValue(*this, internalValue_);
        return;
    }
    if (const auto* focus = body.find("onFocus"); focus && focus->boolValue()) {
        if (auto delegate = this->delegate())
            delegate->richTextViewDidFocus(*this);
        return;
    }
    if (const auto* error = body.find("onError"); error && error->dictionaryValue()) {
        if (const auto* message = error->find("message"); message && message->stringValue())
            VKTLogDebug([&] { return "RTE error: " + *message->stringValue(); });
    }
}

bool RichTextView::allowsNavigation(const WKNavigationAction& action) const {
    veltra::checkOnMainThread();
    return action.navigationType() != WKNavigationType::linkActivated;
}

void RichTextView::removeFromSuperviewAndStop() {
    veltra::checkOnMainThread();
    removeFromSuperview();
    isInitialValueRendered_ = false;
    webView_->stopLoading();
    webView_->configuration()->userContentController()->removeScriptMessageHandler(
        messageHandlerName);
}
