// The page plug-in "barcode" reached by real pages: the scanner over the page's screen reads the
// code in the simulated camera's picture, in either shutter mode, and the page hears the code,
// the cancel or the refusal.

#include <gtest/gtest.h>

#include "Platform/AVFoundation/AVCaptureDevice.h"
#include "Platform/AVFoundation/MachineReadableCodes.h"
#include "Platform/Permissions/PermissionCenter.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/BarcodeScannerViews.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTBarcodeScannerController.h"
#include "VeltraMobileSDK/Tests/DevicePlugins/DevicePluginsTestSupport.h"

namespace {

class BarcodeBrowserTest : public ShownPagePluginBrowserTest {
  protected:
    BarcodeBrowserTest() { PermissionCenter::shared().reset(); }
    ~BarcodeBrowserTest() override {
        PermissionCenter::shared().reset();
        AVCaptureDevice::resetCameras();
    }

    // The scanner once it shows and its camera runs.
    std::shared_ptr<VKTBarcodeScannerController> scanner() {
        std::shared_ptr<VKTBarcodeScannerController> shown;
        EXPECT_TRUE(pumpMainQueueUntil([&] {
            shown = presented<VKTBarcodeScannerController>();
            return shown && shown->captureSession()->isRunning();
        }));
        return shown;
    }
    static void show(const AVMetadataObjectType& type, const std::string& text) {
        AVCaptureDevice::cameras().front()->captureFrame(MachineReadableCodes::picture(type, text));
    }
    bool gone() {
        return pumpMainQueueUntil([&] { return !screen->presentedViewController(); });
    }
};

TEST_F(BarcodeBrowserTest, EachOfTheThirteenFormatsResolvesWithItsFormatAndValue) {
    auto& view = shown();
    struct Case {
        const AVMetadataObjectType& type;
        std::string text;
        std::string outcome;
    };
    const Case cases[] = {
        {AVMetadataObjectTypeAztecCode, "QX-AZTEC", R"({"format":"aztec","value":"QX-AZTEC"})"},
        {AVMetadataObjectTypeCode128Code, "qx-128", R"({"format":"code128","value":"qx-128"})"},
        {AVMetadataObjectTypeCode39Code, "QX-39A", R"({"format":"code39","value":"QX-39A"})"},
        {AVMetadataObjectTypeCode39Mod43Code, "QX-43",
         R"({"format":"code39Mod43","value":"QX-43"})"},
        {AVMetadataObjectTypeCode93Code, "QX-93", R"({"format":"code93","value":"QX-93"})"},
        {AVMetadataObjectTypeDataMatrixCode, "qx matrix",
         R"({"format":"dataMatrix","value":"qx matrix"})"},
        {AVMetadataObjectTypeEAN13Code, "4006381333931",
         R"({"format":"ean13","value":"4006381333931"})"},
        {AVMetadataObjectTypeEAN8Code, "96385074", R"({"format":"ean8","value":"96385074"})"},
        {AVMetadataObjectTypeInterleaved2of5Code, "12345670",
         R"({"format":"interleaved2of5","value":"12345670"})"},
        {AVMetadataObjectTypeITF14Code, "10012345678902",
         R"({"format":"itf14","value":"10012345678902"})"},
        {AVMetadataObjectTypePDF417Code, "QX PDF", R"({"format":"pdf417","value":"QX PDF"})"},
        {AVMetadataObjectTypeQRCode, "https://qx.example/a?b=1",
         R"({"format":"qr","value":"https://qx.example/a?b=1"})"},
        {AVMetadataObjectTypeUPCECode, "01234565", R"({"format":"upce","value":"01234565"})"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text);
        start(view, "window.vkt.plugins.barcode.scan()");
        auto shown = scanner();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->shutterButton()->isHidden());
        EXPECT_EQ(shown->modalPresentationStyle(), UIModalPresentationStyle::fullScreen);
        show(entry.type, entry.text);
        EXPECT_EQ(outcome(view), "ok:" + entry.outcome);
        ASSERT_TRUE(gone());
    }
}

TEST_F(BarcodeBrowserTest, ManualModeTakesTheLatestCodeOnTheShutterAndIgnoresTheRest) {
    auto& view = shown();
    // The mode's name is exact: other letter cases scan automatically.
    start(view, "window.vkt.plugins.barcode.scan({shutterMode: 'Manual'})");
    auto automatic = scanner();
    ASSERT_TRUE(automatic);
    EXPECT_EQ(automatic->shutterMode(), BarcodeScannerShutterMode::automatic);
    show(AVMetadataObjectTypeEAN8Code, "96385074");
    EXPECT_EQ(outcome(view), R"(ok:{"format":"ean8","value":"96385074"})");
    ASSERT_TRUE(gone());

    start(view, "window.vkt.plugins.barcode.scan({shutterMode: 'manual'})");
    auto manual = scanner();
    ASSERT_TRUE(manual);
    EXPECT_FALSE(manual->shutterButton()->isHidden());
    manual->shutterButton()->sendActions(UIControlEvent::touchUpInside);  // nothing seen yet
    // Not asked for, and not a code: neither is reported.
    show(AVMetadataObjectTypeCodabarCode, "A40156B");
    AVCaptureDevice::cameras().front()->captureMetadata(
        {std::make_shared<AVMetadataFaceObject>(7, CGRect::make(0.2, 0.2, 0.3, 0.3))});
    show(AVMetadataObjectTypeQRCode, "qx-first");
    show(AVMetadataObjectTypeQRCode, "qx-latest");
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return manual->lastScannedBarcode() && manual->lastScannedBarcode()->value == "qx-latest";
    }));
    EXPECT_EQ(text(view, "window.__outcome"), "undefined");
    EXPECT_EQ(screen->presentedViewController(), manual);
    manual->shutterButton()->sendActions(UIControlEvent::touchUpInside);
    EXPECT_EQ(outcome(view), R"(ok:{"format":"qr","value":"qx-latest"})");
    ASSERT_TRUE(gone());
}

