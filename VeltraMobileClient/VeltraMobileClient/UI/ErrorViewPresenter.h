#pragma once
// How a native screen of the engine shows a failure: a toast for a failed follow or unfollow,
// otherwise the SDK's error view laid over the screen with a message, an icon and at most one
// action (retry, or continue in the browser). After a tap on the action the error view goes away
// 250 milliseconds later, unless a new error arrives first. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Orvane/CaseClient/CaseApiErrors.h"
#include "Orvane/Engine/ScreenState.h"
#include "Orvane/Host/OrvaneException.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/URL.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTErrorView.h"

class VKTOperationQueue;

// A screen that hosts the error view and hears when it comes and goes.
class OrvaneErrorPresenting {
  public:
    virtual ~OrvaneErrorPresenting() = default;
    // The view the error view covers.
    virtual std::shared_ptr<UIView> errorPresentingView() = 0;
    virtual void willPresent(VKTErrorView& errorView) { (void)errorView; }
    virtual void didPresent(VKTErrorView& errorView) { (void)errorView; }
    virtual void willDismiss(VKTErrorView& errorView) { (void)errorView; }
    virtual void didDismiss(VKTErrorView& errorView) { (void)errorView; }
};

// What the error view shows for an engine error.
struct VKTErrorViewConfig {
    // Opens the case's fallback address outside the application.
    class OpenBrowserByClick final : public orvane::Clickable {
      public:
        // None (after an error log) when the text is missing or not a URL.
        static std::shared_ptr<OpenBrowserByClick> make(
            const std::optional<std::string>& fallbackUrl);
        void click() override;
        const URL& url() const { return url_; }

        OpenBrowserByClick(URL url, std::shared_ptr<VKTOperationQueue> queue)
            : url_(std::move(url)), operationQueue_(std::move(queue)) {}

      private:
        URL url_;
        std::shared_ptr<VKTOperationQueue> operationQueue_;
    };

    std::string buttonTitle;
    std::shared_ptr<orvane::Clickable> action;  // null: no button
    std::optional<VKTErrorIcon> icon;
    std::string message;

    VKTErrorViewConfig(const orvane::OrvaneException& exception,
                       std::shared_ptr<orvane::Clickable> retry);
};

class ErrorViewPresenter : public std::enable_shared_from_this<ErrorViewPresenter> {
  public:
    static constexpr std::chrono::milliseconds dismissDelay{250};

    static std::shared_ptr<ErrorViewPresenter> make(std::weak_ptr<OrvaneErrorPresenting> context) {
        return std::shared_ptr<ErrorViewPresenter>(new ErrorViewPresenter(std::move(context)));
    }

    void present(const orvane::OrvaneError& error);
    void present(const orvane::OrvaneExceptionPtr& cause,
                 const std::shared_ptr<orvane::Clickable>& retry);
    // The localised key with the warning icon; the action button stays as it was.
    void showErrorView(const std::string& messageKey);
    // "Network error" for code 503, else "No available connection"; a retry shows "Try again".
    void showErrorView(const ErrorPtr& error, std::function<void()> retry);
    // Removes the error view 250 milliseconds from now.
    void scheduleDismiss();

    std::shared_ptr<VKTErrorView> errorView() const { return errorView_.lock(); }
    bool hasPendingDismissal() const { return errorViewDismissItem_ != nullptr; }

  private:
    explicit ErrorViewPresenter(std::weak_ptr<OrvaneErrorPresenting> context)
        : context_(std::move(context)) {}
    void presentErrorView(const std::function<void(VKTErrorView&)>& configure);
    void dismiss();
    // Shows the button; a tap runs `action`, then schedules the dismissal.
    void setAction(VKTErrorView& view, std::string title, std::function<void()> action);

    std::weak_ptr<OrvaneErrorPresenting> context_;
    std::weak_ptr<VKTErrorView> errorView_;
    std::shared_ptr<DispatchWorkItem> errorViewDismissItem_;
};
