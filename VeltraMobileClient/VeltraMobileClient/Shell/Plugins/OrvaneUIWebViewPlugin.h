#pragma once
// The page plug-in "o4e" (window.vkt.plugins.o4e): a page asks the native UI-engine shell to
// create work, open an assignment or open a case. Each accepted request is posted as the native
// shell's action notification, the same one push actions use. Main thread.

#include <memory>

#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"

class VKTJSPromise;

class OrvaneUIWebViewPlugin : public VKTWebViewPlugin {
  public:
    static constexpr const char* wrongModeMessage = "Operation supported only in OrvaneUI mode.";

    using VKTWebViewPlugin::VKTWebViewPlugin;

    static const VKTJSExport& exportTable();
    const VKTJSExport* jsExport() const override { return &exportTable(); }

    // Both arguments must be non-empty strings; the second of openAssignment and
    // openWorkByHandle is required but not passed on.
    void createWork(const VKTJSValue& className, const VKTJSValue& flowType,
                    std::shared_ptr<VKTJSPromise> promise);
    void openAssignment(const VKTJSValue& handle, const VKTJSValue& second,
                        std::shared_ptr<VKTJSPromise> promise);
    void openWorkByHandle(const VKTJSValue& handle, const VKTJSValue& second,
                          std::shared_ptr<VKTJSPromise> promise);

  private:
    enum class Request { createWork, openAssignment, openWorkByHandle };
    void handle(Request request, const VKTJSValue& first, const VKTJSValue& second,
                const std::shared_ptr<VKTJSPromise>& promise);
};
