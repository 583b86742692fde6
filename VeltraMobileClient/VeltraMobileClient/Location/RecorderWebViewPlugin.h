#pragma once
// The page plug-in "locationrecorder" (window.vkt.plugins.locationrecorder): a page creates,
// controls and queries location recorders of the shared registry; the page that created a
// recorder hears its "statuschanged" events. Methods run on the main thread.

#include <memory>

#include "VeltraMobileClient/VeltraMobileClient/Location/Recorder.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"

class VKTJSPromise;

namespace VeltraMobileClient {

class RecorderRegistry;

class RecorderWebViewPlugin final : public VKTWebViewPlugin, public RecorderListener {
  public:
    static constexpr const char* statusChangedEvent = "statuschanged";

    explicit RecorderWebViewPlugin(std::shared_ptr<VKTWebViewPluginContext> context);

    static const VKTJSExport& exportTable();
    const VKTJSExport* jsExport() const override { return &exportTable(); }
    // The bundled "RecorderLegacyAPI.js", none when it is missing.
    std::vector<VKTWebViewPluginScript> customScripts() const override;

    void create(const VKTJSValue& identifier, const VKTJSValue& configuration,
                const VKTJSValue& attributes, std::shared_ptr<VKTJSPromise> promise);
    void get(const VKTJSValue& identifier, std::shared_ptr<VKTJSPromise> promise);
    void getAll(std::shared_ptr<VKTJSPromise> promise);
    void setAttributes(const VKTJSValue& identifier, const VKTJSValue& attributes,
                       std::shared_ptr<VKTJSPromise> promise);
    void start(const VKTJSValue& identifier, std::shared_ptr<VKTJSPromise> promise);
    void pause(const VKTJSValue& identifier, std::shared_ptr<VKTJSPromise> promise);
    void resume(const VKTJSValue& identifier, std::shared_ptr<VKTJSPromise> promise);
    void stop(const VKTJSValue& identifier, std::shared_ptr<VKTJSPromise> promise);
    void remove(const VKTJSValue& identifier, std::shared_ptr<VKTJSPromise> promise);

    void recorderDidChangeState(Recorder& recorder, RecorderState state,
                                const std::optional<RecorderError>& reason) override;

  private:
    // Throws RecorderError.
    std::shared_ptr<Recorder> findRecorder(const VKTJSValue& identifier) const;
    void perform(Recorder::Action action, const VKTJSValue& identifier,
                 const std::shared_ptr<VKTJSPromise>& promise);

    std::shared_ptr<RecorderRegistry> recorderRegistry_;
};

}  // namespace VeltraMobileClient
