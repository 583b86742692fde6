#pragma once
// The page plug-in "contacts": the page finds its methods, and every call is rejected with
// "Not implemented!".

#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"

class ContactsWebViewPlugin : public VKTWebViewPlugin {
  public:
    using VKTWebViewPlugin::VKTWebViewPlugin;

    static const VKTJSExport& exportTable();
    const VKTJSExport* jsExport() const override { return &exportTable(); }
};
