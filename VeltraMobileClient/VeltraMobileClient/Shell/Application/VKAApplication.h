#pragma once
// The client's application object: it logs the launch and carries out a requested data reset
// before anything of the client runs. The delegate waits for the reset (behind the launch
// screen) before it builds the client's screens, so no store is opened while it is erased.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/UniqueFunction.h"
#include "Platform/UIKit/UIApplication.h"

class VKTApplicationPluginManager;

class VKAApplication : public UIApplication {
  public:
    static constexpr const char* resetDataOnNextLaunchKey = "VKAResetDataOnNextLaunch";
    static constexpr const char* assignmentsCollapsedKey = "vka_o4e_assignments_collapsed";
    static constexpr const char* clearAppDataArgument = "--clear-app-data";
    static constexpr const char* disableAnimationsArgument = "--disable-animations";
    static constexpr const char* launchMessage = "Launching Veltra Aurivo\u2122 Mobile Client.";

    // Main thread. `arguments` are the process arguments, passed on unchanged; the data is
    // cleared through `plugins` (the shared plug-in manager when null).
    explicit VKAApplication(std::vector<std::string> arguments,
                            std::shared_ptr<VKTApplicationPluginManager> plugins = nullptr);

    const std::vector<std::string>& arguments() const { return arguments_; }
    bool hasArgument(std::string_view argument) const;

    bool isResettingData() const { return reset_->running; }
    // Runs `then` on the main thread once the launch's data reset has finished; at once when no
    // reset is running.
    void whenDataResetFinished(UniqueFunction<void()> then);

  private:
    // Shared with the plug-ins' completion, which may outlive the application in tests.
    struct DataReset {
        bool running = false;
        std::vector<UniqueFunction<void()>> waiting;
    };

    std::vector<std::string> arguments_;
    std::shared_ptr<DataReset> reset_ = std::make_shared<DataReset>();
};
