// The barcode scanner screen over the simulated cameras: what it reports in each shutter mode,
// what it leaves out, the outline and its time-out on the virtual clock, switching cameras, the
// shutter's look, and golden pictures through the renderer.

#include <gtest/gtest.h>

#include <chrono>

#include "Platform/AVFoundation/AVCaptureDevice.h"
#include "Platform/AVFoundation/MachineReadableCodes.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Permissions/PermissionCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestPictures.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/BarcodeScannerViews.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTBarcodeScannerController.h"

namespace {

using namespace std::chrono_literals;

// Keeps the delegate calls in the order they arrive, codes in one list and errors in the other.
// The two overloads share a name and are told apart by their second parameter alone.
class Reports : public VKTBarcodeScannerControllerDelegate {
  public:
    void controller(VKTBarcodeScannerController&, const VKTBarcode& barcode) override {
        scanned.push_back(barcode);
    }
    void controller(VKTBarcodeScannerController&, ErrorPtr error) override {
        failures.push_back(std::move(error));
    }
    std::vector<VKTBarcode> scanned;
    std::vector<ErrorPtr> failures;
};

std::shared_ptr<const AVMetadataObject> code(const AVMetadataObjectType& type,
                                             std::optional<std::string> text) {
    return std::make_shared<AVMetadataMachineReadableCodeObject>(
        type, std::move(text),
        std::vector<CGPoint>{{0.3, 0.4}, {0.7, 0.4}, {0.7, 0.6}, {0.3, 0.6}});
}

// Shows scanners from one root controller in a window of 390 × 844 points. Codes reach a scanner
// in two ways: see() gives the camera a picture that has to be recognised, while deliver() hands
// over finished metadata objects. Use the second for objects that carry no text or are no code at
// all.
class BarcodeScannerTest : public VeltraTest {
  protected:
    static constexpr CGFloat width = 390, height = 844;

