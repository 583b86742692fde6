#pragma once
// Which pages may use the native bridge ("plugins", "window" and "vkt"): only the main frame, and
// only a document of the server's, the runtime's or a trusted origin (the offline application's,
// added by the offline library). Every other message is logged and dropped.

#include <string>
#include <vector>

#include "Platform/Foundation/URL.h"

class WKFrameInfo;
class WKScriptMessage;

namespace VKTBridgeAccess {

// True when the message may reach native code; logs the refusal otherwise.
bool accepts(const WKScriptMessage& message);
// The same for anything else the frame asks of the bridge through `channel`.
bool accepts(const WKFrameInfo& frame, const std::string& channel);

// Origins trusted besides those of VKTVeltra's server and runtime URLs. Any thread.
void addTrustedOrigin(const URL& url);
void removeTrustedOrigin(const URL& url);

// "https://host:443": the scheme and host in lower case and the port, the scheme's default when
// the URL names none; nothing without scheme or host.
std::string originText(const URL& url);

}  // namespace VKTBridgeAccess
