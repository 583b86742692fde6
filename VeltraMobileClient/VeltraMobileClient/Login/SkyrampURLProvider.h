#pragma once
// The application URL of the cloud mode: asks the user (scan a QR code or type the URL), reduces
// the answer to the runtime URL, makes it current in the SDK settings, and keeps it under
// "skyrampRuntimeURL" so that later starts need not ask. Only https URLs with a host are taken
// (http only when the configured server itself is http). Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UIViewController.h"

class VKTOperationQueue;

class SkyrampURLProvider {
  public:
    static constexpr const char* storedURLKey = "skyrampRuntimeURL";
    static constexpr std::string_view entryPagePath = "o4e/cnr/home.html";

    struct Result {
        enum class Kind { url, canceled, failure };
        Kind kind = Kind::canceled;
        std::optional<URL> url;
    };
    using Completion = std::function<void(Result)>;

    // An action sheet "Scan QR code" / "Manual entry" / "Cancel"; `completion` runs once.
    static void requestURL(const std::shared_ptr<UIViewController>& presenting, bool allowsHTTP,
                           Completion completion);
    // Sets the SDK's runtime URL and its service URL (runtime URL + "/zt"), and copies both into
    // the cloud section of the default configuration manager's configuration, when there is one.
    static void apply(const URL& runtimeURL);
    static void restoreStoredURL();
    static void store(const std::optional<URL>& runtimeURL);

    // `url` without trailing repetitions of `suffix`; the last valid URL when nothing is left.
    static URL applicationBaseURL(const URL& url, std::string_view suffix);
    // The runtime URL of scanned or typed text: trimmed, reduced, https (or http when allowed)
    // with a host; nothing otherwise.
    static std::optional<URL> runtimeURL(std::string_view text, bool allowsHTTP);
    static bool isAcceptable(const URL& url, bool allowsHTTP);

  private:
    // Scans through the camera scanner on the request's queue.
    static void scanQRCode(const std::shared_ptr<UIViewController>& presenting,
                           const std::shared_ptr<VKTOperationQueue>& queue, Completion completion,
                           bool allowsHTTP);
    static void showManualEntry(const std::shared_ptr<UIViewController>& presenting,
                                bool allowsHTTP, Completion completion);
};
