/*
 * Turns a scanned or typed address into the runtime URL of the cloud mode. requestURL shows an
 * action sheet whose choices lead to scanQRCode or showManualEntry; both pass their text through
 * runtimeURL and answer through the same completion. Making the result current and keeping it are
 * separate steps, apply and store, which requestURL does not take. restoreStoredURL joins the two
 * at a later start by applying what store wrote.
 */
#include "VeltraMobileClient/VeltraMobileClient/Login/SkyrampURLProvider.h"

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "Platform/Foundation/UserDefaults.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/URLInputViewModel.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/VKTAlertOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationObservers.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTBarcodeScannerOperation.h"

namespace {

// The result is a view into the caller's text, so it must not outlive it. For two spaces, "ab" and
// a newline, the first kept index is 2 and the last is 3, which gives a length of 2.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\v\f";
    const auto begin = text.find_first_not_of(space);
    // Blank text has to leave here, because substr throws when it starts at npos.
    if (begin == std::string_view::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(space) - begin + 1);
}

SkyrampURLProvider::Result urlResult(URL url) {
    return {SkyrampURLProvider::Result::Kind::url, std::move(url)};
}

}  // namespace

// Strips the suffix one repetition at a time: with "/", text ending in "/app//" ends in "/app"
// after two rounds.
URL SkyrampURLProvider::applicationBaseURL(const URL& url, std::string_view suffix) {
    // Every string ends with an empty suffix and removing it shortens nothing, so the loop below
    // would never end.
    if (suffix.empty())
        return url;
    URL current = url;
    while (std::string_view(current.absoluteString()).ends_with(suffix)) {
        const auto& text = current.absoluteString();
        // The shorter text is parsed into its own object before current is replaced, since text
        // refers to current's string. If it no longer parses, current keeps the last URL that did.
        auto shorter = URL::make(std::string_view(text).substr(0, text.size() - suffix.size()));
        if (!shorter)
            break;
        current = std::move(*shorter);
    }
    return current;
}

// Schemes compare without regard to case, so "HTTPS" passes. A URL with a scheme but no host is
// refused whatever the scheme.
bool SkyrampURLProvider::isAcceptable(const URL& url, bool allowsHTTP) {
    const auto scheme = url.scheme();
    const auto host = url.host();
    if (!scheme || !host || host->empty())
        return false;
    return equalsIgnoringASCIICase(*scheme, "https") ||
           (allowsHTTP && equalsIgnoringASCIICase(*scheme, "http"));
}

std::optional<URL> SkyrampURLProvider::runtimeURL(std::string_view text, bool allowsHTTP) {
    auto url = URL::make(trimmed(text));
    if (!url)
        return std::nullopt;
    // The entry page goes first because it hides the slash in front of it:
    // "/app/o4e/cnr/home.html" becomes "/app/", and the second pass makes that "/app". In the
    // opposite order the slash would remain.
    auto reduced = applicationBaseURL(applicationBaseURL(*url, entryPagePath), "/");
    // The check runs on the reduced URL, as that is the one handed back.
    if (!isAcceptable(reduced, allowsHTTP))
        return std::nullopt;
    return reduced;
}

// Returns once the sheet is queued; the outcome arrives later through the completion.
void SkyrampURLProvider::requestURL(const std::shared_ptr<UIViewController>& presenting,
                                    bool allowsHTTP, Completion completion) {
    auto queue = VKTOperationQueue::make();
    auto alert =
        VKTAlertOperation::make(VKTLocalizedString("Choose your method to add your application"),
                                std::nullopt, UIAlertController::Style::actionSheet, presenting);
    // On devices that show an action sheet as a popover, UIKit needs an anchor for it. The source
    // rectangle is the view's bottom edge: a view 400 wide and 800 high gives the origin (0, 800)
    // and the size 400 by 0.
    if (const auto popover = alert->popoverPresentationController()) {
        const auto view = presenting->view();
        popover->setSourceView(view);
        const auto frame = view->frame();
        popover->setSourceRect(CGRect{{0, frame.size.height}, {frame.size.width, 0}});
    }
    // Weak, so that the closures below do not keep the presenting controller alive while the sheet
    // is open.
    std::weak_ptr<UIViewController> weakPresenting = presenting;
    // The queue lives as long as the request's closures.
    alert->addAction(VKTLocalizedString("Scan QR code"), UIAlertAction::Style::defaultStyle,
                     [queue, weakPresenting, completion, allowsHTTP](const auto&) {
                         if (auto presenting = weakPresenting.lock())
                             scanQRCode(presenting, queue, completion, allowsHTTP);
                     });
    alert->addAction(VKTLocalizedString("Manual entry"), UIAlertAction::Style::defaultStyle,
                     [weakPresenting, completion, allowsHTTP](const auto&) {
                         if (auto presenting = weakPresenting.lock())
                             showManualEntry(presenting, allowsHTTP, completion);
                     });
    alert->addAction(VKTLocalizedString("Cancel"), UIAlertAction::Style::cancel,
                     [completion](const auto&) {
                         completion({Result::Kind::canceled, {}});
                     });
    queue->addOperation(alert);
}

