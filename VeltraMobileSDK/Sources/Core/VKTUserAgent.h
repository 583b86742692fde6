#pragma once
// The User-Agent text with which the SDK identifies itself: the device model and system version,
// the SDK's product name and version, and the features the application plug-ins declare, e.g.
//   Mozilla/5.0 (iPhone; iPhone OS 17_2_1) AppleWebKit/604.4.7 VeltraMobile/1.2 (qxBarcodeScanner,
//   qxBrowser)
// It is built once and rebuilt whenever a plug-in's declarations change; the settings object
// hands it out as its userAgent.

#include <set>
#include <string>

class VKTUserAgent {
  public:
    // The text from its pieces; features sorted by their bytes and listed once.
    static std::string compose(const std::string& model, const std::string& systemVersion,
                               const std::string& sdkVersion,
                               const std::set<std::string>& features);

    // A fresh text from the current device, the SDK version and the shared plug-in manager's
    // features; the cache is left alone. Main thread.
    static std::string make();

    // The cached text, built on first use. Any thread: off the main thread the caller waits while
    // the main queue builds it, so it must not run on a thread the main thread waits for.
    static std::string current();

    // Builds the text anew and replaces the cache. Off the main thread it never waits: it drops
    // the cached text (the next read builds a fresh one) and queues the rebuild on the main
    // queue. Nothing happens while the plug-in manager is still being made: the first read
    // builds the text afterwards.
    static void refresh();
};
