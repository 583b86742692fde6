/*
 * Gives tests of media operations a running app in small: a key window with a root controller, an
 * operation queue, and a log sink that records what is written. A test puts operations on the
 * queue, pumps the main queue through the wait helpers until something is shown or finished, and
 * then taps or inspects it. The photo library and the permission center are shared by the process,
 * so they are reset before and after each test. The helpers report a time-out as false or as a
 * failed check instead of blocking forever.
 */
#pragma once
// Tests of the documents flow's operations: a shown window whose root controller presents, a
// fresh photo library and permissions, an operation queue, and ways to wait for what presents.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Platform/OSLog/CapturingOSLogSink.h"
#include "Platform/Permissions/PHPhotoLibrary.h"
#include "Platform/Permissions/PermissionCenter.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/TestMedia.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TouchDriver.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/Core/VKTPermissionConditions.h"

class MediaOperationTest : public VeltraTest {
  protected:
    // The members' default initializers run before this body, so the window and the root already
    // exist here.
    MediaOperationTest() : sink(CapturingOSLogSink::install()) {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        PHPhotoLibrary::shared().reset();
        PermissionCenter::shared().reset();
        VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::info);
    }
    // Operations are cancelled first, so that they do not present anew while the loop takes
    // controllers down. The sink goes last and still records what the teardown logs.
    ~MediaOperationTest() override {
        queue->cancelAllOperations();
        while (root->presentedViewController()) {
            root->dismiss(false);
            // The end of a dismissal may be queued on the main queue; draining lets the loop see
            // the new state.
            drainMainQueue();
        }
        window->setRootViewController(nullptr);
        PHPhotoLibrary::shared().reset();
        PermissionCenter::shared().reset();
        sink->uninstall();
    }

    // Pumps the main queue until the root shows a controller of this type, settled.
    template <class Controller>
    std::shared_ptr<Controller> presented() {
        std::shared_ptr<Controller> found;
        EXPECT_TRUE(pumpMainQueueUntil([&] {
            // Controllers can present others in a chain, so the search goes to the topmost one. If
            // that has another type, the cast gives null and the wait goes on.
            auto controller = root->presentedViewController();
            while (controller && controller->presentedViewController())
                controller = controller->presentedViewController();
            found = std::dynamic_pointer_cast<Controller>(controller);
            return found && !found->isBeingPresented() && !found->isBeingDismissed();
        }));
        return found;
    }
    bool finished(const Operation& operation) { return pumpMainQueueUntilFinished(operation); }
    // Passes at once if nothing is up yet, so it proves a dismissal only after presented() has
    // seen the controller.
    bool nothingShown() {
        return pumpMainQueueUntil([&] { return !root->presentedViewController(); });
    }
    bool tap(const std::string& name) { return TouchDriver::tap(*window, name); }
    bool logged(const std::string& text) {
        return sink->waitForEntry(
            [&](const OSLogEntry& entry) { return entry.message.find(text) != std::string::npos; });
    }
    // The folder is created on demand, so a name may contain subfolders.
    std::filesystem::path writeFile(const std::string& name,
                                    const std::vector<std::uint8_t>& bytes) {
        const auto path = home().root() / "incoming" / name;
        std::filesystem::create_directories(path.parent_path());
        TestMedia::writeFile(path, bytes);
        return path;
    }

    std::shared_ptr<CapturingOSLogSink> sink;
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<UIViewController> root = UIViewController::make();
    std::shared_ptr<VKTOperationQueue> queue = VKTOperationQueue::make();
};
