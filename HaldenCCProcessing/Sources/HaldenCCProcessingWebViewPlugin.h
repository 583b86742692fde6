#pragma once
// The page's card payments, `window.vkt.plugins.Halden`: it configures the reader from the
// page's JSON, initialises it, authorises cards, lists the reader's stored transactions and
// asks the processor's gateway about a transaction. Every call resolves its promise on the main
// thread, with a boolean or a text, a failure with a failure text; none rejects. Each web view
// has its own instance with its own reader controller.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HaldenCCProcessing/Sources/ConnectToDevice.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"

class HaldenCCProcessingWebViewPlugin : public VKTWebViewPlugin {
  public:
    explicit HaldenCCProcessingWebViewPlugin(std::shared_ptr<VKTWebViewPluginContext> context);

    static const VKTJSExport& exportTable();
    const VKTJSExport* jsExport() const override { return &exportTable(); }
    // The bridge names the instance "halden"; payment pages call it by its class name.
    std::vector<VKTWebViewPluginScript> customScripts() const override {
        return {VKTWebViewPluginScript::withSource(
            "window.vkt.plugins.Halden = window.vkt.plugins.halden;")};
    }

    void initializeSDK(std::shared_ptr<VKTJSPromise> promise);
    void IsDevConnected(std::shared_ptr<VKTJSPromise> promise);
    void Deinitialize(std::shared_ptr<VKTJSPromise> promise);
    void SessionClose(std::shared_ptr<VKTJSPromise> promise);
    void CardAuthorize(const VKTJSValue& referenceNumber, std::shared_ptr<VKTJSPromise> promise);
    void sayHello(const VKTJSValue& name, std::shared_ptr<VKTJSPromise> promise);
    void setupConfigItems(const VKTJSValue& configuration, std::shared_ptr<VKTJSPromise> promise);
    void getAllStoredTransactons(std::shared_ptr<VKTJSPromise> promise);
    void getStoredTransactionByTpId(const VKTJSValue& tpId, std::shared_ptr<VKTJSPromise> promise);
    void queryExpressGWY(const VKTJSValue& referenceNumber, std::shared_ptr<VKTJSPromise> promise);

    const std::shared_ptr<ConnectToDevice>& objcObject() const { return objcObject_; }

  private:
    const std::shared_ptr<ConnectToDevice> objcObject_;
};
