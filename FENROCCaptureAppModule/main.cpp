// veltra: the client on Linux, its screen a page on a loopback port.
//
//   veltra [--bundle DIR] [--screen-port PORT] [--clear-app-data] [--disable-animations] [...]
//
// The application home is $VELTRA_HOME, its folders and files the user's alone (0700, 0600): a
// home that others could read is closed to them, with a line on the output. One client at a time
// uses a home: a second start on it ends at once (exit status 1) with a line naming the process
// that holds it, and changes nothing. Every argument reaches
// the application unchanged. The screen's URL (a free port unless --screen-port names one) is
// written to "screen-url" in the home and shown on the terminal; the log has it without its token.
// SIGINT or SIGTERM ends the run (exit status 0); SIGUSR1 writes a screenshot of the window and the
// native view tree into the home. Alerts that appear are logged. A home the client cannot write, a
// screen port it cannot listen on, or a configuration it cannot read, ends it at once with exit
// status 1. The terminal shows the log at its level but for the card reader's trace, which shows
// only at the debug level (TerminalLog). The card reader is simulated; its gateways and script come
// from the environment (PaymentDeviceSimulator::configureFromEnvironment, which scripts/run fills
// from the demo).

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "FENROCCaptureAppModule/Program/AlertLog.h"
#include "FENROCCaptureAppModule/Program/ProgramApplicationDelegate.h"
#include "FENROCCaptureAppModule/Program/ProgramCapture.h"
#include "FENROCCaptureAppModule/Program/ProgramScreen.h"
#include "FENROCCaptureAppModule/Program/TerminalLog.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FolderLock.h"
#include "Platform/Foundation/HeapRetention.h"
#include "Platform/PaymentDevice/PaymentDeviceSimulator.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIApplicationMain.h"
#include "Platform/UIKit/UISystemWindow.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/TouchIndicator/FingerTipWindow.h"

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
    retainFreedHeap();
    // The terminal is the person's: the card reader's trace stays in the log.
    TerminalLog::install();
    // One client at a time over a home, as a phone runs one copy of an application: a second
    // one would write the same store beside it. It ends before it touches anything.
    if (const auto lock = FolderLock::take(ApplicationHome::root()); !lock.taken) {
        if (lock.holder) {
            std::fprintf(
                stderr,
                "veltra: the application home %s is in use by %s (process %d); this one "
                "ends and leaves it alone\n",
                ApplicationHome::root().c_str(),
                lock.holder->command.empty() ? "another process" : lock.holder->command.c_str(),
                static_cast<int>(lock.holder->pid));
        } else if (const auto problem = ApplicationHome::check()) {
            // A home that cannot be a folder is said as such, not as a lock that failed.
            std::fprintf(stderr, "veltra: the application home cannot be used: %s: %s\n",
                         problem->folder.c_str(), problem->error.message().c_str());
        } else {
            std::fprintf(stderr, "veltra: the application home %s cannot be locked: %s\n",
                         ApplicationHome::root().c_str(), lock.error.message().c_str());
        }
        return 1;
    }
    // The client's files are for its user alone, as on a phone: a home that others could open
    // is closed first.
    if (const auto mode = ApplicationHome::makePrivate()) {
        std::fprintf(stderr,
                     "veltra: the application home %s was open to other users (mode %03o); it is "
                     "now its owner's alone (mode 700)\n",
                     ApplicationHome::root().c_str(), static_cast<unsigned>(*mode));
    }
    // Everything the client keeps lives there: without it nothing can start.
    if (const auto problem = ApplicationHome::check()) {
        std::fprintf(stderr, "veltra: the application home cannot be used: %s: %s\n",
                     problem->folder.c_str(), problem->error.message().c_str());
        return 1;
    }
    // The screen starts threads: none of them may take the signals that end the run.
    UIApplicationBlockSignals();
    const auto port = ProgramScreen::portArgument(argc, argv);
    if (!port) {
        std::fprintf(stderr, "veltra: --screen-port needs a port number (0 to 65535)\n");
        return 1;
    }
    // Over the application's window lie the system's (the status bar, the keyboard while it is
    // up), and the touch indicator's circles, while it shows them, in a window of their own.
    static const auto screen = ProgramScreen::start(*port, [] {
        auto system = UISystemWindow::shared();
        system->layoutIfNeeded();
        std::vector<std::shared_ptr<UIWindow>> windows{system};
        auto main =
            std::dynamic_pointer_cast<FingerTipWindow>(UIApplication::shared()->keyWindow());
        if (main && main->isActive())
            windows.push_back(main->overlayWindow());
        return windows;
    });
    if (!screen) {
        std::fprintf(stderr,
                     "veltra: cannot listen on 127.0.0.1:%d for the screen (another program "
                     "uses the port)\n",
                     *port);
        return 1;
    }
    registerFrameworkBundles();
    PaymentDeviceSimulator::configureFromEnvironment();
    static AlertLog alerts;
    static ProgramCapture capture;
    UIApplicationMain(argc, argv, ProgramApplicationDelegate::applicationClassName,
                      ProgramApplicationDelegate::className);
}
