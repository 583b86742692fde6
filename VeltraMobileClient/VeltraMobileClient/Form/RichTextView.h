#pragma once
// A view that edits or shows rich text (HTML) in its own web view, by hosting one of the client's
// editor pages (simple and advanced editors, and a viewer). The page receives the value, the
// placeholder and the theme's colours through one call of its `render` function; it reports the
// user's changes, its focus and its errors through the "__rte" message handler. A value the page
// itself reported is not sent back to it. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/UIView.h"
#include "Platform/WebKit/WKWebView.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/FormHelpers.h"

class RichTextView;
class UIActivityIndicatorView;

class RichTextViewDelegate {
  public:
    virtual ~RichTextViewDelegate() = default;
    virtual void richTextViewDidChangeValue(RichTextView& view, const std::string& value) = 0;
    virtual void richTextViewDidFocus(RichTextView& view) = 0;
};

// The web view of the editor pages: inspectable in debuggable builds, without the edit menu's
// text-style options.
class RTEWebView : public WKWebView {
  public:
    explicit RTEWebView(std::shared_ptr<WKWebViewConfiguration> configuration);
    std::string kind() const override { return "RTEWebView"; }
    bool canPerformAction(std::string_view action) const;
};

class RichTextView : public UIView {
  public:
    using Mode = RichTextViewMode;
    struct RteConfig {
        std::string label;
        std::string info;
        std::string placeholder;
    };

    static std::shared_ptr<RichTextView> make(Mode mode, RteConfig config);
    RichTextView(Mode mode, RteConfig config);
    ~RichTextView() override;
    std::string kind() const override { return "RichTextView"; }

    const std::shared_ptr<RTEWebView>& webView() const { return webView_; }
    const RteConfig& config() const { return config_; }
    std::shared_ptr<RichTextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<RichTextViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    bool isInitialValueRendered() const { return isInitialValueRendered_; }
    const std::string& internalValue() const { return internalValue_; }
    Mode mode() const { return mode_; }
    // Another mode loads its page at once.
    void setMode(Mode mode);
    const std::string& value() const { return value_; }
    // Without the body tags; rendered at once once the page is ready, unless the page reported
    // exactly this text.
    void setValue(std::string value);
    bool isDisabled() const { return isDisabled_; }
    void setDisabled(bool disabled) { isDisabled_ = disabled; }
    const std::shared_ptr<UIActivityIndicatorView> loadingSpinner() const {
        return loadingSpinner_.lock();
    }

    // The call into the page, and the theme part of it.
    std::string renderScript() const;
    std::string themeConfiguration() const;
    // Loads the mode's page from the client's resources.
    void loadEditor();

    // Stops the page and ends its messages; a removed view is not used again.
    void removeFromSuperviewAndStop();

    // The page's events, from the web view.
    void pageDidFinishLoading();
    void pageMessage(const PropertyList& body);
    bool allowsNavigation(const WKNavigationAction& action) const;

  private:
    class PageObserver;
    void setUp();

    std::shared_ptr<RTEWebView> webView_;
    RteConfig config_;
    std::weak_ptr<RichTextViewDelegate> delegate_;
    bool isInitialValueRendered_ = false;
    std::string internalValue_;
    Mode mode_;
    std::string value_;
    bool isDisabled_ = false;
    std::weak_ptr<UIActivityIndicatorView> loadingSpinner_;
    std::shared_ptr<PageObserver> observer_;
};
