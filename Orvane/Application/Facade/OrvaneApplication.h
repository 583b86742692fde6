#pragma once
// What the host holds of a built engine: its screen lifecycle, the one-time start-up
// configuration of the signed-in user, and the routing of URLs into the engine. Every call comes
// on the host's main thread and returns when the engine code returns.

#include <functional>
#include <memory>
#include <string>

#include "Orvane/Engine/Lifecycle.h"

namespace orvane {

struct BootstrapConfiguration;

class OrvaneApplication : public Lifecycle {
  public:
    // True when the URL names an application task; the task is then queued for the controller.
    // Never fails: any error gives false.
    virtual bool tryOpen(const std::string& url) = 0;
    // Loads the start-up configuration and hands it to `onComplete` on the main thread, or null
    // when loading failed. Returns at once.
    virtual void bootstrap(
        std::function<void(std::shared_ptr<const BootstrapConfiguration>)> onComplete) = 0;
};

// The facade and the lifecycle as the client names them.
using OrvaneOrvaneApplication = OrvaneApplication;
using OrvaneLifecycle = Lifecycle;

}  // namespace orvane
