/*
 * Drives the login screen from its button to its end against a local OAuth server, with the
 * offline store and the delegate replaced by recording doubles, and checks state, labels, button
 * and progress bar on the way. The fixture owns the window and the doubles, and `show` takes a
 * screen through loading and appearing; the tests then run the main queue until the expected state
 * arrives. The cloud mode tests go through the alert, the QR scanner or the typed entry that yield
 * a URL, and the last ones call the URL rules and the input model directly. Several tests change
 * process-wide objects such as the shared VKTVeltra, the skin, the browser or the configuration,
 * so they put them back for whichever test runs next.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Platform/AVFoundation/AVCaptureDevice.h"
#include "Platform/AVFoundation/MachineReadableCodes.h"
#include "Platform/AuthenticationServices/ASWebAuthenticationSession.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIGraphicsImageRenderer.h"
#include "Platform/UIKit/UIWindow.h"
#include "VeltraMobileClient/Tests/UI/AppearanceTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LoginViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/URLInputViewModel.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineSyncError.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTBarcodeScannerController.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"
#include "VeltraMobileSDK/Tests/Authentication/AuthenticationTestSupport.h"

namespace {

using namespace std::chrono_literals;
using State = LoginViewController::State;

// Counts the calls instead of setting a flag, so a test that waits for exactly 1 also notices a
// second report.
class RecordingLoginOwner final : public LoginViewControllerDelegate {
  public:
    void loginViewControllerDidFinish(LoginViewController&) override { ++finished; }
    int finished = 0;
};

// An offline store whose first synchronisation reports what the test scripts.
class ScriptedOfflineSession final : public LoginOfflineSyncSession {
  public:
    // Plays the script in order: each fraction goes to `progress`, then `completion` gets
    // `startError`. Everything happens before `start` returns, so the screen receives its answer
    // inside its own call.
    void start(std::function<void(double)> progress, Completion completion) override {
        // Capturing by reference is sound because `report` runs to its end before `start` returns,
        // on either path.
        auto report = [&] {
            for (const double fraction : fractions)
                progress(fraction);
            completion(startError);
        };
        // Joining at once keeps the captured references alive and the order fixed, while the
        // callbacks still arrive on a foreign thread. A callback that blocked until the calling
        // thread did some work would hang here.
        if (answersOffMain)
            std::thread(report).join();
        else
            report();
    }
    void stop(UniqueFunction<void()> completion) override {
        // Counted before the completion runs, so code that the completion triggers already sees
        // the new value.
        ++stops;
        completion();
    }
    // Passed on in this order; left empty, the run reports no progress at all.
    std::vector<double> fractions;
    // Null, the default, stands for a synchronisation that succeeded.
    ErrorPtr startError;
    // As the consent dialog's answer does.
    bool answersOffMain = false;
    int stops = 0;
};

class LoginScreenIntegrationTest : public AuthenticationIntegrationTest {
  protected:
    // The first-login flag is static and would otherwise carry over from the test before. Setting
    // it here gives every test the situation just after startup, in which the button says "Get
    // started".
    LoginScreenIntegrationTest() {
        window->makeKeyAndVisible();
        LoginViewController::setFirstLoginAfterStartup(true);
    }
    // Takes back what the cloud mode tests set on the shared object. It sits in the destructor
    // because that also runs when a failed ASSERT leaves the test body early; the mode check
    // spares the tests that never entered cloud mode.
    ~LoginScreenIntegrationTest() override {
        if (VKTVeltra::shared()->skyrampMode()) {
            VKTVeltra::shared()->setRuntimeURL(std::nullopt);
            VKTVeltra::shared()->setServiceURL(std::nullopt);
            VKTVeltra::shared()->setSkyrampMode(false);
        }
    }

    // The cloud mode names no channel; its configured server is https, so typed and scanned
    // URLs must be too.
    static void enterCloudMode() {
        VKTVeltra::shared()->setChannelId(std::nullopt);
        VKTVeltra::shared()->setServerURL(URL::make("https://qx.example/kxweb"));
        VKTVeltra::shared()->setSkyrampMode(true);
    }

    // The OAuth client of the local server.
    static LoginConfiguration configuration() {
        LoginConfiguration configuration;
        auto& oauth = configuration.authentication.oauth2;
        oauth.clientId = "veltra-mobile";
        // The sign-out test hands this same URL back as the answer of the page it held open.
        oauth.redirectUri = URL::make("com.veltra.qxtest://redirect");
        oauth.jwtBearer.clientId = "veltra-exchange";
        oauth.jwtBearer.clientSecret = "exchange-secret";
        return configuration;
    }

    // Does what the app would do to bring up a screen. The error is set before the view appears,
    // because appearing is what can start a sign-in by itself and an error has to prevent that.
    // Nothing here runs the main queue, so on return only the synchronous part of the start has
    // happened.
    std::shared_ptr<LoginViewController> show(LoginConfiguration configuration,
                                              std::optional<LoginError> error = std::nullopt) {
        auto screen = LoginViewController::make(std::move(configuration), offline);
        screen->setDelegate(owner);
        screen->setError(std::move(error));
        window->setRootViewController(screen);
        screen->loadViewIfNeeded();
        screen->beginAppearanceTransition(true, false);
        screen->endAppearanceTransition();
        return screen;
    }

    // Waits until an alert is up and its presentation has ended. The cast gives null for any other
    // presented controller, so a scanner still on screen does not count. If the wait fails, the
    // result is what the last look found, null when there was no alert.
    std::shared_ptr<UIAlertController> shownAlert(const std::shared_ptr<UIViewController>& screen) {
        std::shared_ptr<UIAlertController> alert;
        pumpMainQueueUntil([&] {
            alert = std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
            return alert && !alert->isBeingPresented();
        });
        return alert;
    }

    std::shared_ptr<UIWindow> window = UIWindow::make();
    std::shared_ptr<RecordingLoginOwner> owner = std::make_shared<RecordingLoginOwner>();
    // The screen is given this very object, so a test can write the script before `show` and read
    // `stops` afterwards.
    std::shared_ptr<ScriptedOfflineSession> offline = std::make_shared<ScriptedOfflineSession>();
};

}  // namespace

// Writes out the steps of `show` in order to look at the screen between loading, the start of the
// appearance and its end. The automatic sign-in uses the password grant once; after the session
// has ended, a second screen waits for a tap instead.
TEST_F(LoginScreenIntegrationTest, AnonymousAccessSignsInByItselfOnTheFirstScreenOnly) {
    auto configuration = LoginScreenIntegrationTest::configuration();
    configuration.authentication.anonymousAccess = true;
    auto screen = LoginViewController::make(configuration, offline);
    screen->setDelegate(owner);
    window->setRootViewController(screen);
    screen->loadViewIfNeeded();
    EXPECT_EQ(screen->loginButton()->title(), "Get started");
    screen->beginAppearanceTransition(true, false);
    // The spinner already runs when the screen becomes visible.
    EXPECT_EQ(screen->state(), State::waitingForAuthentication);
    EXPECT_TRUE(screen->activityIndicator()->isAnimating());
    screen->endAppearanceTransition();
    ASSERT_TRUE(settle([&] { return owner->finished == 1; }));
    EXPECT_EQ(screen->state(), State::complete);
    EXPECT_EQ(oauth_->count("token:password"), 1);
    // The script has no fractions here, so nothing was reported that the bar could show.
    EXPECT_TRUE(screen->progressBar()->isHidden());

    // With the session still alive the second screen would go straight on to the offline store and
    // prove nothing about the automatic sign-in.
    ASSERT_FALSE(invalidate());
    const auto second = show(configuration);
    EXPECT_EQ(second->loginButton()->title(), "Log in again");
    // An automatic start would already show here, since it changes the state while the view begins
    // to appear, as the first screen did above.
    EXPECT_EQ(second->state(), State::initial);
    EXPECT_EQ(oauth_->count("token:password"), 1);
}

// Follows a tap through the browser sign-in to the offline store. The configured service has to
// reach the authorize request as a parameter, and the scripted fractions have to reach the bar.
TEST_F(LoginScreenIntegrationTest, OAuthThroughTheBrowserWithTheConfiguredService) {
    auto configuration = LoginScreenIntegrationTest::configuration();
    configuration.authentication.oauth2.service = "qxService";
    configuration.offlineEnabled = true;
    offline->fractions = {0.25, 0.75};
    const auto screen = show(configuration);
    EXPECT_EQ(screen->state(), State::initial);
    screen->loginButton()->sendActions(UIControlEvent::touchUpInside);
    EXPECT_TRUE(screen->loginButton()->isHidden());
    ASSERT_TRUE(settle([&] { return owner->finished == 1; }));
    EXPECT_EQ(session()->claims()->value<std::string>(VKTAuthenticationClaims::Key::sub), "alice");
    bool sentService = false;
    // The value is assigned for each authorize request, so the last one decides. The count is
    // checked first because dereferencing the end iterator of a missing parameter would be
    // undefined.
    for (const auto& request : server_.requests())
        if (request.path.ends_with("/oauth2/v1/authorize"))
            sentService = request.parameters.count("authentication_service") &&
                          request.parameters.find("authentication_service")->second == "qxService";
    EXPECT_TRUE(sentService);
    // The bar keeps its last two values: 0.25 came first and 0.75 replaced it, so the next
    // animation covers a difference of 0.5.
    EXPECT_EQ(screen->progressBar()->barValue(), 0.75);
    EXPECT_EQ(screen->progressBar()->previousBarValue(), 0.25);
    // A quarter to three quarters of the bar in 2 of the 4 seconds a whole bar takes.
    EXPECT_EQ(UIView::recordedAnimations().back().duration, 2.0);
}

// A browser whose unseen pages (the provider's sign-out) the test ends; the sign-in's pages go to
// `inner`.
class HeldUnseenBrowser final : public ASWebAuthenticationBrowser {
  public:
    explicit HeldUnseenBrowser(std::shared_ptr<ASWebAuthenticationBrowser> inner)
        : inner_(std::move(inner)) {}
    std::shared_ptr<ASWebAuthenticationVisit> open(const URL& url, const std::string& scheme,
                                                   bool ephemeral, Completion completion) override {
        return inner_->open(url, scheme, ephemeral, std::move(completion));
    }
    // Keeps the caller's completion and opens the page in `inner_` with one that does nothing. The
    // page is thus really visited, but the caller hears of its end only when the test calls
    // `held`. A second unseen page would replace the completion kept for the first.
    std::shared_ptr<ASWebAuthenticationVisit> openUnseen(const URL& url, const std::string& scheme,
                                                         bool, Completion completion) override {
        held = std::move(completion);
        return inner_->openUnseen(url, scheme, false, [](std::optional<URL>, ErrorPtr) {});
    }
    std::vector<URL> visitedSites() const override { return inner_->visitedSites(); }
    void forgetSites(const std::vector<URL>& sites, UniqueFunction<void()> completion) override {
        inner_->forgetSites(sites, std::move(completion));
    }
    // Empty until an unseen page is asked for, which is what the test polls for.
    Completion held;

  private:
    std::shared_ptr<ASWebAuthenticationBrowser> inner_;
};

// From the person's log-off until the provider's sign-out has ended (or shown its page), the
// login screen shows that it is busy, and its button, which a sign-out page could cover at any
// moment, is not there to tap; then "Log in again" comes.
TEST_F(LoginScreenIntegrationTest, AfterALogOffTheScreenWaitsForTheProvidersSignOut) {
    // Set before the sign-in, so that the log-off has a provider page to open.
    oauth_->setNamesEndSessionEndpoint(true);
    const auto browser = std::make_shared<HeldUnseenBrowser>(browser_);
    ASWebAuthenticationSession::setBrowser(browser);
    ASSERT_TRUE(login());
    ASSERT_FALSE(invalidate());
    // The screen must be made only after the sign-out page has been asked for, so that it finds a
    // sign-out under way.
    ASSERT_TRUE(settle([&] { return static_cast<bool>(browser->held); }));
    const auto screen = show(configuration());
    // Waiting for the sign-out is no state of its own: the state is already initial, and only the
    // hidden button and the running spinner tell the two apart.
    EXPECT_EQ(screen->state(), State::initial);
    EXPECT_TRUE(screen->loginButton()->isHidden());
    EXPECT_TRUE(screen->activityIndicator()->isAnimating());

    // `std::exchange` empties `held` before the call, so the completion can run only once, and one
    // stored during the call would not be overwritten.
    std::exchange(browser->held, nullptr)(URL::make("com.veltra.qxtest://redirect"), nullptr);
    EXPECT_TRUE(settle([&] { return !screen->loginButton()->isHidden(); }));
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    // The sign-in before this went through the fixture's `login()` and not through a login screen,
    // so the title is still that of a first start.
    EXPECT_EQ(screen->loginButton()->title(), "Get started");
    ASWebAuthenticationSession::setBrowser(browser_);
}

TEST_F(LoginScreenIntegrationTest, AnAuthenticatedSessionGoesStraightToTheOfflineStore) {
    ASSERT_TRUE(login());
    // Taken after the sign-in, so that the comparison at the end covers only what the screen
    // itself asks of the server.
    const auto events = oauth_->events().size();
    const auto screen = show(configuration());
    EXPECT_TRUE(screen->activityIndicator()->isAnimating());
    ASSERT_TRUE(settle([&] { return screen->state() == State::complete; }));
    // The owner hears of it 100 ms later.
    drainMainQueue();
    // The clock is virtual, so the delay can be pinned from both sides: after 99 ms the count is
    // still 0, and 1 ms more makes it 1. Each drain runs the work that the step before it made
    // due.
    clock().advance(99ms);
    drainMainQueue();
    EXPECT_EQ(owner->finished, 0);
    clock().advance(1ms);
    drainMainQueue();
    EXPECT_EQ(owner->finished, 1);
    EXPECT_EQ(oauth_->events().size(), events);  // no second sign-in
}

// The sign-in itself succeeds and only the store fails. The screen must then return to its start
// with the error's text, stop the store once, end the session and leave the owner uninformed.
TEST_F(LoginScreenIntegrationTest, AFailedSynchronisationEndsTheSessionAndShowsItsText) {
    offline->startError = makeError<OfflineSyncError>(OfflineSyncError::Code::userCancelled);
    const auto screen = show(configuration());
    screen->login();
    // This relies on `login()` leaving the initial state before it returns; otherwise the wait
    // would be over at once and the label checks would come too early.
    ASSERT_TRUE(settle([&] { return screen->state() == State::initial; }));
    EXPECT_EQ(screen->errorLabel()->text(), "Operation cancelled by user");
    EXPECT_FALSE(screen->errorLabel()->isHidden());
    EXPECT_TRUE(screen->messageLabel()->isHidden());
    EXPECT_EQ(screen->loginButton()->title(), "Log in again");
    EXPECT_EQ(offline->stops, 1);
    // The session ends asynchronously and may still be open when the screen is back in its initial
    // state, so it gets its own wait.
    EXPECT_TRUE(settle([&] {
        return session()->authenticationStatus() == VKTAuthenticationStatus::unauthenticated;
    }));
    // Checked last, after the queue has run for both waits, so that a late report would have had
    // time to arrive.
    EXPECT_EQ(owner->finished, 0);
}

TEST_F(LoginScreenIntegrationTest, AnAnswerOffTheMainThreadReachesTheScreenOnIt) {
    offline->answersOffMain = true;
    offline->startError = makeError<OfflineSyncError>(OfflineSyncError::Code::userCancelled);
    const auto screen = show(configuration());
    screen->login();
    // Waits for the stop instead of the state. State and text are then read without another wait,
    // so the hop to the main thread must have brought them by the time this one ends.
    ASSERT_TRUE(settle([&] { return offline->stops == 1; }));
    EXPECT_EQ(screen->state(), State::initial);
    EXPECT_EQ(screen->errorLabel()->text(), "Operation cancelled by user");
}

// Anonymous access would sign in by itself, as in the first test, so it is switched on to show
// that the error holds it back. A completed password reset is good news and goes to the message
// label, while the error label stays hidden.
TEST_F(LoginScreenIntegrationTest, AnErrorFromTheOwnerIsShownAndStopsTheAutomaticStart) {
    auto configuration = LoginScreenIntegrationTest::configuration();
    configuration.authentication.anonymousAccess = true;
    configuration.orvane = true;
    const auto screen = show(configuration, LoginError(LoginError::Case::passwordHasBeenReset));
    // Native UI without a skin: the login view has no colour of its own and shows the window's
    // white, on which the button's outline and title are black.
    EXPECT_EQ(screen->loginButton()->borderColor(), UIColor::blackColor());
    EXPECT_EQ(screen->loginButton()->titleColor(UIControlState::normal), UIColor::blackColor());
    EXPECT_EQ(screen->loginButton()->borderWidth(), 2);
    // Gives an automatic start that was only queued the chance to run before the state is checked.
    drainMainQueue();
    EXPECT_EQ(screen->state(), State::initial);
    EXPECT_EQ(screen->messageLabel()->text(), "Your password has been changed successfully");
    // In a rounded box, its text inside the box's margins.
    EXPECT_EQ(screen->messageLabel()->textRect(CGRect::make(0, 0, 100, 40)),
              CGRect::make(5, 5, 90, 30));
    EXPECT_EQ(screen->messageLabel()->layer().cornerRadius, 5);
    // The corner radius rounds the label's contents only when the view clips to its bounds.
    EXPECT_TRUE(screen->messageLabel()->clipsToBounds());
    EXPECT_TRUE(screen->errorLabel()->isHidden());
    EXPECT_EQ(screen->loginButton()->title(), "Try again");
    EXPECT_EQ(oauth_->count("token:password"), 0);
}

// In the native UI the login button is outlined and titled in the colour that stands out on the
// skin's login background: black when its relative luminance is above 0.179, white otherwise.
TEST_F(LoginScreenIntegrationTest, TheNativeUIOutlinesTheButtonAgainstTheLoginBackground) {
    // The skin manager is shared by the whole process, so the skin in force is kept and applied
    // again at the end.
    const auto previous = VKTSkinManager::shared()->skin();
    // A real frame lets the layout give the button a size that can be drawn and sampled.
    window->setFrame(CGRect::make(0, 0, 390, 844));
    // A grey has three equal channels, so its relative luminance is the linearised channel itself.
    // 0x76 is 118, and ((118/255 + 0.055) / 1.055)^2.4 is about 0.181, which asks for black; 0x75
    // is 117 and gives about 0.178, which asks for white.
    struct Case {
        const char* background;
        UIColor outline;
    };
    // #767676 lies just above the threshold, #757575 just below it.
    for (const Case& c :
         {Case{"#FFFFFF", UIColor::blackColor()}, Case{"#767676", UIColor::blackColor()},
          Case{"#757575", UIColor::whiteColor()}, Case{"#1B2654", UIColor::whiteColor()},
          Case{"#000000", UIColor::whiteColor()}}) {
        SCOPED_TRACE(c.background);
        // The raw string stops right after the quote that opens the colour value, so the tail has
        // to close that quote and the four braces. The first case becomes {"containers": {"mobile
        // login": {"content": {"background-color": "#FFFFFF"}}}}.
        VKTSkinManager::shared()->apply(appearance_test::skin(
            std::string(R"({"containers": {"mobile login": {"content": {"background-color": ")") +
            c.background + "\"}}}}"));
        auto configuration = LoginScreenIntegrationTest::configuration();
        configuration.orvane = true;
        const auto screen = show(configuration);
        EXPECT_EQ(screen->loginButton()->borderColor(), c.outline);
        EXPECT_EQ(screen->loginButton()->titleColor(UIControlState::normal), c.outline);
        EXPECT_EQ(screen->loginButton()->borderWidth(), 2);
        // Drawn as it is set: the outline at the button's edge, nothing inside it.
        window->layoutIfNeeded();
        auto& button = *screen->loginButton();
        // A smaller button would put the sample points below too close to its other edges to tell
        // outline from inside.
        ASSERT_GT(button.bounds().size.height, 20);
        ASSERT_GT(button.bounds().size.width, 20);
        // Only the button is drawn, without the view behind it, so whatever it leaves unpainted
        // keeps an alpha of 0.
        const auto picture = UIGraphicsImageRenderer(button.bounds().size).image(button);
        // Takes points and reads pixels: at a scale of 2, the point (4, 22) is the pixel (8, 44).
        const auto at = [&](CGFloat x, CGFloat y) {
            return picture->bitmap()->at(std::size_t(x * picture->scale()),
                                         std::size_t(y * picture->scale()));
        };
        const std::uint8_t ink = c.outline == UIColor::blackColor() ? 0 : 255;
        const CGFloat middle = button.bounds().size.height / 2;
        // The outline is 2 points wide, so x = 1 lies within it and x = 4 just past it. Half the
        // height keeps both samples away from the corners.
        EXPECT_EQ(at(1, middle), (UIImagePixel{ink, ink, ink, 255}));
        EXPECT_EQ(at(4, middle).alpha, 0);
    }
    VKTSkinManager::shared()->apply(previous);
}

// One screen goes through a cancel and four bad codes, so each round also shows that the screen
// can be used again after the one before.
TEST_F(LoginScreenIntegrationTest, CloudModeRefusesAQRCodeThatIsNotAnHTTPSURL) {
    enterCloudMode();
    auto configuration = LoginScreenIntegrationTest::configuration();
    configuration.skyrampEnabled = true;
    const auto screen = show(configuration);

    screen->login();
    ASSERT_TRUE(shownAlert(screen));
    shownAlert(screen)->tapAction("Cancel");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return screen->state() == State::initial; }));
    // Cancelling is a choice and not a failure, so no error text may appear.
    EXPECT_FALSE(screen->errorLabel()->text());

    // Each text fails in its own way: a scheme that is not for the web, http where https is
    // required, https without a host, and no URL at all.
    for (const char* bad : {"javascript:alert(1)", "http://qx.example/o4e/cnr/home.html",
                            "https:///nohost", "not a url"}) {
        screen->login();
        shownAlert(screen)->tapAction("Scan QR code");
        // The camera scanner shows over the login screen and reads the code in the camera's frame.
        std::shared_ptr<VKTBarcodeScannerController> scanner;
        // A frame captured before the session runs would find nobody reading it, so the scanner
        // being presented is not enough.
        ASSERT_TRUE(pumpMainQueueUntil([&] {
            scanner = std::dynamic_pointer_cast<VKTBarcodeScannerController>(
                screen->presentedViewController());
            return scanner && scanner->captureSession()->isRunning();
        }));
        AVCaptureDevice::cameras().front()->captureFrame(
            MachineReadableCodes::picture(AVMetadataObjectTypeQRCode, bad));
        ASSERT_TRUE(pumpMainQueueUntil([&] { return screen->state() == State::initial; })) << bad;
        EXPECT_EQ(screen->errorLabel()->text(), "The requested link couldn't be opened.") << bad;
        EXPECT_FALSE(screen->loginButton()->isHidden());
        // A refused code must leave nothing behind that a later sign-in could pick up.
        EXPECT_FALSE(VKTVeltra::shared()->runtimeURL());
    }
}

TEST_F(LoginScreenIntegrationTest, CloudModeReadsTheApplicationURLFromAQRCodeOrEndsOnCancel) {
    enterCloudMode();
    const auto presenting = UIViewController::make();
    window->setRootViewController(presenting);
    // Runs one whole request and returns its result; without a code it cancels the scanner
    // instead. It uses EXPECT throughout because the fatal ASSERT macros cannot return from a
    // function that yields a value.
    const auto scan = [&](const std::optional<std::string>& code) {
        std::optional<SkyrampURLProvider::Result> result;
        SkyrampURLProvider::requestURL(
            presenting, false, [&](SkyrampURLProvider::Result r) { result = std::move(r); });
        shownAlert(presenting)->tapAction("Scan QR code");
        std::shared_ptr<VKTBarcodeScannerController> scanner;
        EXPECT_TRUE(pumpMainQueueUntil([&] {
            scanner = std::dynamic_pointer_cast<VKTBarcodeScannerController>(
                presenting->presentedViewController());
            return scanner && scanner->captureSession()->isRunning();
        }));
        // The failed EXPECT above does not stop the lambda, so it must leave here before using a
        // null scanner.
        if (!scanner)
            return result;
        if (code) {
            AVCaptureDevice::cameras().front()->captureFrame(
                MachineReadableCodes::picture(AVMetadataObjectTypeQRCode, *code));
        } else {
            scanner->cancelItem()->sendAction();
        }
        EXPECT_TRUE(pumpMainQueueUntil([&] { return result.has_value(); }));
        // The result can arrive while the scanner is still closing. The next scan presents from
        // the same controller, so this waits until that is free.
        EXPECT_TRUE(pumpMainQueueUntil([&] { return !presenting->presentedViewController(); }));
        return result;
    };
    // The space and the line break are trimmed and the "/o4e/cnr/home.html" at the end is cut,
    // which leaves the application's URL.
    const auto scanned = scan(" https://qx.example/prweb/app/o4e/cnr/home.html\n");
    ASSERT_TRUE(scanned && scanned->url);
    EXPECT_EQ(scanned->kind, SkyrampURLProvider::Result::Kind::url);
    EXPECT_EQ(scanned->url->absoluteString(), "https://qx.example/prweb/app");
    const auto cancelled = scan(std::nullopt);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->kind, SkyrampURLProvider::Result::Kind::canceled);
}

// Needs neither window nor server, as the reduction depends only on the text and the http flag.
TEST(SkyrampURLProviderTest, ReducesScannedAndTypedURLsToTheRuntimeURL) {
    struct Case {
        const char* text;
        bool allowsHTTP;
        const char* runtime;  // "" when refused
    };
    // Trimming, cutting the page path and dropping trailing slashes come first; the scheme is
    // compared without regard to case but kept as written. The flag admits http and nothing else,
    // so ftp is refused even with it. The last two have no scheme or host to make a URL of.
    const Case cases[] = {
        {"  https://qx.example/prweb/app/o4e/cnr/home.html \n", false,
         "https://qx.example/prweb/app"},
        {"https://qx.example/app///", false, "https://qx.example/app"},
        {"HTTPS://qx.example/app", false, "HTTPS://qx.example/app"},
        {"http://qx.example/app", false, ""},
        {"http://qx.example/app", true, "http://qx.example/app"},
        {"ftp://qx.example/app", true, ""},
        {"o4e/cnr/home.html", false, ""},
        {"/", false, ""},
    };
    for (const auto& c : cases) {
        const auto url = SkyrampURLProvider::runtimeURL(c.text, c.allowsHTTP);
        EXPECT_EQ(url ? url->absoluteString() : "", c.runtime) << c.text;
    }
}

// Follows a typed URL from the entry screen to the shared settings, and then through storing,
// restoring and removing.
TEST_F(LoginScreenIntegrationTest, CloudModeTakesATypedURLAndStoresItAfterSignIn) {
    enterCloudMode();
    const auto presenting = UIViewController::make();
    window->setRootViewController(presenting);
    std::optional<SkyrampURLProvider::Result> result;
    SkyrampURLProvider::requestURL(presenting, false,
                                   [&](SkyrampURLProvider::Result r) { result = std::move(r); });
    shownAlert(presenting)->tapAction("Manual entry");
    std::shared_ptr<URLInputViewController> input;
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        input = std::dynamic_pointer_cast<URLInputViewController>(
            presenting->presentedViewController());
        return input != nullptr;
    }));
    // The text field and button belong to the view, so it has to be loaded before they are used.
    input->loadViewIfNeeded();
    const auto& model = *input->model();
    input->textField()->setText(" http://qx.example/app ");
    input->submitButton()->sendActions(UIControlEvent::touchUpInside);
    EXPECT_FALSE(result);  // http refused: the screen stays, red
    EXPECT_EQ(model.textInputBorderColor(), URLInputViewModel::errorBorderColor());

    // The same screen takes the corrected text, so a refusal must not use up its one report. The
    // result is there as soon as the tap returns, with no queue to run.
    input->textField()->setText("https://qx.example/app/");
    input->submitButton()->sendActions(UIControlEvent::touchUpInside);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->kind, SkyrampURLProvider::Result::Kind::url);
    EXPECT_EQ(result->url->absoluteString(), "https://qx.example/app");

    // The configuration in force takes both URLs into its cloud section.
    const auto manager = VKAConfigurationManager::defaultManager();
    const auto previous = manager->configuration();
    manager->setConfiguration(
        VKAConfiguration::fromJSON(R"({"orvane": true, "skyramp": {"enabled": true}})").value());
    SkyrampURLProvider::apply(*result->url);
    EXPECT_EQ(VKTVeltra::shared()->serviceURL()->absoluteString(), "https://qx.example/app/zt");
    EXPECT_EQ(manager->configuration()->skyramp()->ztApiURL, VKTVeltra::shared()->serviceURL());
    EXPECT_EQ(manager->configuration()->skyramp()->runtimeURL, result->url);
    manager->setConfiguration(previous);
    SkyrampURLProvider::store(result->url);
    // Clears the value in memory, so that what comes back can only have been read from storage.
    VKTVeltra::shared()->setRuntimeURL(std::nullopt);
    SkyrampURLProvider::restoreStoredURL();
    EXPECT_EQ(VKTVeltra::shared()->runtimeURL(), result->url);
    // Storing no URL removes the key, which also keeps this one from reaching a later test.
    SkyrampURLProvider::store(std::nullopt);
    EXPECT_FALSE(UserDefaults::standard()->objectForKey(SkyrampURLProvider::storedURLKey));
}

// Setting a text only judges it and colours the border. A report comes from submitting a usable
// URL or from dismissing, and at most once.
TEST(URLInputViewModelTest, ReportsOnceAndOnlyUsableURLs) {
    std::vector<std::optional<URL>> reported;
    URLInputViewModel model([&](std::optional<URL> url) { reported.push_back(std::move(url)); });
    model.setURL("  HTTPS://QX.EXAMPLE/APP \n");
    EXPECT_EQ(model.url(), "HTTPS://QX.EXAMPLE/APP");
    EXPECT_EQ(model.textInputBorderColor(), URLInputViewModel::defaultBorderColor());
    model.setURL("");
    EXPECT_EQ(model.textInputBorderColor(), URLInputViewModel::errorBorderColor());
    // Begins with the letters "http" but is another scheme, so a mere prefix check would let it
    // through.
    model.setURL("httpx://qx.example");
    model.submit();
    EXPECT_TRUE(reported.empty());
    // Dismissing twice must still give one report, and that report carries no URL.
    model.dismissWithoutURL();
    model.dismissWithoutURL();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_FALSE(reported.front());
}
