#pragma once
// The two interfaces between an event source and the bridge: the plug-in is the target that the
// page's listeners are announced to and that fires events; the bridge carries them to the page.

#include "VeltraMobileSDK/Sources/WebView/VKTJSEvent.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValue.h"

class VKTWebViewPlugin;

class VKTJSEventTarget {
  public:
    virtual ~VKTJSEventTarget() = default;
    virtual void didAddEventListener(const VKTJSValue& type) = 0;
    virtual void didRemoveEventListener(const VKTJSValue& type) = 0;
    virtual void dispatchEvent(const VKTJSEvent& event) = 0;
};

class VKTJSEventTargetHandling {
  public:
    virtual ~VKTJSEventTargetHandling() = default;
    virtual void dispatchEvent(const VKTJSEvent& event, const VKTWebViewPlugin& plugin) = 0;
};
