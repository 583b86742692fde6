// veltra: the client on Linux without a screen.
//
//   veltra [--bundle DIR] [--clear-app-data] [--disable-animations] [other arguments...]
//
// The application home is $VELTRA_HOME. Every argument reaches the application unchanged.
// SIGINT or SIGTERM ends the run (exit status 0); SIGUSR1 writes a screenshot of the visible web
// view and the native view tree into the home. Alerts that appear are logged.

#include "FENROCCaptureAppModule/Program/AlertLog.h"
#include "FENROCCaptureAppModule/Program/ProgramCapture.h"
#include "FENROCCaptureAppModule/Program/ProgramStartup.h"
#include "Platform/UIKit/UIApplicationMain.h"

int main(int argc, char** argv) {
    static AlertLog alerts;
    static ProgramCapture capture;
    UIApplicationMain(argc, argv, std::nullopt, ProgramStartup::className);
}
