#include "VeltraMobileClient/VeltraMobileClient/UI/ErrorViewPresenter.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/VKTToastCoordinator.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTFailureMessages.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOpenExternalURLOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"

using orvane::OrvaneException;

namespace {

std::string localized(std::string_view key) {
    return VKTLocalizedString(key);
}

std::string followFailureText(const OrvaneException::Follow& follow) {
    if (const auto* conflict = dynamic_cast<const OrvaneException::Follow::Conflict*>(&follow))
        return conflict->actualValue() ? "Operation failed. Case already followed."
                                       : "Operation failed. Case not followed.";
    return "Operation failed.";
}

// The exception and the chain of its causes, for the log.
std::string describeCause(const orvane::Throwable& exception) {
    std::string text = exception.toString();
    ErrorPtr cause = exception.cause();
    for (int depth = 0; cause && depth < 8; ++depth) {
        const auto* throwable = dynamic_cast<const orvane::Throwable*>(cause.get());
        text +=
            ", caused by " + (throwable ? throwable->toString() : cause->localizedDescription());
        cause = cause->underlyingError();
    }
    return text;
}

}  // namespace

std::shared_ptr<VKTErrorViewConfig::OpenBrowserByClick>
VKTErrorViewConfig::OpenBrowserByClick::make(const std::optional<std::string>& fallbackUrl) {
    auto queue = VKTOperationQueue::make();
    std::optional<URL> url = fallbackUrl ? URL::make(*fallbackUrl) : std::nullopt;
    if (!url) {
        VKTLogError("OpenBrowserByClick", "Wrong fallback URL to open case misconfiguration");
        return nullptr;
    }
    return std::make_shared<OpenBrowserByClick>(std::move(*url), std::move(queue));
}

void VKTErrorViewConfig::OpenBrowserByClick::click() {
    veltra::checkOnMainThread();
    operationQueue_->addOperation(std::make_shared<VKTOpenExternalURLOperation>(url_));
}

VKTErrorViewConfig::VKTErrorViewConfig(const OrvaneException& exception,
                                       std::shared_ptr<orvane::Clickable> retry)
    : buttonTitle(localized("Try again")) {
    const auto row = [&](std::string_view key, std::optional<VKTErrorIcon> withIcon,
                         std::shared_ptr<orvane::Clickable> withAction) {
        message = localized(key);
        icon = withIcon;
        action = std::move(withAction);
    };
    using Communication = OrvaneException::Communication;
    constexpr auto connection = VKTErrorIcon::connectionNotAvailable;
    if (dynamic_cast<const Communication::Network*>(&exception)) {
        row("Network error", connection, retry);
    } else if (dynamic_cast<const Communication::IncorrectResponse*>(&exception)) {
        row("Incorrect server response", connection, retry);
    } else if (const auto* internal = dynamic_cast<const Communication::Internal*>(&exception);
               internal && !internal->cause() && internal->message()) {
        // The server answered with its own explanation (an HTTP failure with error details):
        // the connection worked, so that is what the user reads.
        message = *internal->message();
        icon = connection;
        action = retry;
    } else if (dynamic_cast<const Communication*>(&exception)) {
        row("No available connection", connection, retry);
        // What failed, when the cause says: the renewal of the sign-in, or the server that could
        // not be reached.
        if (const auto cause = exception.cause()) {
            const auto refresh = VKTRefreshFailureMessage(*cause);
            message = refresh ? *refresh : VKTNoConnectionMessage(cause.get(), std::nullopt);
            icon = VKTConnectionFailureIcon(cause.get());
        }
    } else if (dynamic_cast<const OrvaneException::IllegalArgument*>(&exception)) {
        row("Internal error", VKTErrorIcon::warning, retry);
    } else if (dynamic_cast<const OrvaneException::Unexpected*>(&exception)) {
        row("Internal error", std::nullopt, retry);
    } else if (const auto* misconfigured =
                   dynamic_cast<const OrvaneException::CaseMisconfiguration*>(&exception)) {
        buttonTitle = localized("Continue in browser");
        row("This case can't be opened on mobile", VKTErrorIcon::warning,
            OpenBrowserByClick::make(misconfigured->fallbackUrl()));
    } else {
        row("Unknown error occurred.", std::nullopt, nullptr);
    }
}

