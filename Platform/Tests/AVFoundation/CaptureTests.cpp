// The camera stand-in: codes printed and read back as the platform reports them, and a session
// whose camera's frames reach its metadata output and its preview.

#include <gtest/gtest.h>

#include "Platform/AVFoundation/AVCaptureDevice.h"
#include "Platform/AVFoundation/AVCaptureSession.h"
#include "Platform/AVFoundation/AVCaptureVideoPreviewLayer.h"
#include "Platform/AVFoundation/MachineReadableCodes.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Error.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIView.h"
#include "TestSupport/PumpMainQueue.h"

namespace {

// Gives a batch's one object as a machine-readable code, or null when the batch is empty, has
// several objects, or holds an object of another kind. The pointer is borrowed from the shared
// pointer in the vector, so it is valid only while that batch is kept.
const AVMetadataMachineReadableCodeObject* onlyCode(
    const std::vector<std::shared_ptr<const AVMetadataObject>>& objects) {
    return objects.size() == 1
               ? dynamic_cast<const AVMetadataMachineReadableCodeObject*>(objects[0].get())
               : nullptr;
}

TEST(MachineReadableCodesTest, PrintedCodesReadBackAsThePlatformReportsThem) {
    // The printed and the read type are separate because a code may come back as another type: the
    // ITF-14 row with a wrong check digit is read as Interleaved 2 of 5.
    struct Case {
        const AVMetadataObjectType& printed;
        std::string text;
        const AVMetadataObjectType& read;
        std::string value;
    };
    const Case cases[] = {
        {AVMetadataObjectTypeAztecCode, "QX-AZTEC-1", AVMetadataObjectTypeAztecCode, "QX-AZTEC-1"},
        {AVMetadataObjectTypeCode128Code, "qx-128", AVMetadataObjectTypeCode128Code, "qx-128"},
        {AVMetadataObjectTypeCode39Code, "QX-39A", AVMetadataObjectTypeCode39Code, "QX-39A"},
        // The check character is printed, recognised and left out of the text.
        {AVMetadataObjectTypeCode39Mod43Code, "QX-43", AVMetadataObjectTypeCode39Mod43Code,
         "QX-43"},
        {AVMetadataObjectTypeCode93Code, "QX-93", AVMetadataObjectTypeCode93Code, "QX-93"},
        {AVMetadataObjectTypeDataMatrixCode, "qx matrix", AVMetadataObjectTypeDataMatrixCode,
         "qx matrix"},
        {AVMetadataObjectTypeEAN13Code, "4006381333931", AVMetadataObjectTypeEAN13Code,
         "4006381333931"},
        // A leading 0 prints as UPC-A, which the platform reports as EAN-13.
        {AVMetadataObjectTypeEAN13Code, "0036000291452", AVMetadataObjectTypeEAN13Code,
         "0036000291452"},
        {AVMetadataObjectTypeEAN8Code, "96385074", AVMetadataObjectTypeEAN8Code, "96385074"},
        {AVMetadataObjectTypeInterleaved2of5Code, "12345670",
         AVMetadataObjectTypeInterleaved2of5Code, "12345670"},
        {AVMetadataObjectTypeITF14Code, "10012345678902", AVMetadataObjectTypeITF14Code,
         "10012345678902"},
        // Fourteen digits without a valid check digit are plain Interleaved 2 of 5.
        {AVMetadataObjectTypeITF14Code, "10012345678901", AVMetadataObjectTypeInterleaved2of5Code,
         "10012345678901"},
        {AVMetadataObjectTypePDF417Code, "QX PDF 417", AVMetadataObjectTypePDF417Code,
         "QX PDF 417"},
        {AVMetadataObjectTypeQRCode, "https://qx.example/app", AVMetadataObjectTypeQRCode,
         "https://qx.example/app"},
        {AVMetadataObjectTypeUPCECode, "01234565", AVMetadataObjectTypeUPCECode, "01234565"},
        {AVMetadataObjectTypeCodabarCode, "A40156B", AVMetadataObjectTypeCodabarCode, "A40156B"},
    };
    for (const auto& entry : cases) {
        // The rows share the checks below, so the trace is what names the failing row by its type
        // and text.
        SCOPED_TRACE(entry.printed + " " + entry.text);
        const auto picture = MachineReadableCodes::picture(entry.printed, entry.text);
        // A fatal check, because the picture is dereferenced next; a failure here also ends the
        // test before the remaining rows.
        ASSERT_TRUE(picture);
        const auto objects = MachineReadableCodes::read(*picture);
        const auto* code = onlyCode(objects);
        // The count in the message tells whether the reader found nothing, several objects, or one
        // of another kind.
        ASSERT_TRUE(code) << objects.size();
        EXPECT_EQ(code->type(), entry.read);
        EXPECT_EQ(code->stringValue(), entry.value);
        ASSERT_EQ(code->corners().size(), 4u);
        // The code is printed in the middle of the picture.
        const CGRect bounds = code->bounds();
        // Bounds are fractions of the picture, not pixels: the code must start after a tenth of
        // the width and end before nine tenths of it.
        EXPECT_GT(bounds.origin.x, 0.1);
        EXPECT_LT(bounds.origin.x + bounds.size.width, 0.9);
        EXPECT_GT(bounds.size.height, 0);
    }
    // What cannot be printed gives a false result instead of an exception. The last of these three
    // fails on its letters, as Code 39's own alphabet has no lowercase.
    EXPECT_FALSE(MachineReadableCodes::picture(AVMetadataObjectTypeGS1DataBarCode, "0101234"));
    EXPECT_FALSE(MachineReadableCodes::picture(AVMetadataObjectTypeEAN8Code, "not digits"));
    EXPECT_FALSE(MachineReadableCodes::picture(AVMetadataObjectTypeCode39Mod43Code, "lower"));
    // A blank picture reads as an empty batch, which is not an error.
    EXPECT_TRUE(MachineReadableCodes::read(*UIImage::make({64, 48})).empty());
}

// The fixture is itself the output's delegate and collects what arrives. Delivery goes through the
// main queue, so a test sees new batches only after pumping or draining it.
class CaptureSessionTest : public ::testing::Test, public AVCaptureMetadataOutputObjectsDelegate {
  protected:
    // The camera list is shared by the whole process; without the reset, the cameras of one test
    // would still be there for the next.
    ~CaptureSessionTest() override { AVCaptureDevice::resetCameras(); }

