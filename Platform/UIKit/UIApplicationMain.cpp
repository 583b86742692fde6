#include "Platform/UIKit/UIApplicationMain.h"

#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <string_view>
#include <thread>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/ProcessEnd.h"
#include "Platform/Foundation/RunLoop.h"

namespace {

void useBundleArgument(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) == "--bundle") {
            ::setenv("VELTRA_BUNDLE", argv[i + 1], 1);
            return;
        }
    }
}

// Blocked in every thread: the mask is inherited, so this runs before any thread starts.
sigset_t blockSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGINT, SIGTERM, SIGUSR1})
        sigaddset(&signals, signal);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

int& exitStatus() {
    static int status = 0;
    return status;
}

// One thread takes the signals with sigwait() and hands them to the main queue.
void handleSignals(sigset_t signals, std::shared_ptr<UIApplication> application) {
    std::thread([signals, application = std::move(application)] {
        for (;;) {
            int received = 0;
            if (sigwait(&signals, &received) != 0)
                continue;
            if (received == SIGUSR1) {
                DispatchQueue::main()->async([] {
                    NotificationCenter::defaultCenter()->post(
                        UIApplicationUserDidTakeScreenshotNotification);
                });
                continue;
            }
            DispatchQueue::main()->async([application] {
                application->terminate();
                RunLoop::main().stop();
            });
            return;
        }
    }).detach();
}

}  // namespace

int UIApplicationMain(int argc, char** argv, std::optional<std::string> principalClassName,
                      std::optional<std::string> delegateClassName) {
    veltra::checkOnMainThread();
    // No screen: the console is where a person sees what the application does.
    ::setenv("VELTRA_OSLOG_STDERR", "1", 0);
    useBundleArgument(argc, argv);
    const sigset_t signals = blockSignals();

    std::shared_ptr<UIApplication> application;
    if (principalClassName) {
        application = UIApplicationClasses::shared().create(*principalClassName);
        if (!application) {
            veltra::fatalError(
                "Unable to instantiate the UIApplication subclass instance. No "
                "class named " +
                *principalClassName + " is loaded.");
        }
    } else {
        application = std::make_shared<UIApplication>();
    }
    UIApplication::setShared(application);
    handleSignals(signals, application);

    std::shared_ptr<UIApplicationDelegate> delegate;
    if (delegateClassName) {
        delegate = UIApplicationDelegateClasses::shared().create(*delegateClassName);
        if (!delegate) {
            veltra::fatalError(
                "Unable to instantiate the UIApplication delegate instance. No "
                "class named " +
                *delegateClassName + " is loaded.");
        }
    }
    application->setDelegate(delegate);
    DispatchQueue::main()->async([application] { application->launch(); });
    RunLoop::main().run();
    // The delegate heard applicationWillTerminate. The loading loop, the pools and the browser's
    // reader still run: the process ends without destroying what they use, once what must be
    // written is written and the browser is closed.
    ProcessEnd::exit(exitStatus());
}

void UIApplicationBlockSignals() {
    blockSignals();
}

void UIApplicationExit(int status) {
    veltra::checkOnMainThread();
    exitStatus() = status;
    if (const auto application = UIApplication::shared())
        application->terminate();
    RunLoop::main().stop();
}
