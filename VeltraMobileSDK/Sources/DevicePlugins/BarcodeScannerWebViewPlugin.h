#pragma once
// The page plug-in "barcode": scan(options) opens the camera scanner over the page's screen and
// resolves with {"format", "value"} of the barcode it read, or rejects with the cancel or the
// failure. Main thread.

#include <memory>

#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"

inline constexpr const char* VKTBarcodePagePluginName = "barcode";

class BarcodeScannerWebViewPlugin : public VKTWebViewPlugin {
  public:
    using VKTWebViewPlugin::VKTWebViewPlugin;

    static const VKTJSExport& exportTable();
    const VKTJSExport* jsExport() const override { return &exportTable(); }

    // {"shutterMode": "manual"} confirms with the shutter; anything else takes the first code.
    void scan(const VKTJSValue& options, std::shared_ptr<VKTJSPromise> promise);
};