void ErrorViewPresenter::present(const orvane::OrvaneError& error) {
    veltra::checkOnMainThread();
    if (const auto* processing = error.processing())
        present(processing->cause, processing->retry);
    else if (const auto* unexpected = error.unexpected())
        present(unexpected->cause, unexpected->retry);
}

void ErrorViewPresenter::present(const orvane::OrvaneExceptionPtr& cause,
                                 const std::shared_ptr<orvane::Clickable>& retry) {
    veltra::checkOnMainThread();
    if (!cause)
        return;
    if (const auto* follow = dynamic_cast<const OrvaneException::Follow*>(cause.get())) {
        if (auto context = context_.lock())
            VKTToastCoordinator::shared()->show(localized(followFailureText(*follow)),
                                                context->errorPresentingView());
        return;
    }
    const VKTErrorViewConfig config(*cause, retry);
    // The screen shows only the kind of the failure: its cause goes to the log.
    VKTLogError("ErrorViewPresenter", [&] {
        return "The screen shows \"" + config.message + "\": " + describeCause(*cause);
    });
    presentErrorView([this, &config](VKTErrorView& view) {
        view.setIcon(config.icon);
        view.setMessage(config.message);
        view.resetAction();
        if (config.action)
            setAction(view, config.buttonTitle, [action = config.action] { action->click(); });
    });
}

void ErrorViewPresenter::showErrorView(const std::string& messageKey) {
    veltra::checkOnMainThread();
    presentErrorView([&](VKTErrorView& view) {
        view.setMessage(localized(messageKey));
        view.setIcon(VKTErrorIcon::warning);
    });
}

void ErrorViewPresenter::showErrorView(const ErrorPtr& error, std::function<void()> retry) {
    veltra::checkOnMainThread();
    presentErrorView([&](VKTErrorView& view) {
        const bool unavailable = error && error->code() == 503;
        const auto refresh = error ? VKTRefreshFailureMessage(*error) : std::nullopt;
        view.setMessage(unavailable ? localized("Network error")
                        : refresh   ? *refresh
                                    : VKTNoConnectionMessage(error.get(), std::nullopt));
        if (retry)
            setAction(view, localized("Try again"), std::move(retry));
    });
}

void ErrorViewPresenter::setAction(VKTErrorView& view, std::string title,
                                   std::function<void()> action) {
    const std::weak_ptr<ErrorViewPresenter> weak = weak_from_this();
    view.setAction(std::move(title), [weak, action = std::move(action)] {
        action();
        if (auto self = weak.lock())
            self->scheduleDismiss();
    });
}

void ErrorViewPresenter::presentErrorView(const std::function<void(VKTErrorView&)>& configure) {
    veltra::checkOnMainThread();
    if (errorViewDismissItem_) {
        errorViewDismissItem_->cancel();
        errorViewDismissItem_.reset();
    }
    auto view = errorView_.lock();
    if (!view) {
        view = VKTErrorView::make();
        errorView_ = view;
    }
    configure(*view);
    const auto context = context_.lock();
    if (context)
        context->willPresent(*view);
    if (!view->superview() && context)
        if (const auto host = context->errorPresentingView())
            addSubview(*host, view, {}, {}, Constraint::allEdges());
    if (context)
        context->didPresent(*view);
}

void ErrorViewPresenter::scheduleDismiss() {
    veltra::checkOnMainThread();
    // A second tap replaces the pending removal; the earlier one must not fire on its own and
    // take away an error view that a newer error has since reused.
    if (errorViewDismissItem_)
        errorViewDismissItem_->cancel();
    const std::weak_ptr<ErrorViewPresenter> weak = weak_from_this();
    errorViewDismissItem_ = DispatchQueue::main()->asyncAfter(dismissDelay, [weak] {
        if (auto self = weak.lock())
            self->dismiss();
    });
}

void ErrorViewPresenter::dismiss() {
    veltra::checkOnMainThread();
    if (auto view = errorView_.lock()) {
        const auto context = context_.lock();
        if (context)
            context->willDismiss(*view);
        view->removeFromSuperview();
        if (context)
            context->didDismiss(*view);
    }
    errorViewDismissItem_.reset();
}
