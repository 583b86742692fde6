// veltra: the client on Linux without a screen.
//
//   veltra [--bundle DIR] [--clear-app-data] [--disable-animations] [other arguments...]
//
// The application home is $VELTRA_HOME. Every argument reaches the application unchanged.
// SIGINT or SIGTERM ends the run (exit status 0); SIGUSR1 writes a screenshot of the visible web
// view and the native view tree into the home. Alerts that appear are logged.

#include <filesystem>
#include <system_error>

#include "FENROCCaptureAppModule/Program/AlertLog.h"
#include "FENROCCaptureAppModule/Program/ProgramApplicationDelegate.h"
#include "FENROCCaptureAppModule/Program/ProgramCapture.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/UIApplicationMain.h"

namespace {

// The libraries' resource bundles, which the build puts into "Frameworks" beside the executable.
void registerFrameworkBundles() {
    std::error_code error;
    const auto folder =
        std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "Frameworks";
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".framework")
            Bundle::registerBundle(Bundle::make(entry.path()));
}

}  // namespace

int main(int argc, char** argv) {
    registerFrameworkBundles();
    static AlertLog alerts;
    static ProgramCapture capture;
    UIApplicationMain(argc, argv, ProgramApplicationDelegate::applicationClassName,
                      ProgramApplicationDelegate::className);
}
