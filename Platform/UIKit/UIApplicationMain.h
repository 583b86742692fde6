#pragma once
// The application loop of a program without a screen. UIApplicationMain creates the application
// object and its delegate by class name, launches the application on the main run loop and runs
// it until the process is asked to stop:
//   - SIGINT and SIGTERM: the delegate hears applicationWillTerminate, then the process ends with
//     status 0 through ProcessEnd::exit (static objects stay alive for the threads that still run);
//   - SIGUSR1: UIApplicationUserDidTakeScreenshotNotification is posted, as when a person takes
//     a screenshot.
// The application's arguments pass through unchanged (ProcessInfo::arguments()); the loop itself
// reads one: "--bundle DIR" names the main bundle's folder. The application home comes from
// $VELTRA_HOME (ApplicationHome). Log entries are echoed to standard error.

#include <optional>
#include <string>

#include "Platform/Foundation/ClassRegistry.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIApplicationDelegate.h"

inline constexpr const char* UIApplicationUserDidTakeScreenshotNotification =
    "UIApplicationUserDidTakeScreenshotNotification";

// Where application and delegate classes register under the names a program passes.
using UIApplicationClasses = ClassRegistry<UIApplication>;
using UIApplicationDelegateClasses = ClassRegistry<UIApplicationDelegate>;

// Does not return. An unknown principal class name stops the process, as does an unknown delegate
// class name; no principal class name means UIApplication itself, no delegate none.
[[noreturn]] int UIApplicationMain(int argc, char** argv,
                                   std::optional<std::string> principalClassName,
                                   std::optional<std::string> delegateClassName);

// Blocks the signals the loop takes (SIGINT, SIGTERM, SIGUSR1) in the calling thread and so in
// every thread it starts later; UIApplicationMain does so itself. A program that starts threads
// before UIApplicationMain calls it first, so that none of them takes a signal meant for the loop.
void UIApplicationBlockSignals();

// Main thread, inside UIApplicationMain: ends the loop as SIGTERM does (the delegate hears
// applicationWillTerminate), and the process with `status`.
void UIApplicationExit(int status);
