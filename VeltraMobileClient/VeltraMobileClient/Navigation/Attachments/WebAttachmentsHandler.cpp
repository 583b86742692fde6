#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/WebAttachmentsHandler.h"

#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/URLOrigin.h"
#include "Platform/URLLoading/URLResponse.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/OrvaneNotificationHandling.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceTask.h"

namespace {

bool isServerOrigin(const URL& url) {
    const auto& veltra = VKTVeltra::shared();
    for (const auto& server : {veltra->serverURL(), veltra->runtimeURL(), veltra->serviceURL()}) {
        if (server && isSameOrigin(url, *server))
            return true;
    }
    return false;
}

}  // namespace

const std::shared_ptr<WebAttachmentsHandler>& WebAttachmentsHandler::shared() {
    static const NoDestructor<std::shared_ptr<WebAttachmentsHandler>> handler(
        std::make_shared<WebAttachmentsHandler>());
    return *handler;
}

bool WebAttachmentsHandler::canLoad(const std::shared_ptr<VKTWebView>&,
                                    const std::shared_ptr<VKTWebResourceTask>& task) {
    const auto& request = task->request();
    return request.httpMethod() == "GET" && request.url() &&
           request.url()->absoluteString().find(attachmentsPath) != std::string::npos &&
           isServerOrigin(*request.url());
}

void WebAttachmentsHandler::start(const std::shared_ptr<VKTWebView>&,
                                  const std::shared_ptr<VKTWebResourceTask>& task) {
    const auto& url = task->request().url();
    if (!url || url->pathComponents().empty())
        return;
    NotificationCenter::defaultCenter()->post(
        OrvaneNotification::didReceiveActionNotification, this,
        UserInfo{{OrvaneNotification::attachmentKey, url->lastPathComponent()},
                 {OrvaneNotification::actionNameKey,
                  std::string(OrvaneNotification::downloadAttachmentAction)}});
    task->didReceiveResponse(HTTPURLResponse::make(*url, 200, "HTTP/1.1", HTTPHeaderFields{}));
    task->didReceiveData({});
    task->didFinish();
}