TEST_F(BarcodeBrowserTest, CancelARefusedCameraAndAPageWithoutAScreenReject) {
    auto& view = shown();
    start(view, "window.vkt.plugins.barcode.scan(7)");
    auto shown = scanner();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->cancelItem()->sendAction());
    // A cancel carries the name "Error", as a failure does.
    EXPECT_EQ(outcome(view), "Error:The operation was cancelled.");
    ASSERT_TRUE(gone());

    // Refused in the settings since: no prompt, no scanner.
    PermissionCenter::shared().setStatus(Permission::camera, PermissionStatus::denied);
    start(view, "window.vkt.plugins.barcode.scan()");
    const auto refused = outcome(view);
    EXPECT_EQ(refused, "Error:Condition VKTCameraCondition failed.");
    EXPECT_FALSE(screen->presentedViewController()) << "nothing is shown";
    EXPECT_EQ(PermissionCenter::shared().promptCount(Permission::camera), 1u);

    auto& alone = open(otherPageURL);
    EXPECT_EQ(settle(alone, "window.vkt.plugins.barcode.scan()"),
              "Error:Parent view controller is nil.");
}

TEST_F(BarcodeBrowserTest, ASecondScanShowsOnlyAfterTheFirstWasDismissed) {
    auto& view = shown();
    runInPage(view,
              "window.scans = [];"
              "for (const n of [1, 2]) window.vkt.plugins.barcode.scan().then("
              "  c => window.scans.push(n + ':' + c.value), e => window.scans.push(n + ':' + e));");
    auto first = scanner();
    ASSERT_TRUE(first);
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(screen->presentedViewController(), first);
    show(AVMetadataObjectTypeQRCode, "qx-one");
    std::shared_ptr<VKTBarcodeScannerController> second;
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        second = std::dynamic_pointer_cast<VKTBarcodeScannerController>(
            screen->presentedViewController());
        return second && second != first && second->captureSession()->isRunning();
    }));
    EXPECT_EQ(text(view, "window.scans.join()"), "1:qx-one");
    show(AVMetadataObjectTypeQRCode, "qx-two");
    ASSERT_TRUE(waitForScript(view, "window.scans.length === 2"));
    EXPECT_EQ(text(view, "window.scans.join()"), "1:qx-one,2:qx-two");
    EXPECT_FALSE(first->captureSession()->isRunning());
}

}  // namespace