    // The window, root and recorder have initialisers at their declarations, so they already exist
    // when this body runs.
    BarcodeScannerTest() {
        UIScreen::setMainScreenBounds(CGRect::make(0, 0, width, height));
        UIScreen::setMainScreenScale(2);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    ~BarcodeScannerTest() override {
        // A test may end with its scanner still up, also after a failed ASSERT. The completion
        // writes to a local by reference, so the wait has to see it run before this block is left.
        if (root->presentedViewController()) {
            bool dismissed = false;
            root->dismiss(false, [&] { dismissed = true; });
            EXPECT_TRUE(pumpMainQueueUntil([&] { return dismissed; }));
        }
        // Work still queued runs while the test's own cameras are in place. Only then are the
        // cameras and permissions, which are shared by the whole process, put back for the next
        // test.
        window->setRootViewController(nullptr);
        drainMainQueue();
        AVCaptureDevice::resetCameras();
        PermissionCenter::shared().reset();
    }

    // The screen shown and its camera running.
    std::shared_ptr<VKTBarcodeScannerController> show(
        BarcodeScannerShutterMode mode = BarcodeScannerShutterMode::automatic) {
        auto scanner = VKTBarcodeScannerController::make();
        // Delegate and mode are set before presenting, so the first recognised frame already meets
        // both.
        scanner->setDelegate(reports);
        scanner->setShutterMode(mode);
        scanner->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
        root->present(scanner, false);
        // EXPECT is used because an ASSERT returns without a value and cannot stand in a function
        // that returns one. A scanner that fails to start therefore still comes back to the
        // caller.
        EXPECT_TRUE(pumpMainQueueUntil([&] { return scanner->captureSession()->isRunning(); }));
        // Gives the views their frames now; tap() and the outline checks read them directly.
        window->layoutIfNeeded();
        return scanner;
    }
    // An index past the simulated cameras throws std::out_of_range instead of returning null.
    static std::shared_ptr<AVCaptureDevice> camera(std::size_t index = 0) {
        return AVCaptureDevice::cameras().at(index);
    }
    // The camera sees the code; true once the screen has recognised it.
    static bool see(const VKTBarcodeScannerController& scanner, const AVMetadataObjectType& type,
                    const std::string& text, std::size_t index = 0) {
        // Recognition ends on the main queue, so the result is polled for. Only the text is
        // compared, not the format. Use a new text for each call on the same scanner, because a
        // repeated one can be satisfied by the code recognised before.
        camera(index)->captureFrame(MachineReadableCodes::picture(type, text));
        return pumpMainQueueUntil([&] {
            const auto& last = scanner.lastScannedBarcode();
            return last && last->value == text;
        });
    }
    // Goes to the first camera only, past picture recognition. The queue is drained before
    // returning, so callers can check the outcome straight away, including that nothing was
    // reported.
    static bool deliver(std::vector<std::shared_ptr<const AVMetadataObject>> objects) {
        camera()->captureMetadata(std::move(objects));
        return drainMainQueue();
    }
    // Sends a press and a release at one point inside the control's top left corner. A frame is
    // measured in the superview's coordinates, so the conversion starts from the superview, with
    // nullptr standing for the window. The control must therefore have a superview, and it must be
    // owned by a shared_ptr for shared_from_this() to work.
    static void tap(UIControl& control) {
        auto touch = std::make_shared<UITouch>();
        touch->setView(std::static_pointer_cast<UIView>(control.shared_from_this()));
        const CGRect frame = control.frame();
        touch->setLocationInWindow(
            control.superview()->convertPoint({frame.origin.x + 1, frame.origin.y + 1}, nullptr));
        touch->setPhase(UITouchPhase::began);
        control.touchesBegan({touch}, UIEvent{{touch}});
        touch->setPhase(UITouchPhase::ended);
        control.touchesEnded({touch}, UIEvent{{touch}});
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, width, height));
    std::shared_ptr<UIViewController> root = UIViewController::make();
    // One recorder serves every scanner a test shows, so its lists grow across them. Tests that
    // loop over cases clear the list of codes themselves.
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();
};

TEST_F(BarcodeScannerTest, AutoModeReportsEachRecognisedCodeWithoutATouch) {
    auto scanner = show();
    EXPECT_TRUE(scanner->shutterButton()->isHidden());
    ASSERT_TRUE(see(*scanner, AVMetadataObjectTypeEAN13Code, "4006381333931"));
    ASSERT_TRUE(see(*scanner, AVMetadataObjectTypeQRCode, "https://qx.example/q"));
    // The whole list is compared, so a code reported twice would fail as surely as a missing one.
    EXPECT_EQ(reports->scanned,
              (std::vector<VKTBarcode>{{VKTBarcodeFormat::ean13, "4006381333931"},
                                       {VKTBarcodeFormat::qr, "https://qx.example/q"}}));
    EXPECT_EQ(scanner->lastScannedBarcode(), reports->scanned.back());
    // The picture fills the preview, the outline lies on the code.
    const auto& preview = *scanner->preview();
    EXPECT_TRUE(preview.layer().contents);
    EXPECT_EQ(preview.layer().contentsGravity, CALayerContentsGravity::resizeAspectFill);
    const auto& corners = preview.frameLayer().corners();
    // Stops here if there is no outline, since the rectangle and centre worked out below would
    // mean nothing.
    ASSERT_EQ(corners.size(), 4u);
    const CGRect outline = enclosingRect(corners);
    EXPECT_EQ(preview.frame(), CGRect::make(0, 0, width, height)) << window->treeDescription();
    // The centre should be at (195, 422), the middle of the 390 × 844 screen, give or take 2
    // points for recognition.
    EXPECT_NEAR(outline.origin.x + outline.size.width / 2, width / 2, 2);
    EXPECT_NEAR(outline.origin.y + outline.size.height / 2, height / 2, 2);
    EXPECT_EQ(preview.layer().shapeSublayers.size(), 1u);
    EXPECT_EQ(scanner->captureSession()->outputs().size(), 1u);
}

TEST_F(BarcodeScannerTest, WhatIsNotASupportedCodeIsLeftOutAndClearsTheLastCode) {
    // Manual mode keeps recognising and reporting apart: the last code can be checked before
    // anything has been sent to the delegate.
    auto scanner = show(BarcodeScannerShutterMode::manual);
    EXPECT_FALSE(scanner->shutterButton()->isHidden());
    scanner->capture();  // nothing recognised yet
    EXPECT_TRUE(reports->scanned.empty());

    struct Case {
        const char* what;
        std::vector<std::shared_ptr<const AVMetadataObject>> objects;
        std::optional<VKTBarcode> last;
    };
    // All cases run on one scanner, so each starts from what the one before left. "nothing"
    // follows a recognised code and so shows that an empty delivery clears it; "a face" does the
    // same after the QR code. In the case of two codes, the first has no text and still wins,
    // giving an empty value, and the EAN-13 behind it is ignored.
    const Case cases[] = {
        {"a code",
         {code(AVMetadataObjectTypeCode93Code, "QX-93")},
         VKTBarcode{VKTBarcodeFormat::code93, "QX-93"}},
        {"nothing", {}, std::nullopt},
        {"only the first of two counts",
         {code(AVMetadataObjectTypeQRCode, std::nullopt),
          code(AVMetadataObjectTypeEAN13Code, "4006381333931")},
         VKTBarcode{VKTBarcodeFormat::qr, ""}},
        {"a face",
         {std::make_shared<AVMetadataFaceObject>(1, CGRect::make(0, 0, 0.5, 0.5))},
         std::nullopt},
        {"a DataBar", {code(AVMetadataObjectTypeGS1DataBarCode, "0100012345678905")}, std::nullopt},
        {"a Codabar", {code(AVMetadataObjectTypeCodabarCode, "A40156B")}, std::nullopt},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        ASSERT_TRUE(deliver(entry.objects));
        EXPECT_EQ(scanner->lastScannedBarcode(), entry.last);
        // Manual mode reports only on the shutter, and only a code it still has.
        EXPECT_TRUE(reports->scanned.empty());
        tap(*scanner->shutterButton());
        // A tap with no code held reports nothing at all, neither an empty code nor the one from
        // an earlier case.
        EXPECT_EQ(reports->scanned.size(), entry.last ? 1u : 0u);
        // Lets the next case count from zero again.
        reports->scanned.clear();
    }
}

TEST_F(BarcodeScannerTest, TheOutlineGoesAFifthOfASecondAfterTheLastRecognition) {
    auto scanner = show(BarcodeScannerShutterMode::manual);
    const auto& preview = *scanner->preview();
    ASSERT_TRUE(deliver({code(AVMetadataObjectTypeQRCode, "qx")}));
    ASSERT_EQ(preview.frameLayer().corners().size(), 4u);
    // With the first recognition at 0 ms and the second at 150 ms, the clock reaches 300 ms below.
    // That is past 200 ms for the first but only 150 ms after the second, so the outline must
    // stay. The last 50 ms bring it to 200 ms after the second, when it goes.
    clock().advance(150ms);
    ASSERT_TRUE(deliver({code(AVMetadataObjectTypeQRCode, "qx")}));
    clock().advance(150ms);
    // Gives a time-out that had wrongly come due the chance to run; without this the check below
    // could pass too early.
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(preview.frameLayer().corners().size(), 4u) << "a new recognition keeps it";
    clock().advance(50ms);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return preview.frameLayer().corners().empty(); }));
    EXPECT_FALSE(preview.frameLayer().outline());
    EXPECT_TRUE(preview.layer().shapeSublayers.empty());
    // The time-out takes away the outline only. The last code stays, so the shutter could still
    // report it.
    EXPECT_EQ(scanner->lastScannedBarcode(), (VKTBarcode{VKTBarcodeFormat::qr, "qx"}));
}