void SkyrampURLProvider::scanQRCode(const std::shared_ptr<UIViewController>& presenting,
                                    const std::shared_ptr<VKTOperationQueue>& queue,
                                    Completion completion, bool allowsHTTP) {
    auto operation = VKTBarcodeScannerOperation::make(presenting);
    // The handler runs when the scan finishes, with or without a code, and sorts the finish into a
    // URL, a cancellation or a failure.
    operation->addObserver(VKTAsyncBlockObserver<
                           VKTBarcodeScannerOperation>::withFinishHandler([completion,
                                                                           allowsHTTP](
                                                                              const auto& scanner,
                                                                              const std::vector<
                                                                                  ErrorPtr>&
                                                                                  errors) {
        const auto scanned = scanner->result();
        VKTLogDebug("SkyrampURLProvider", [&] {
            return "Skyramp QR url provided: " +
                   (scanned ? "Optional(" + scanned->description() + ")" : std::string("nil"));
        });
        if (!scanned) {
            // Only the first error is looked at. A finish with neither a result nor an error
            // counts as a failure, since the null pointer makes userCancelled false. The reference
            // extends the life of the temporary that the conditional yields.
            const auto& error = errors.empty() ? nullptr : errors.front();
            const bool userCancelled = error && error->domain() == CocoaError::errorDomain &&
                                       error->code() == CocoaError::userCancelled;
            return completion({userCancelled ? Result::Kind::canceled : Result::Kind::failure, {}});
        }
        // A code that was read but holds no acceptable URL is reported as a failure, not as a
        // cancellation.
        if (auto url = runtimeURL(scanned->value, allowsHTTP))
            return completion(urlResult(std::move(*url)));
        completion({Result::Kind::failure, {}});
    }));
    queue->addOperation(std::move(operation));
}

void SkyrampURLProvider::showManualEntry(const std::shared_ptr<UIViewController>& presenting,
                                         bool allowsHTTP, Completion completion) {
    std::weak_ptr<UIViewController> weakPresenting = presenting;
    // The model calls this closure with the typed URL, or with nothing when the user gave up. The
    // URL still goes through runtimeURL, because the model checks the text but does not strip the
    // entry page or trailing slashes.
    auto model = std::make_shared<URLInputViewModel>(
        [weakPresenting, completion, allowsHTTP](std::optional<URL> url) {
            VKTLogDebug("SkyrampURLProvider", [&] {
                return "Skyramp manual url provided: " +
                       (url ? "Optional(" + url->absoluteString() + ")" : std::string("nil"));
            });
            if (!url) {
                completion({Result::Kind::canceled, {}});
            } else if (auto runtime = runtimeURL(url->absoluteString(), allowsHTTP)) {
                completion(urlResult(std::move(*runtime)));
            } else {
                completion({Result::Kind::failure, {}});
            }
            // The screen is dismissed after the outcome was reported. Its disappearance calls
            // dismissWithoutURL on the model, which does nothing by then because the model is
            // already marked as dismissed.
            if (auto presenting = weakPresenting.lock())
                presenting->dismiss(true);
        },
        allowsHTTP);
    presenting->present(std::make_shared<URLInputViewController>(model), true);
}

void SkyrampURLProvider::apply(const URL& runtimeURL) {
    veltra::checkOnMainThread();
    // runtimeURL returns text without a trailing slash where the shorter form still parses, so a
    // path "/app" becomes "/app/zt" with a single slash between the parts.
    const auto serviceURL = URL::make(runtimeURL.absoluteString() + "/zt");
    VKTVeltra::shared()->setRuntimeURL(runtimeURL);
    VKTVeltra::shared()->setServiceURL(serviceURL);
    // The client configuration's cloud section follows, for whatever reads the URLs from there.
    const auto configuration = VKAConfigurationManager::defaultManager()->configuration();
    // Both the configuration and its cloud section can be absent; the SDK settings above are set
    // either way.
    if (configuration && configuration->skyramp()) {
        configuration->skyramp()->runtimeURL = runtimeURL;
        configuration->skyramp()->ztApiURL = serviceURL;
    }
}

// Without a stored text, or with one that does not parse, the current SDK settings stay as they
// are.
void SkyrampURLProvider::restoreStoredURL() {
    const auto text = UserDefaults::standard()->stringForKey(storedURLKey);
    if (!text)
        return;
    if (auto url = URL::make(*text))
        apply(*url);
}

// Passing nothing removes the entry, so that restoreStoredURL finds nothing to apply. The URLs
// already set in the SDK are not touched.
void SkyrampURLProvider::store(const std::optional<URL>& runtimeURL) {
    if (runtimeURL)
        UserDefaults::standard()->setObject(runtimeURL->absoluteString(), storedURLKey);
    else
        UserDefaults::standard()->removeObject(storedURLKey);
}
