/*
 * Gives each test its own launch of the SDK: an Info.plist in a temporary bundle, a scripted
 * network and a page handler are put in place, and open() then creates web views whose page
 * plug-ins come from that launch. Tests read the page through text() for plain values and settle()
 * for promises. Much of what is set up belongs to the whole process, such as the environment
 * variable, the battery and the URL opener, so the destructor has to put it back. The second
 * fixture adds a window and splits settle() into start() and outcome(), so a test can work on a
 * presented controller while the promise is still open.
 */
#pragma once
// Browser tests of the SDK's page plug-ins: the application launched from a bundle that names
// the SDK's application plug-in, as the program starts, so that every web view gets the page
// plug-ins it registers; pages served from memory; and promise calls settled in the page.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/Foundation/ProcessInfo.h"
#include "Platform/Network/NetworkPathSource.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/WebViewDriver.h"
#include "VeltraMobileSDK/Sources/Core/ApplicationPlugin.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPluginManager.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewConfiguration.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraMobileSDK/Tests/ViewComponents/ViewComponentsTestSupport.h"
#include "VeltraMobileSDK/Tests/WebView/InMemoryPages.h"
#include "VeltraMobileSDK/Tests/WebView/WebViewTestSupport.h"

class PagePluginBrowserTest : public WebViewTest {
  protected:
    SDKResources sdkResources_;
    PagePluginBrowserTest() {
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the launch below reads it.
        std::ofstream(bundle.path() / "Info.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleName</key><string>PagePluginTest</string>
<key>CFBundleVersion</key><string>417</string>
<key>CFBundleShortVersionString</key><string>3.2.0</string>
<key>VKTApplicationPluginClasses</key><array><string>VeltraMobileSDK.ApplicationPlugin</string>
</array></dict></plist>)";
        setenv("VELTRA_BUNDLE", bundle.path().c_str(), 1);
        // The scripted network must be in place before the launch, so that plug-ins which watch
        // the network find it and not the machine's real one.
        NetworkPathSource::setCurrent(networkPath);
        manager = VKTApplicationPluginManager::shared();
        // This step creates the plug-in named in the Info.plist, so the bundle path has to be set
        // by now. Web views made earlier would lack its page plug-ins.
        manager->applicationWillFinishLaunching(application, std::nullopt);
        VKTWebViewProxy::shared()->addResourceHandler(pages);
    }
    ~PagePluginBrowserTest() override {
        // The web views go first, while the page handler and the scripted network that their
        // plug-ins use are still there.
        views.clear();
        VKTWebViewProxy::shared()->removeResourceHandler(pages);
        NetworkPathSource::setCurrent(nullptr);
        unsetenv("VELTRA_BUNDLE");
        UIDevice::current().setSimulatedBattery(1, UIDevice::BatteryState::full);
        ProcessInfo::setLowPowerModeEnabled(false);
        // An opener set by a test may refer to that test's locals, so it must not stay behind.
        application.setURLOpener(nullptr);
    }

    // Keeps each web view together with its navigation log, so that navigate() can find the right
    // log from the view alone.
    struct LoadedView {
        std::shared_ptr<VKTWebView> view;
        std::shared_ptr<NavigationLog> log = std::make_shared<NavigationLog>();
    };
    // A web view (of class View) with the registered plug-ins, showing `url`.
    template <class View = VKTWebView>
    View& open(const std::string& url = pageURL) {
        // This reference holds only until the vector grows. The view handed back lives on the
        // heap, so it stays valid over later open() calls, until `views` is cleared.
        auto& loaded = views.emplace_back();
        auto view = VKTWebView::makeAs<View>(CGRectZero, VKTWebViewConfiguration::make());
        loaded.view = view;
        loaded.view->setNavigationDelegate(loaded.log);
        EXPECT_TRUE(loadAndWait(*loaded.view, URLRequest(URL::make(url)), *loaded.log));
        return *view;
    }
    bool navigate(VKTWebView& view, const std::string& url) {
        for (auto& loaded : views) {
            if (loaded.view.get() == &view) {
                // Without this the finish of the previous load would still be in the log and could
                // be taken for the new one.
                loaded.log->clear();
                return loadAndWait(view, URLRequest(URL::make(url)), *loaded.log);
            }
        }
        // A view that open() did not create has no log here to wait on.
        return false;
    }
    static std::string text(VKTWebView& view, const std::string& script) {
        return pageText(view, script);
    }
    static std::string settle(VKTWebView& view, const std::string& call) {
        return settlePromise(view, call);
    }

    static inline const std::string pageURL = std::string(trustedServer) + "/app/index.html";
    static inline const std::string otherPageURL = std::string(trustedServer) + "/app/other.html";

    UIApplication& application = *UIApplication::shared();
    TemporaryDirectory bundle{"page-plugins-app"};
    std::shared_ptr<ScriptedNetworkPathSource> networkPath =
        std::make_shared<ScriptedNetworkPathSource>();
    std::shared_ptr<VKTApplicationPluginManager> manager;
    std::shared_ptr<InMemoryPages> pages = [] {
        auto made = std::make_shared<InMemoryPages>();
        made->pagesUnder(trustedServer, "<html><body>portal</body></html>");
        return made;
    }();
    std::vector<LoadedView> views;
};

// The same with a screen in a key window that shows the page's web view, so that the page's
// plug-ins find a controller to present from.
class ShownPagePluginBrowserTest : public PagePluginBrowserTest {
  protected:
    ShownPagePluginBrowserTest() {
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
    }
    ~ShownPagePluginBrowserTest() override {
        // Runs before the base destructor, so a controller still presented is dismissed while its
        // page and web view exist.
        if (screen->presentedViewController()) {
            bool dismissed = false;
            screen->dismiss(false, [&] { dismissed = true; });
            EXPECT_TRUE(pumpMainQueueUntil([&] { return dismissed; }));
        }
        window->setRootViewController(nullptr);
    }

    // The page's web view, shown by the screen.
    VKTWebView& shown() {
        auto& view = open();
        // open() has just appended the view, so back() is the same one that is returned.
        screen->view()->addSubview(views.back().view);
        return view;
    }
    static void start(VKTWebView& view, const std::string& call) { startPromise(view, call); }
    static std::string outcome(VKTWebView& view) { return promiseOutcome(view); }
    template <class Controller>
    std::shared_ptr<Controller> presented() {
        std::shared_ptr<Controller> found;
        // A controller on its way out is passed over, so a second one of the same class can be
        // awaited after the first is dismissed. If the time runs out the expectation fails, and
        // the result is null when nothing of this class was presented.
        EXPECT_TRUE(pumpMainQueueUntil([&] {
            found = std::dynamic_pointer_cast<Controller>(screen->presentedViewController());
            return found && !found->isBeingDismissed();
        }));
        return found;
    }
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 1024, 768));
    std::shared_ptr<UIViewController> screen = UIViewController::make();
};
