#pragma once
// Catches a page's request for a case attachment while the native layout lives: the page gets an
// empty success at once, and the shell is asked (through the action notification) to download
// the file natively. Only requests to the server itself are caught: the native download carries
// the user's session, which no other host may receive.

#include <memory>

#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceHandler.h"

class WebAttachmentsHandler final : public VKTWebResourceHandler {
  public:
    static constexpr const char* attachmentsPath = "/api/application/v2/attachments/";

    static const std::shared_ptr<WebAttachmentsHandler>& shared();

    // A GET whose URL contains the attachments path and shares the origin of the server (or, in
    // Skyramp mode, of the runtime).
    bool canLoad(const std::shared_ptr<VKTWebView>& webView,
                 const std::shared_ptr<VKTWebResourceTask>& task) override;
    // Posts "DOWNLOAD ATTACHMENT" with the URL's last path component, then answers 200 with an
    // empty body.
    void start(const std::shared_ptr<VKTWebView>& webView,
               const std::shared_ptr<VKTWebResourceTask>& task) override;
    void stop(const std::shared_ptr<VKTWebView>&,
              const std::shared_ptr<VKTWebResourceTask>&) override {}
};
