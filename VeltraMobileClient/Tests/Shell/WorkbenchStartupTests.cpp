/*
 * Launches the workbench's application delegate against a loopback server and follows startup to
 * one of its two ends. Either the channel is downloaded or read from its stored copy and the root
 * controller replaces the placeholder, or the exit callback receives a status. Launches within a
 * test share the home directory, veltra, diagnostics and notification center, so a later launch
 * sees what an earlier one stored. A test must write the channel URL before it launches.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Shell/FakeRootServices.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/TouchIndicator/FingerTipWindow.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Workbench/VKAWorkbenchApplicationDelegate.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"

namespace {

namespace fs = std::filesystem;

class WorkbenchStartupIntegration : public VeltraTest {
  protected:
    WorkbenchStartupIntegration() {
        // The handler reads the status and body when a request arrives, not when it is registered,
        // so a test can change the reply between launches.
        server.on("GET", "/channel", [this](const auto&, auto& response) {
            response.status = channelStatus;
            response.set_content(channelJSON, "application/json");
        });
    }

    // An empty URL is still written under its key, which is how a test sets up a workbench without
    // a channel. ASSERT_TRUE returns from this helper only, so the calling test continues even if
    // the write fails.
    void writeChannelURL(const std::string& url) {
        ASSERT_TRUE(PropertyList(PropertyList::Dictionary{{"VKMobileChannelURL", url}})
                        .writeFile(bundle_ / "ModuleWorkbench.plist", PropertyList::Format::xml));
    }

    // Each launch builds a new delegate with its own ephemeral HTTP session, so a response cached
    // by one launch can't serve the next. The exit callback only records the status, which lets
    // the test outlive a failed startup.
    std::shared_ptr<VKAWorkbenchApplicationDelegate> launch() {
        auto delegate = std::make_shared<VKAWorkbenchApplicationDelegate>(
            std::make_shared<shell_test::FakeServices>(),
            VKAWorkbenchApplicationDelegate::Dependencies{
                std::make_shared<VKTHTTPSession>(URLSessionConfiguration::ephemeralConfiguration()),
                [this](int status) { exitStatus = status; },
                VKARootViewController::Dependencies{
                    VKAConfigurationManager::make(veltra, diagnostics, center), center,
                    VKTAuthenticationSession::restored(), veltra,
                    [](const VKAConfiguration&, std::shared_ptr<VKTSkin>) {}},
                nullptr});
        delegate->applicationDidFinishLaunching(*UIApplication::shared(), std::nullopt);
        return delegate;
    }

    // Null while the window shows another controller, such as the placeholder, so tests wait for a
    // non-null result as the sign that the channel is on screen.
    static std::shared_ptr<VKARootViewController> root(const VKAWorkbenchApplicationDelegate& d) {
        return std::dynamic_pointer_cast<VKARootViewController>(d.window()->rootViewController());
    }

    LocalServer server;
    // This body decodes as a complete channel; the failure test swaps in one without skinJSON.
    std::string channelJSON = R"({"previewURL": "http://elsewhere.invalid/p",
        "preview": {"name": "qxChannel", "channelID": "qxC1"},
        "container": {"applicationURL": "http://127.0.0.1:9/kx", "portal": "qxPortal"},
        "skinJSON": "{}"})";
    int channelStatus = 200;
    // Stays empty as long as startup hasn't asked the process to end.
    std::optional<int> exitStatus;
    std::shared_ptr<VKTVeltra> veltra = std::make_shared<VKTVeltra>();
    std::shared_ptr<VKTDiagnostics> diagnostics =
        VKTDiagnostics::make(home().root() / "diagnostics.db");
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();

  private:
    // Must be declared before mainBundle_, which is built from it: members are initialized in
    // declaration order.
    fs::path bundle_ = home().root() / "Bundle";
    shell_test::ScopedMainBundle mainBundle_{bundle_};
};

TEST_F(WorkbenchStartupIntegration, DownloadsStoresAndShowsTheChannelThenUsesTheCopy) {
    writeChannelURL(server.url("/channel"));
    auto first = launch();
    EXPECT_EQ(root(*first), nullptr);  // the placeholder first
    EXPECT_TRUE(isPlaceholder(first->window()->rootViewController()));
    EXPECT_TRUE(std::dynamic_pointer_cast<FingerTipWindow>(first->window()));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return root(*first) != nullptr; }));
    EXPECT_EQ(root(*first)->configuration()->portal(), "qxPortal");
    EXPECT_EQ(veltra->portal(), "qxPortal");
    const auto stored = first->configController().load();
    ASSERT_TRUE(stored);
    // The downloaded JSON names a different previewURL; the stored copy holds the address that the
    // channel was fetched from.
    EXPECT_EQ(stored.value().previewURL(), server.url("/channel"));
    EXPECT_EQ(server.requestCount(), 1u);

    // The second launch finds the stored copy and shows the root without a download, so the
    // request count stays at 1.
    auto second = launch();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return root(*second) != nullptr; }));
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_FALSE(exitStatus);
}

TEST_F(WorkbenchStartupIntegration, WithoutAChannelURLTheProcessEnds) {
    writeChannelURL("");
    launch();
    // Checked without pumping the main queue: with no URL the exit callback runs during launch
    // itself, before any request is made.
    EXPECT_EQ(exitStatus, VKAWorkbenchApplicationDelegate::exitStatus);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(WorkbenchStartupIntegration, AFailedOrUndecodableDownloadEndsTheProcess) {
    writeChannelURL(server.url("/channel"));
    // The 404 round fails at the download. The 200 round delivers the body, which then can't be
    // decoded for lack of skinJSON.
    for (int status : {404, 200}) {
        SCOPED_TRACE(status);
        // Without this, the status left by the 404 round would end the wait in the 200 round at
        // once.
        exitStatus.reset();
        channelStatus = status;
        channelJSON = R"({"preview": {"name": "qx"}, "container": {}})";  // no skinJSON
        // Held until the round ends, because the exit status comes later through the main queue
        // and the delegate has to be alive until then.
        const auto delegate = launch();
        ASSERT_TRUE(pumpMainQueueUntil([&] { return exitStatus.has_value(); }));
        EXPECT_EQ(exitStatus, VKAWorkbenchApplicationDelegate::exitStatus);
    }
}

}  // namespace