TEST_F(BarcodeScannerTest, SwitchingCamerasAlternatesOnlyBetweenCamerasThatOpen) {
    // The back camera is the struct's defaults; the broken one is the front camera with an input
    // that cannot be made.
    const AVCaptureDevice::Camera back, front{"Front Camera", AVCaptureDevicePosition::front};
    AVCaptureDevice::Camera broken = front;
    broken.failsInput = true;
    struct Case {
        const char* what;
        std::vector<AVCaptureDevice::Camera> cameras;
        std::size_t inputs;
        std::vector<std::size_t> indices;  // after each switch
    };
    // With two usable cameras the index starts at 0 and goes 1, 0, 1. With one it wraps back to 0
    // each time. A camera whose input fails is not counted among the inputs, so it is never
    // switched to, and with no cameras the index stays 0 over an empty session.
    const Case cases[] = {
        {"two cameras", {back, front}, 2, {1, 0, 1}},
        {"one camera", {back}, 1, {0, 0}},
        {"one that opens", {back, broken}, 1, {0, 0}},
        {"none", {}, 0, {0, 0}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        // The cameras are replaced before the scanner is made, so that its inputs come from this
        // case's list.
        AVCaptureDevice::setCameras(entry.cameras);
        auto scanner = show();
        ASSERT_EQ(scanner->captureInputs().size(), entry.inputs);
        for (const auto expected : entry.indices) {
            scanner->changeDevicePosition();
            // The switch is done on the capture queue. An empty block run there synchronously
            // returns after the work queued before it, so the index and inputs read next are
            // settled.
            scanner->captureQueue()->sync([] {});
            EXPECT_EQ(scanner->currentInputIndex(), expected);
            const auto inputs = scanner->captureSession()->inputs();
            // The session holds one input at a time, even when the scanner has two to choose from.
            ASSERT_EQ(inputs.size(), entry.inputs ? 1u : 0u);
            if (entry.inputs) {
                EXPECT_EQ(inputs[0], scanner->captureInputs()[expected]);
            }
        }
        // Three switches leave index 1 in use, hence the frame is sent to the second camera.
        if (entry.inputs == 2) {
            // The camera in use is the one whose frames count.
            ASSERT_TRUE(see(*scanner, AVMetadataObjectTypeEAN8Code, "96385074", 1));
            EXPECT_EQ(reports->scanned.back().value, "96385074");
        }
        reports->scanned.clear();
        bool dismissed = false;
        root->dismiss(false, [&] { dismissed = true; });
        ASSERT_TRUE(pumpMainQueueUntil([&] { return dismissed; }));
        // The session stops separately from the dismissal. Waiting for it keeps the next case from
        // swapping the cameras under a running session.
        ASSERT_TRUE(pumpMainQueueUntil([&] { return !scanner->captureSession()->isRunning(); }));
    }
}

TEST_F(BarcodeScannerTest, FocusIsSetWhereTheCameraAllowsAndAFailedLockKeepsItsDefaults) {
    // The first camera lacks just smooth focusing, the second refuses to be locked for
    // configuration. One scanner meets both, the second after a switch.
    AVCaptureDevice::Camera plain;
    plain.smoothAutoFocusSupported = false;
    AVCaptureDevice::Camera locked;
    locked.failsLock = true;
    AVCaptureDevice::setCameras({plain, locked});
    auto scanner = show();
    const auto first = camera(0);
    // The unsupported setting is skipped without giving up the others: near range and the centre
    // point are still applied, and the lock is released afterwards.
    EXPECT_FALSE(first->isSmoothAutoFocusEnabled());
    EXPECT_EQ(first->autoFocusRangeRestriction(), AVCaptureAutoFocusRangeRestriction::near);
    EXPECT_EQ(first->focusPointOfInterest(), (CGPoint{0.5, 0.5}));
    EXPECT_FALSE(first->isLockedForConfiguration());
    scanner->changeDevicePosition();
    scanner->captureQueue()->sync([] {});
    // Without the lock nothing is changed, so the range is still unrestricted.
    EXPECT_EQ(camera(1)->autoFocusRangeRestriction(), AVCaptureAutoFocusRangeRestriction::none);
    // Scanning goes on with the camera's defaults.
    ASSERT_TRUE(see(*scanner, AVMetadataObjectTypeAztecCode, "QX-AZ", 1));
    EXPECT_EQ(reports->scanned.back().format, VKTBarcodeFormat::aztec);
}

TEST_F(BarcodeScannerTest, CancelReportsTheUsersCancelAndTheShutterDimsWhilePressed) {
    auto scanner = show(BarcodeScannerShutterMode::manual);
    const auto cancel = scanner->toolbar()->buttonFor(*scanner->cancelItem());
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->title(), "Cancel");
    tap(*cancel);
    // Cancelling arrives through the error callback. 3072 is Cocoa's code for a cancel by the
    // user, which lets a delegate tell it from a real failure.
    ASSERT_EQ(reports->failures.size(), 1u);
    EXPECT_EQ(reports->failures[0]->domain(), "NSCocoaErrorDomain");
    EXPECT_EQ(reports->failures[0]->code(), 3072);
    EXPECT_EQ(reports->failures[0]->localizedDescription(), "The operation was cancelled.");
    EXPECT_EQ(scanner->toolbar()->barPosition(), UIBarPosition::bottom);

    auto& shutter = *scanner->shutterButton();
    EXPECT_EQ(shutter.frame().size, (CGSize{72, 72}));
    // The touch is built by hand because tap() presses and releases in one go, and the dimmed look
    // exists only in between. The point is the button's centre, 36 being half of 72.
    auto touch = std::make_shared<UITouch>();
    touch->setPhase(UITouchPhase::began);
    touch->setLocationInWindow(shutter.superview()->convertPoint(
        {shutter.frame().origin.x + 36, shutter.frame().origin.y + 36}, nullptr));
    shutter.touchesBegan({touch}, UIEvent{{touch}});
    const auto* dim = shutter.pathLayer()->animations.animation("fillColor");
    // The checks below read through this pointer, so a missing animation has to end the test.
    ASSERT_TRUE(dim);
    EXPECT_EQ(dim->toColor, UIColor::white(1, 0.7));
    EXPECT_EQ(dim->fromColor, UIColor::whiteColor());
    EXPECT_DOUBLE_EQ(dim->duration, 0.4);
    EXPECT_EQ(dim->timingFunction, CAMediaTimingFunction::easeInEaseOut);
    // The animation must hold its last value; otherwise the button would turn white again after
    // 0.4 seconds with the finger still down.
    EXPECT_TRUE(dim->staysAtEnd());
    EXPECT_EQ(shutter.pathLayer()->presentedFillColor(), UIColor::white(1, 0.7));
    touch->setPhase(UITouchPhase::ended);
    shutter.touchesEnded({touch}, UIEvent{{touch}});
    EXPECT_EQ(shutter.pathLayer()->presentedFillColor(), UIColor::whiteColor());
}

