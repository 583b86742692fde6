#pragma once
// The page plug-in "documents": lets the page have the user pick one document or several (take a
// photo or video, choose from the photo library, record audio, browse files), upload a document
// to a web address, and show a document as a preview or in the options menu. Documents cross as
// handles ({id, name, size, type}) or http(s) addresses, never as paths. Each call runs one
// operation on the plug-in's queue, one after the other; promises settle on the main thread:
// no outcome as "CancelledError", a failure as "Error" with its description.

#include <memory>

#include "VeltraMobileSDK/Sources/WebView/VKTJSPromise.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"

class DocumentsWebViewPlugin : public VKTWebViewPlugin {
  public:
    static constexpr const char* pageName = "documents";

    using VKTWebViewPlugin::VKTWebViewPlugin;
    ~DocumentsWebViewPlugin() override;

    static const VKTJSExport& exportTable();
    const VKTJSExport* jsExport() const override { return &exportTable(); }

    void pick(const VKTJSValue& options, std::shared_ptr<VKTJSPromise> promise);
    void pickMultiple(const VKTJSValue& options, std::shared_ptr<VKTJSPromise> promise);
    void send(const VKTJSValue& document, const VKTJSValue& uri, const VKTJSValue& mimeType,
              const VKTJSValue& query, std::shared_ptr<VKTJSPromise> promise);
    void share(const VKTJSValue& location, const VKTJSValue& mimeType,
               std::shared_ptr<VKTJSPromise> promise);
    void preview(const VKTJSValue& location, const VKTJSValue& mimeType,
                 std::shared_ptr<VKTJSPromise> promise);

  private:
    void startPick(const VKTJSValue& options, bool multi, std::shared_ptr<VKTJSPromise> promise);
    void startShare(const VKTJSValue& location, const VKTJSValue& mimeType, bool preview,
                    std::shared_ptr<VKTJSPromise> promise);
};
