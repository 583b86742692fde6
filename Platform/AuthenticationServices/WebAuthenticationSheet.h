#pragma once
// The sheet a sign-in page is shown in over the application's window, as the platform shows it:
// a bar with "Cancel", the page's title and, while a page loads, a spinner, above the page itself.
// The person types into the page; "Cancel" ends the sign-in as closed. A field of the page that
// takes the focus brings the software keyboard up, as a native field does, and the keyboard goes
// when no field of the page has it, or with the sheet.

#include <functional>
#include <memory>

#include "Platform/UIKit/UIViewController.h"

class UIActivityIndicatorView;
class UIButton;
class UILabel;
class WKWebView;

class WebAuthenticationSheet : public UIViewController {
  public:
    static constexpr const char* sheetIdentifier = "veltra_web_authentication_sheet";
    static constexpr const char* cancelIdentifier = "veltra_web_authentication_cancel";
    static constexpr const char* pageIdentifier = "veltra_web_authentication_page";
    static constexpr const char* loadingIdentifier = "veltra_web_authentication_loading";
    static constexpr CGFloat barHeight = 44;

    WebAuthenticationSheet(std::shared_ptr<WKWebView> webView, std::function<void()> cancel);

    // Presents the sheet over the front controller of the key window; false when no window with
    // a root controller is there to present it from. Main thread.
    bool presentInKeyWindow();

    // What the bar says: the page's title, or its host while it loads.
    void setTitleText(const std::string& text);
    // Whether a page is loading: the bar's spinner turns while it does.
    void setLoading(bool loading);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The name of the page's message that a field took or gave up the focus.
    static constexpr const char* focusMessageName = "veltraSheetFieldFocus";

  private:
    class FocusHandler;
    class SheetView;
    std::shared_ptr<WKWebView> webView_;
    std::shared_ptr<UILabel> title_;
    std::shared_ptr<UIActivityIndicatorView> spinner_;
    std::function<void()> cancel_;
    // From the moment the sheet begins to go until it shows again.
    std::shared_ptr<bool> leaving_ = std::make_shared<bool>(false);
};
