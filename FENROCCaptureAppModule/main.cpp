// veltra: the client on Linux without a screen.
//
//   veltra [--bundle DIR] [--clear-app-data] [--disable-animations] [other arguments...]
//
// The application home is $VELTRA_HOME. Every argument reaches the application unchanged.
// SIGINT or SIGTERM ends the run (exit status 0); SIGUSR1 writes a screenshot of the visible web
// view and the native view tree into the home. Alerts that appear are logged. A home the client
// cannot write, or a configuration it cannot read, ends it at once with exit status 1. The card
// reader is simulated; its gateways and script come from the environment
// (PaymentDeviceSimulator::configureFromEnvironment, which scripts/run fills from the demo).

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "FENROCCaptureAppModule/Program/AlertLog.h"
#include "FENROCCaptureAppModule/Program/ProgramApplicationDelegate.h"
#include "FENROCCaptureAppModule/Program/ProgramCapture.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/PaymentDevice/PaymentDeviceSimulator.h"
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
    // Everything the client keeps lives there: without it nothing can start.
    if (const auto problem = ApplicationHome::check()) {
        std::fprintf(stderr, "veltra: the application home cannot be used: %s: %s\n",
                     problem->folder.c_str(), problem->error.message().c_str());
        return 1;
    }
    registerFrameworkBundles();
    PaymentDeviceSimulator::configureFromEnvironment();
    static AlertLog alerts;
    static ProgramCapture capture;
    UIApplicationMain(argc, argv, ProgramApplicationDelegate::applicationClassName,
                      ProgramApplicationDelegate::className);
}