    void metadataOutput(AVCaptureMetadataOutput&,
                        const std::vector<std::shared_ptr<const AVMetadataObject>>& objects,
                        AVCaptureConnection& connection) override {
        EXPECT_TRUE(Thread::isMainThread());
        EXPECT_TRUE(connection.input());
        batches.push_back(objects);
    }
    // The test framework owns the fixture, so the deleter does nothing. Every call starts its own
    // reference count: a weak reference taken from the result expires with the caller's last copy,
    // even though the fixture lives on. Keep the result in a local for as long as callbacks are
    // wanted.
    std::shared_ptr<CaptureSessionTest> self() {
        return std::shared_ptr<CaptureSessionTest>(this, [](auto*) {});
    }

    // One entry for each callback, empty batches included. It is touched on the main thread alone,
    // so it needs no lock.
    std::vector<std::vector<std::shared_ptr<const AVMetadataObject>>> batches;
};

TEST_F(CaptureSessionTest, ARunningSessionsCameraReportsRequestedCodesAndShowsItsFrames) {
    AVCaptureDevice::setCameras({{}, {"Front Camera", AVCaptureDevicePosition::front}});
    const AVCaptureDeviceDiscoverySession discovery({AVCaptureDeviceTypeBuiltInWideAngleCamera},
                                                    AVMediaTypeVideo,
                                                    AVCaptureDevicePosition::unspecified);
    ASSERT_EQ(discovery.devices().size(), 2u);
    const auto back = discovery.devices()[0];
    auto session = AVCaptureSession::make();
    auto output = AVCaptureMetadataOutput::make();
    auto delegate = self();
    session->beginConfiguration();
    session->addInput(AVCaptureDeviceInput::make(back));
    // A session takes one camera: with the back camera added, the front one is refused.
    EXPECT_FALSE(session->canAddInput(AVCaptureDeviceInput::make(discovery.devices()[1])));
    session->addOutput(output);
    // The types are set after the input and output have joined the session, because an output
    // without a camera offers no types and asking for an unoffered one ends the process.
    output->setMetadataObjectTypes({AVMetadataObjectTypeQRCode});
    output->setMetadataObjectsDelegate(delegate, DispatchQueue::main());
    session->commitConfiguration();
    auto view = UIView::make();
    view->setFrame(CGRect::make(0, 0, 320, 480));
    auto preview = AVCaptureVideoPreviewLayer::make(view);
    preview->setSession(session);
    preview->setVideoGravity(AVLayerVideoGravity::resizeAspectFill);

    const auto qr = MachineReadableCodes::picture(AVMetadataObjectTypeQRCode, "qx-1");
    back->captureFrame(qr);  // not running yet
    session->startRunning();
    // Not asked for: an EAN-13 is not reported; the QR code is.
    back->captureFrame(
        MachineReadableCodes::picture(AVMetadataObjectTypeEAN13Code, "4006381333931"));
    back->captureFrame(qr);
    // Of the three frames sent, only the last gives a batch: the first came before the session
    // ran, and the second holds no requested type.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return batches.size() == 1; }));
    // This hands objects over without a picture. Even an empty batch reaches the delegate, whereas
    // the frame without a requested code caused no callback at all.
    back->captureMetadata({});
    ASSERT_TRUE(pumpMainQueueUntil([&] { return batches.size() == 2; }));
    ASSERT_TRUE(onlyCode(batches[0]));
    EXPECT_EQ(onlyCode(batches[0])->stringValue(), "qx-1");
    EXPECT_TRUE(batches[1].empty()) << "a batch given as it is arrives as it is";
    // The preview shows the latest frame, the QR picture, and the metadata batch after it has not
    // replaced that.
    EXPECT_EQ(view->layer().contents, qr);
    EXPECT_EQ(view->layer().contentsGravity, CALayerContentsGravity::resizeAspectFill);

    // The 720 × 1280 frame fills the 320 × 480 view: 569 high, 44 of it cut at the top and bottom.
    const auto placed = preview->transformedMetadataObject(batches[0][0]);
    const auto* code = dynamic_cast<const AVMetadataMachineReadableCodeObject*>(placed.get());
    ASSERT_TRUE(code);
    const auto* original = onlyCode(batches[0]);
    // Filling takes the larger scale, 320 / 720 = 0.444 rather than 480 / 1280 = 0.375, so the
    // width fits exactly and x needs no offset. The height becomes 568.89, of which (568.89 - 480)
    // / 2 = 44.44 is cut above. A corner at y 0.5 lands at 284.44 - 44.44 = 240, the middle of the
    // view.
    EXPECT_NEAR(code->corners()[0].x, original->corners()[0].x * 320, 1e-9);
    EXPECT_NEAR(code->corners()[0].y, original->corners()[0].y * 568.888888 - 44.444444, 1e-4);

    session->stopRunning();
    back->captureFrame(qr);
    // Draining gives a wrongly sent batch the chance to arrive before the count is checked.
    EXPECT_TRUE(drainMainQueue());
    EXPECT_EQ(batches.size(), 2u);
}

TEST_F(CaptureSessionTest, CamerasFailAsTheyAreToldAndFocusNeedsTheLock) {
    // With both flags set, this camera refuses to become an input and refuses the configuration
    // lock.
    AVCaptureDevice::setCameras({{"Back", AVCaptureDevicePosition::back, true, true}});
    const auto camera = AVCaptureDevice::cameras().front();
    EXPECT_THROW(AVCaptureDeviceInput::make(camera), Error);
    EXPECT_THROW(camera->lockForConfiguration(), Error);
    // Refusals at run time throw an Error, but setting the focus without holding the lock ends the
    // process. The death check runs the call in a child process, so this test goes on.
    EXPECT_DEATH(camera->setFocusPointOfInterest({0, 0}), "without the configuration lock");

    AVCaptureDevice::setCameras({});
    EXPECT_TRUE(AVCaptureDevice::cameras().empty());
    auto session = AVCaptureSession::make();
    auto output = AVCaptureMetadataOutput::make();
    session->addOutput(output);
    // The offered types depend on the session's camera, so an output in a session without one
    // offers none.
    EXPECT_TRUE(output->availableMetadataObjectTypes().empty());
    EXPECT_DEATH(output->setMetadataObjectTypes({AVMetadataObjectTypeQRCode}), "Unsupported type");
}

}  // namespace
