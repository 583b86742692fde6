/*
 * Drives the PIN screen the way a user would and checks what it shows, stores and reports. The
 * fixture builds a screen for a lock mode, makes it appear and types digits into it, while a
 * recording delegate counts finishes and log-offs. Biometric and passcode answers come from the
 * shared fake device, and waits run on the test clock, so a delay passes by advancing the clock
 * and then draining the main queue. The last test leaves the screen aside and checks the touch
 * states of a pad key and of the login button.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/LocalAuthentication/LAContext.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Login/LoginTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LoginViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/PINStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/PINViewController.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

using namespace std::chrono_literals;

// Counts the outcomes a screen reports and keeps a snapshot of the PIN store at the moment of the
// log-off request. The snapshot has to be taken inside the callback: read later, it could not tell
// a PIN cleared before the request from one cleared after it.
class RecordingOwner final : public PINViewControllerDelegate {
  public:
    void pinViewControllerDidFinish(PINViewController&) override { ++finished; }
    void pinViewControllerDidRequestLogout(PINViewController&, const ErrorPtr& reason) override {
        ++logouts;
        // Compared with notSet instead of asking isPINSet(), which is false for an unreadable
        // keychain too; here such a keychain counts as a PIN still stored.
        pinStillStoredAtLogout = PINStore::state() != PINStore::State::notSet;
        logoutReason = reason;
    }
    int finished = 0;
    int logouts = 0;
    bool pinStillStoredAtLogout = false;
    // Null when the user pressed the log-off key, set when too many wrong entries forced the
    // log-off.
    ErrorPtr logoutReason;
};

class PINScreenTest : public VeltraTest {
  protected:
    // The fake device is one object for the whole process. It is reset before and after each test,
    // so that a biometry type, a passcode or a scripted answer set by one test does not decide the
    // next.
    PINScreenTest() { LADevice::shared().reset(); }
    ~PINScreenTest() override { LADevice::shared().reset(); }

    // Builds a screen and takes it through loading and appearing, then runs what that queued on
    // the main queue. A test that depends on a stored PIN, a biometry type or a scripted answer
    // sets it up before calling this, because the screen picks its mode and may ask for biometrics
    // on its own.
    std::shared_ptr<PINViewController> show(VKAPINMode mode, std::int64_t length = 4) {
        VKAAuthenticationConfiguration configuration;
        configuration.pinMode = mode;
        configuration.pinLength = length;
        auto screen = PINViewController::make(configuration);
        // The delegate has to be in place before the view appears: a system-mode screen on a
        // device without a passcode has already reported its finish when this method returns.
        screen->setDelegate(owner);
        screen->loadViewIfNeeded();
        screen->beginAppearanceTransition(true, false);
        screen->endAppearanceTransition();
        drainMainQueue();
        return screen;
    }

    void type(const std::shared_ptr<PINViewController>& screen, std::string_view pin) {
        typePIN(*screen, pin, clock());
    }

    // One owner serves every screen a test shows, so its counts add up across them: the
    // system-mode test expects 2 after its second screen.
    std::shared_ptr<RecordingOwner> owner = std::make_shared<RecordingOwner>();
};

}  // namespace

TEST_F(PINScreenTest, DefiningTwiceTheSamePINStoresItsHash) {
    const auto screen = show(VKAPINMode::app);
    EXPECT_EQ(screen->mode(), PINLockMode::setupDefine);
    EXPECT_EQ(screen->pinView()->promptTitle(), "Create a 4 digit PIN");

    // The first complete entry is only remembered for comparison; the prompt then asks for it
    // again and the store stays empty until the two agree.
    type(screen, "4826");
    EXPECT_EQ(screen->pinView()->promptTitle(), "Confirm your PIN");
    type(screen, "4821");  // mismatch: start over, nothing stored
    EXPECT_EQ(screen->mode(), PINLockMode::setupDefine);
    EXPECT_EQ(PINStore::state(), PINStore::State::notSet);

    // After the mismatch the PIN has to be entered twice again. The 4826 typed before it no longer
    // counts, otherwise the first of these two entries would already finish.
    type(screen, "4826");
    type(screen, "4826");
    EXPECT_EQ(owner->finished, 1);
    EXPECT_TRUE(PINStore::isPINValid("4826"));
    // The raw keychain item is searched for the digits, since a PIN kept as plain text would pass
    // the validity check just as well.
    EXPECT_EQ(storedPINItemText().find("4826"), std::string::npos);
}

TEST_F(PINScreenTest, AFailedStoreNeverFinishes) {
    const auto screen = show(VKAPINMode::app);
    type(screen, "4826");
    {
        // Only the confirming entry meets the broken keychain. The two entries match, so the
        // failed write is the one reason left for not finishing, and the screen goes back to
        // defining a PIN.
        BrokenKeychain broken;
        type(screen, "4826");
    }
    EXPECT_EQ(owner->finished, 0);
    EXPECT_EQ(screen->mode(), PINLockMode::setupDefine);
}

TEST_F(PINScreenTest, AnUnreadableKeychainNeverUnlocks) {
    // Stored while the keychain still works; breaking it afterwards gives a PIN that exists but
    // cannot be read.
    ASSERT_TRUE(PINStore::setPIN("4826"));
    BrokenKeychain broken;
    const auto screen = show(VKAPINMode::app);
    EXPECT_EQ(screen->mode(), PINLockMode::authenticateWithPin);  // not a new definition
    // The right PIN is refused like the wrong one, because without the stored hash there is
    // nothing to compare it with.
    type(screen, "4826");
    type(screen, "1111");
    EXPECT_EQ(owner->finished, 0);
}

TEST_F(PINScreenTest, WrongPINsBackOffAndFinallyLogOff) {
    ASSERT_TRUE(PINStore::setPIN("4826"));
    const auto screen = show(VKAPINMode::app);
    // Uses up the entries that cost no waiting time. The last of them starts the first back-off,
    // whose 30 seconds are what PINAttemptPolicy::delayAfter(3) returns.
    for (int i = 0; i < PINAttemptPolicy::freeAttempts; ++i)
        type(screen, "0000");
    const auto& offsets = screen->pinView()->inputCirclesView()->shakeOffsets();
    // The checked values fit a shake that changes side at each step and loses a sixth of 40 each
    // time: -40, then 33.33, and 0 as the seventh, so the circles end where they began.
    ASSERT_EQ(offsets.size(), 7u);
    EXPECT_EQ(offsets.front(), -40);
    EXPECT_NEAR(offsets[1], 33.33, 0.01);
    EXPECT_EQ(offsets.back(), 0);
    EXPECT_FALSE(screen->pinView()->acceptsInput());
    EXPECT_EQ(screen->pinView()->promptTitle(), "Too many attempts. Try again in 30 seconds.");

    // The right PIN is used on purpose: a wrong one would leave finished at 0 even if the pad did
    // accept input.
    type(screen, "4826");  // ignored while backing off
    EXPECT_EQ(owner->finished, 0);
    // Advancing the clock makes the end of the wait due, and draining the main queue lets the
    // screen act on it. Both are needed before the pad takes digits again.
    clock().advance(30s);
    drainMainQueue();
    EXPECT_TRUE(screen->pinView()->acceptsInput());
    EXPECT_EQ(screen->pinView()->promptTitle(), "Enter PIN");

    // Carries on from the stored count up to the maximum. With 3 failures so far, the first pass
    // types the fourth wrong PIN and then waits delayAfter(4), 60 s. Without that wait the next
    // entry would be ignored, the stored count would fall behind the loop's own, and the log-off
    // would not be reached.
    for (auto failures = PINStore::failedAttempts();
         failures < PINAttemptPolicy::maximumFailedAttempts; ++failures) {
        type(screen, "0000");
        clock().advance(PINAttemptPolicy::delayAfter(failures + 1));
        drainMainQueue();
    }
    EXPECT_EQ(owner->logouts, 1);
    // The owner ends the session without asking, and only then clears the PIN.
    EXPECT_TRUE(owner->pinStillStoredAtLogout);
    // An assertion, not an expectation, because the next line dereferences the reason.
    ASSERT_TRUE(owner->logoutReason);
    EXPECT_EQ(owner->logoutReason->localizedDescription(), "Too many wrong PIN entries.");
    EXPECT_EQ(owner->finished, 0);
}

TEST_F(PINScreenTest, TheRightPINResetsTheCountAndUnlocks) {
    ASSERT_TRUE(PINStore::setPIN("4826"));
    const auto screen = show(VKAPINMode::app);
    // One wrong entry brings the count to 1, so the 0 at the end shows a reset and not a count
    // that never moved.
    type(screen, "0000");
    type(screen, "4826");
    EXPECT_EQ(owner->finished, 1);
    EXPECT_EQ(PINStore::failedAttempts(), 0);
}

TEST_F(PINScreenTest, BiometricUnlockFollowsTheScriptedAnswer) {
    ASSERT_TRUE(PINStore::setPIN("4826"));
    LADevice::shared().setBiometryType(LABiometryType::faceID);
    // The answer is scripted before the screen appears, because this mode opens the biometric
    // prompt by itself.
    LADevice::shared().scriptAnswer(false);
    const auto screen = show(VKAPINMode::appWithBiometrics);
    EXPECT_EQ(screen->pinView()->numPadView()->bottomRightButton()->style(),
              PINNumPadFunctionButtonStyle::biometricFaceID);

    // The automatic prompt waits for a short delay on the test clock, and its answer arrives
    // through the main queue. Hence the clock is advanced first and the queue pumped until the
    // evaluation has been counted.
    clock().advance(250ms);  // the automatic prompt, cancelled
    ASSERT_TRUE(pumpMainQueueUntil([] { return LADevice::shared().evaluationCount() == 1; }));
    // A refused prompt has to give the pad back, so that the user can still type the PIN.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return screen->pinView()->acceptsInput(); }));
    EXPECT_EQ(owner->finished, 0);

    LADevice::shared().scriptAnswer(true);
    // With no digit typed, the bottom right key offers biometrics, so pressing it asks a second
    // time and meets the new answer.
    screen->pinView()->numPadView()->bottomRightButton()->sendActions(
        UIControlEvent::touchUpInside);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return owner->finished == 1; }));
}

TEST_F(PINScreenTest, PINModeWithoutBiometricsOffersNone) {
    ASSERT_TRUE(PINStore::setPIN("4826"));
    // Face ID is available here, so the lock mode alone keeps the screen from offering it.
    LADevice::shared().setBiometryType(LABiometryType::faceID);
    const auto screen = show(VKAPINMode::app);
    // Four times the 250 ms after which the biometric mode has prompted, so a prompt merely on its
    // way would show up in the count.
    clock().advance(1s);
    drainMainQueue();
    EXPECT_EQ(LADevice::shared().evaluationCount(), 0);
    EXPECT_EQ(screen->pinView()->numPadView()->bottomRightButton()->style(),
              PINNumPadFunctionButtonStyle::empty);
}

TEST_F(PINScreenTest, SystemModeWithoutPasscodeOpensAndWithOneAsksTheOwner) {
    // With neither passcode nor biometry set on the device there is nothing to ask for, and the
    // screen finishes while it is being shown.
    show(VKAPINMode::system);
    EXPECT_EQ(owner->finished, 1);

    LADevice::shared().setPasscodeSet(true);
    const auto screen = show(VKAPINMode::system);
    clock().advance(250ms);
    // No answer is scripted, so the evaluation stays pending until the test answers it. This
    // catches the screen while the system prompt is open.
    ASSERT_TRUE(pumpMainQueueUntil([] { return LADevice::shared().pendingCount() == 1; }));
    // A refusal does not close the screen: it moves to the passcode lock, where the unlock button
    // lets the user ask again.
    LADevice::shared().answerPending(false);
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return screen->pinView()->state() == PINViewState::passcodeLock; }));
    const auto& unlock = *screen->pinView()->biometricUnlockButton();
    EXPECT_EQ(unlock.imageName(), "TouchID_small");
    EXPECT_EQ(unlock.tintColor(), UIColor::whiteColor());
    EXPECT_FALSE(unlock.borderColor());  // the web portal's skin styles it

    LADevice::shared().scriptAnswer(true);
    screen->pinView()->biometricUnlockButton()->sendActions(UIControlEvent::touchUpInside);
    // The first of the two finishes belongs to the screen shown at the top of this test.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return owner->finished == 2; }));
}

TEST_F(PINScreenTest, NativeUIOutlinesTheUnlockButtonAgainstTheBackground) {
    VKTVeltra::shared()->setOrvaneUIMode(true);
    // No passcode is set, yet this screen does not open at once as in the test above: a biometry
    // type is enough for system mode to ask. The refusal then leads to the lock state that shows
    // the button.
    LADevice::shared().setBiometryType(LABiometryType::faceID);
    LADevice::shared().scriptAnswer(false);
    const auto screen = show(VKAPINMode::system);
    clock().advance(250ms);
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return screen->pinView()->state() == PINViewState::passcodeLock; }));
    const auto& unlock = *screen->pinView()->biometricUnlockButton();
    EXPECT_EQ(unlock.imageName(), "FaceID_small");
    // No skin: the dark default background takes a white outline.
    EXPECT_EQ(unlock.borderColor(), UIColor::whiteColor());
    EXPECT_EQ(unlock.borderWidth(), 2);
    EXPECT_EQ(unlock.cornerRadius(), 4);
    VKTVeltra::shared()->setOrvaneUIMode(false);
}

// The log-off the key asks for may still be cancelled: the PIN stays until the session ended.
TEST_F(PINScreenTest, LogOffKeyAsksTheOwnerAndKeepsThePIN) {
    ASSERT_TRUE(PINStore::setPIN("4826"));
    // PINStore::clear() removes this flag along with the PIN. Finding the system lock still
    // enabled at the end therefore shows that pressing the key did not clear the store.
    UserDefaults::standard()->setBool(true, VKASystemLockEnabledKey);
    const auto screen = show(VKAPINMode::app);
    screen->pinView()->numPadView()->bottomLeftButton()->sendActions(UIControlEvent::touchUpInside);
    EXPECT_EQ(owner->logouts, 1);
    EXPECT_TRUE(owner->pinStillStoredAtLogout);
    EXPECT_FALSE(owner->logoutReason);
    EXPECT_TRUE(isLockEnabled(VKAPINMode::system));
}

// Every image a key of the pad names is in the client's bundle and drawn in the key, with a
// label for those who do not see it: the log-off key from the start, the clear key once a digit
// is typed.
TEST_F(PINScreenTest, EveryFunctionKeyShowsTheImageItNames) {
    const struct {
        PINNumPadFunctionButtonStyle style;
        const char* image;
        const char* label;
    } styles[] = {
        {PINNumPadFunctionButtonStyle::logOff, "Logout_large", "Log off"},
        {PINNumPadFunctionButtonStyle::clear, "Backspace_large", "Delete"},
        {PINNumPadFunctionButtonStyle::biometricFaceID, "FaceID_small", "Face ID"},
        {PINNumPadFunctionButtonStyle::biometricTouchID, "TouchID_small", "Touch ID"},
    };
    // Comes before any key is made, since the keys take their images from the client's bundle.
    registerClientBundle();
    for (const auto& [style, image, label] : styles) {
        SCOPED_TRACE(image);
        EXPECT_EQ(PINNumPadFunctionButton::imageName(style), image);
        auto key = std::make_shared<PINNumPadFunctionButton>();
        key->setStyle(style);
        const auto shown = key->iconView()->image();
        // Stops the test here when the image is missing, because the following lines dereference
        // it.
        ASSERT_TRUE(shown) << "the bundle has no " << image;
        EXPECT_EQ(shown->name(), image);
        EXPECT_GT(shown->size().width, 0);
        EXPECT_EQ(key->accessibilityLabel(), label);
    }

    const auto screen = show(VKAPINMode::app);
    const auto& pad = *screen->pinView()->numPadView();
    // True when the key has an image whose frame has a width and lies between the key's left and
    // right edges. In a key 80 wide, an icon at 30 with width 20 ends at 50 and passes; at 70 it
    // would end at 90 and fail. The vertical position is not looked at.
    const auto drawn = [](PINNumPadFunctionButton& key) {
        const auto& icon = key.iconView();
        const CGRect frame = icon->frame(), bounds = key.bounds();
        return icon->image() && frame.size.width > 0 && frame.origin.x >= bounds.origin.x &&
               frame.origin.x + frame.size.width <= bounds.origin.x + bounds.size.width;
    };
    // Icon frames are set by layout, so it is forced before they are measured.
    pad.bottomLeftButton()->layoutIfNeeded();
    EXPECT_TRUE(drawn(*pad.bottomLeftButton()));
    // One digit is enough to turn the bottom right key into the clear key. Its icon changes with
    // it, which is why the key is laid out anew before the check.
    type(screen, "4");
    pad.bottomRightButton()->layoutIfNeeded();
    EXPECT_EQ(pad.bottomRightButton()->style(), PINNumPadFunctionButtonStyle::clear);
    EXPECT_TRUE(drawn(*pad.bottomRightButton()));
}

TEST_F(PINScreenTest, NumberPadFollowsTheTypedDigits) {
    const auto screen = show(VKAPINMode::app);
    const auto& pad = *screen->pinView()->numPadView();
    type(screen, "48");
    // Each typed digit appears as one filled circle, so the text tells how many digits there are
    // but not which.
    EXPECT_EQ(screen->pinView()->inputCirclesView()->text(), "\u25CF\u25CF");
    // Clearing takes the last digit off: 48 becomes 4 and the pad keeps editing; the second press
    // empties the input, and the pad goes idle. The key then turns empty, as this mode has no
    // biometrics to offer in its place.
    pad.bottomRightButton()->sendActions(UIControlEvent::touchUpInside);
    EXPECT_EQ(screen->pinView()->input(), "4");
    EXPECT_EQ(pad.mode(), PINNumPadMode::editing);
    pad.bottomRightButton()->sendActions(UIControlEvent::touchUpInside);
    EXPECT_EQ(pad.mode(), PINNumPadMode::idle);
    EXPECT_EQ(pad.bottomRightButton()->style(), PINNumPadFunctionButtonStyle::empty);
}

// No PIN of no digits could ever be made: a length of zero or less is the usual four.
TEST_F(PINScreenTest, APINWithoutALengthHasTheUsualFourDigits) {
    for (const std::int64_t length : {0, -3}) {
        SCOPED_TRACE(length);
        const auto screen = show(VKAPINMode::app, length);
        EXPECT_EQ(screen->prompt(), std::optional<std::string>("Create a 4 digit PIN"));
        // Four digits complete the entry and move the screen on to confirming it. Nothing is
        // stored by that, so the second length starts from a new definition as well.
        type(screen, "1234");
        EXPECT_EQ(screen->mode(), PINLockMode::setupVerify);
    }
}

TEST(PINScreenDeathTest, PINModeNoneAndPINChecksInPasscodeModeAreProgrammingErrors) {
    // A default configuration has its PIN mode off, and the screen refuses to be made for it.
    // EXPECT_DEATH runs the statement in a child process, so the test itself goes on.
    EXPECT_DEATH(PINViewController::make(VKAAuthenticationConfiguration{}),
                 "Cannot create PIN view controller when PIN is disabled.");
    VKAAuthenticationConfiguration system;
    system.pinMode = VKAPINMode::system;
    // Made outside the death check, because making a system-mode screen is allowed; only the PIN
    // check on it has to end the process.
    const auto screen = PINViewController::make(system);
    screen->loadViewIfNeeded();
    EXPECT_DEATH(screen->isPINValid(*screen->pinView(), "1234"),
                 "This should never be called when in authenticateWithPasscode mode");
}

// What the keys and the login button hold while a finger is down; drawing them is the UIKit
// stand-in's.
TEST(PINAndLoginControls, TouchesChangeTheKeysBackgroundAndTheButtonsAlpha) {
    // The recorded animations are shared by all views, so earlier ones have to go before the count
    // below means anything.
    UIView::clearRecordedAnimations();
    const auto key = std::make_shared<PINNumPadNumericButton>(7);
    key->setTintColor(UIColor::rgba(1, 0, 0));
    key->setHighlighted(true);
    EXPECT_EQ(key->backgroundColor(), UIColor::rgba(1, 0, 0));
    key->setHighlighted(false);
    EXPECT_EQ(key->backgroundColor(), UIColor::clearColor());
    const auto animations = UIView::recordedAnimations();
    // Two changes but one animation: the tint appears at once when the finger goes down, and only
    // its removal fades.
    ASSERT_EQ(animations.size(), 1u);
    EXPECT_EQ(animations[0].duration, PINNumPadButton::touchFadeDuration);
    EXPECT_EQ(animations[0].options.rawValue, (1u << 1) | (1u << 2));

    LoginButton login;
    // One button goes through the steps in order, and the setter that last changed something
    // decides the alpha. The first and last steps set the same values: in the first the highlight
    // is new and gives 0.8, in the last the highlight was already on and enabling the button gives
    // 1.0. Reordering the steps or the two setter calls changes the expected numbers.
    const struct {
        bool highlighted;
        bool enabled;
        double alpha;
    } steps[] = {{true, true, 0.8},
                 {false, true, 1.0},
                 {false, false, 0.5},
                 {true, false, 0.8},
                 {true, true, 1.0}};
    for (const auto& step : steps) {
        login.setHighlighted(step.highlighted);
        login.setEnabled(step.enabled);
        EXPECT_EQ(login.alpha(), step.alpha) << step.highlighted << step.enabled;
    }
}