// Pure geometry, so it needs neither the fixture nor a window.
TEST(BarcodeScannerGeometry, OutlinesAndTheShuttersCircles) {
    EXPECT_FALSE(barcodeOutlinePath({}));
    const auto outline = barcodeOutlinePath({{10, 20}, {50, 18}, {52, 60}, {8, 62}});
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->shape, CGPath::Shape::polygon);
    EXPECT_EQ(outline->points.size(), 4u);
    // The rectangle encloses all four points: x runs from 8 to 52 and y from 18 to 62, 44 each
    // way.
    EXPECT_EQ(outline->rect, CGRect::make(8, 18, 44, 44));
    // A button of 80 × 100 draws in its smaller side, centred in its frame.
    const CGRect rect = CGRect::make(0, 0, 80, 100);
    // The smaller side is 80, and the ring keeps 4 points clear on each side of it: 80 - 8 = 72.
    // Centring gives x = (80 - 72) / 2 = 4 and y = (100 - 72) / 2 = 14. The frame's own offset of
    // 5 does not show, as the result is in the button's coordinates.
    EXPECT_EQ(shutterRingRect(rect, CGRect::make(5, 5, 80, 100)), CGRect::make(4, 14, 72, 72));
    const auto disc = shutterDiscPath(rect, CGRect::make(5, 5, 80, 100));
    EXPECT_EQ(disc.shape, CGPath::Shape::roundedRectangle);
    // The disc is 16 points in from each side, 80 - 32 = 48, at y = (100 - 48) / 2 = 26. A radius
    // of 24 is half its side, which makes the rounded rectangle a circle.
    EXPECT_EQ(disc.rect, CGRect::make(16, 26, 48, 48));
    EXPECT_EQ(disc.cornerRadius, 24);
    EXPECT_EQ(barcodeFormat("code39Mod43"), VKTBarcodeFormat::code39Mod43);
    // An unknown name gives no format instead of falling back to some default.
    EXPECT_EQ(barcodeFormat("QR"), std::nullopt);
    EXPECT_EQ(formatsByObjectType().size(), 13u);
    EXPECT_EQ(rawValue(VKTBarcodeFormat::interleaved2of5), "interleaved2of5");
}

TEST_F(BarcodeScannerTest, GoldenPicturesOfAnOutlinedCodeAndOfManualMode) {
    const auto pictures = std::filesystem::path("VeltraMobileSDK/Tests/DevicePlugins/Pictures");
    for (const auto mode :
         {BarcodeScannerShutterMode::automatic, BarcodeScannerShutterMode::manual}) {
        const bool manual = mode == BarcodeScannerShutterMode::manual;
        const std::string name = manual ? "barcode-scanner-manual" : "barcode-scanner-outline";
        SCOPED_TRACE(name);
        auto scanner = show(mode);
        TestPictures::PictureOnFailure guard(*window, name);
        ASSERT_TRUE(see(*scanner, AVMetadataObjectTypeQRCode, "https://qx.example/scan"));
        window->layoutIfNeeded();
        EXPECT_TRUE(TestPictures::matchesGolden(TestPictures::picture(*window),
                                                pictures / (name + ".png"), {16, 0.003}));
        // The root can present one controller at a time, so this scanner has to be gone before the
        // next mode is shown.
        bool dismissed = false;
        root->dismiss(false, [&] { dismissed = true; });
        ASSERT_TRUE(pumpMainQueueUntil([&] { return dismissed; }));
    }
}

}  // namespace
