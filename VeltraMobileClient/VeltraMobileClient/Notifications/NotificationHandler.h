#pragma once
// One link of the notifications plug-in's chain of response handlers: the first handler that
// accepts a response handles it. Handlers live on the main thread.

#include <functional>
#include <optional>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/UniqueFunction.h"
#include "Platform/UserNotifications/UNNotificationResponse.h"

class NotificationHandler {
  public:
    // Called once, with the error when the response could not be handled.
    using Completion = UniqueFunction<void(ErrorPtr)>;

    virtual ~NotificationHandler() = default;
    virtual bool canHandle(const UNNotificationResponse& response) = 0;
    virtual void handle(const UNNotificationResponse& response, Completion completion) = 0;
};

// Whether the client shows the server's case UI natively: the client configuration's `orvane`
// flag, nothing while there is no configuration. The shell's configuration manager installs the
// provider; until then there is no configuration. Main thread.
class NotificationClientMode {
  public:
    using Provider = std::function<std::optional<bool>()>;

    static std::optional<bool> orvaneFlag();
    static void setProvider(Provider provider);
    static bool isOrvane() { return orvaneFlag().value_or(false); }
};
