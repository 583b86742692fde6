/*
 * Checks how VKTOpenExternalURLOperation hands a link either to the mail composer or to
 * UIApplication, and how its static canOpen tells links outside the application from those inside.
 * The operation tests queue an operation, wait for it to finish and then read three traces:
 * urlOpenedSuccesfully, the URLs recorded by the shared UIApplication and the captured log lines.
 * The canOpen tests need no queue, as they compare a URL with a configuration. Application, mail
 * and mode settings are process-wide, so the fixture or the test sets them back.
 */
#include <gtest/gtest.h>

#include "OperationTestSupport.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/ParamName.h"
#include "VeltraMobileSDK/Sources/Core/VKTOpenExternalURLOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

class VKTOpenExternalURLOperationTest : public VeltraTest {
  protected:
    // A new shared application starts with an empty list of opened URLs. Mail is switched on again
    // here because one of the tests switches it off for the whole process.
    VKTOpenExternalURLOperationTest() : sink(CapturingOSLogSink::install()) {
        UIApplication::setShared(std::make_shared<UIApplication>());
        MFMailComposeViewController::setCanSendMail(true);
    }
    ~VKTOpenExternalURLOperationTest() override { sink->uninstall(); }

    // Gives the operation a view controller to present from. A test that leaves this out exercises
    // the case where there is none.
    void showWindow() {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // Builds the operation without queueing it, so that a test can still change its settings. The
    // text must parse as a URL, because the result is dereferenced unchecked.
    std::shared_ptr<VKTOpenExternalURLOperation> open(const std::string& text) {
        auto operation = std::make_shared<VKTOpenExternalURLOperation>(*URL::make(text));
        return operation;
    }
    // Waits for an entry whose message equals the whole line, so the level prefix and the class
    // name count too.
    bool loggedLine(const std::string& line) {
        return sink->waitForEntry([&](const OSLogEntry& entry) { return entry.message == line; });
    }

    std::shared_ptr<CapturingOSLogSink> sink;
    std::shared_ptr<UIWindow> window = UIWindow::make();
    std::shared_ptr<UIViewController> root = UIViewController::make();
    std::shared_ptr<VKTOperationQueue> queue = VKTOperationQueue::make();
};

TEST_F(VKTOpenExternalURLOperationTest, WithNowhereToPresentFromNothingIsOpened) {
    auto operation = open("https://example.com/");
    queue->addOperation(operation);
    ASSERT_TRUE(finishes(operation));
    EXPECT_FALSE(operation->urlOpenedSuccesfully());
    // Without a window the link does not fall through to the system either.
    EXPECT_TRUE(UIApplication::shared()->openedURLs().empty());
}

TEST_F(VKTOpenExternalURLOperationTest, ALinkGoesToTheSystemWithoutItsActionItems) {
    showWindow();
    // Makes the system accept https and refuse other schemes, which yields one success and one
    // failure below.
    UIApplication::shared()->setURLOpener([](const URL& url) { return url.scheme() == "https"; });
    auto web = open("https://example.com/page?__vlxa-action__=close&keep=1");
    auto unknown = open("unknown:thing");
    // The action item is already gone before the operation is queued, so whoever reads url() sees
    // the address that will be opened.
    EXPECT_EQ(web->url().absoluteString(), "https://example.com/page?keep=1");
    // False returns at once instead of blocking the main thread until both have ended; finishes()
    // does the waiting.
    queue->addOperations({web, unknown}, false);
    ASSERT_TRUE(finishes(web));
    ASSERT_TRUE(finishes(unknown));
    EXPECT_TRUE(web->urlOpenedSuccesfully());
    EXPECT_FALSE(unknown->urlOpenedSuccesfully());
    EXPECT_EQ(UIApplication::shared()->openedURLs().front().absoluteString(),
              "https://example.com/page?keep=1");
    EXPECT_TRUE(loggedLine("I:(VKTOpenExternalURLOperation) Opening 'https' resource succeeded."));
    EXPECT_TRUE(loggedLine("I:(VKTOpenExternalURLOperation) Opening 'unknown' resource failed."));
}

TEST_F(VKTOpenExternalURLOperationTest, AMailtoLinkShowsTheComposerAndFinishesWhenItCloses) {
    showWindow();
    auto operation = open("mailto:help@example.com?subject=Case%2042&body=Hello");
    queue->addOperation(operation);
    std::shared_ptr<MFMailComposeViewController> composer;
    // The composer is presented some time after queueing, so the main queue is pumped until the
    // root controller shows one. The lambda keeps it for the checks that follow.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        composer =
            std::dynamic_pointer_cast<MFMailComposeViewController>(root->presentedViewController());
        return composer != nullptr;
    }));
    EXPECT_TRUE(operation->urlOpenedSuccesfully()) << "true as soon as the composer shows";
    // The operation lasts as long as the composer is on screen, which keeps anything that waits
    // for it waiting too.
    EXPECT_FALSE(operation->isFinished());
    EXPECT_EQ(composer->toRecipients(), std::vector<std::string>{"help@example.com"});
    // The query values arrive percent-decoded: Case%2042 becomes "Case 42".
    EXPECT_EQ(composer->subject(), "Case 42");
    EXPECT_EQ(composer->messageBody(), "Hello");

    // Stands for the user closing the composer. Even a cancelled mail leaves the operation
    // successful, since showing the composer is what counts.
    composer->userDidFinish(MFMailComposeViewController::Result::cancelled);
    ASSERT_TRUE(finishes(operation));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(operation->urlOpenedSuccesfully());
    EXPECT_TRUE(
        loggedLine("I:(VKTOpenExternalURLOperation) Mail composer finished with error: nil"));
    // The link was handled inside the application, so the system must not get it as well.
    EXPECT_TRUE(UIApplication::shared()->openedURLs().empty());
}

TEST_F(VKTOpenExternalURLOperationTest, MailtoLinksTheComposerCannotTakeGoToTheSystem) {
    showWindow();
    auto notAllowed = open("mailto:a@example.com");
    // Must be set before queueing, while the operation has not yet chosen between the composer and
    // the system.
    notAllowed->setAllowsInAppMailComposeController(false);
    auto upperCase =
        open("MAILTO:a@example.com");  // the mail path, but the message parser wants "mailto"
    queue->addOperations({notAllowed, upperCase}, false);
    ASSERT_TRUE(finishes(notAllowed));
    ASSERT_TRUE(finishes(upperCase));
    EXPECT_EQ(UIApplication::shared()->openedURLs().size(), 2u);

    // Switched off after the first two operations have finished, so they reached the system for
    // their own reasons and not for want of mail. The third then raises the count from 2 to 3.
    MFMailComposeViewController::setCanSendMail(false);
    auto noMail = open("mailto:a@example.com");
    queue->addOperation(noMail);
    ASSERT_TRUE(finishes(noMail));
    EXPECT_EQ(UIApplication::shared()->openedURLs().size(), 3u);
}

// One row for canOpen. An empty server or alias leaves that setting untouched in the
// configuration, and outside is the expected result: true means that the link does not belong to
// the application.
struct CanOpenCase {
    const char* url;
    std::optional<const char*> server;
    std::optional<const char*> alias;
    bool outside;
};

// GoogleTest finds this function by argument-dependent lookup and uses it to print a failing
// parameter readably instead of as raw bytes.
void PrintTo(const CanOpenCase& example, std::ostream* out) {
    *out << example.url << " with server " << example.server.value_or("(none)") << " and alias "
         << example.alias.value_or("(none)") << (example.outside ? ": outside" : ": inside");
}

class CanOpen : public VeltraTest, public ::testing::WithParamInterface<CanOpenCase> {};

// Starts from a new configuration for each row and sets what the row provides, so that "not set"
// is tested as such.
TEST_P(CanOpen, TellsLinksOutsideTheApplication) {
    VKTVeltra config;
    if (GetParam().server)
        config.setServerURL(URL::make(*GetParam().server));
    if (GetParam().alias)
        config.setApplicationAlias(std::string(*GetParam().alias));
    EXPECT_EQ(VKTOpenExternalURLOperation::canOpen(*URL::make(GetParam().url), config),
              GetParam().outside)
        << GetParam().url;
}

// With a server and an alias, a link is inside when scheme, host and port match and the path leads
// through the alias, written Claims or Claims_. Host case does not matter, and port 443 equals no
// port under https. Without an alias, any path on the server is inside. A relative link is outside
// once a server is set, but inside when there is none, while an absolute link is then outside.
INSTANTIATE_TEST_SUITE_P(
    Classic, CanOpen,
    ::testing::Values(CanOpenCase{"https://srv.example.com/prweb/app/Claims_/home",
                                  "https://SRV.example.com", "Claims", false},
                      CanOpenCase{"https://srv.example.com/prweb/app/Claims/x",
                                  "https://srv.example.com", "Claims", false},
                      CanOpenCase{"https://srv.example.com/prweb/app/Other/x",
                                  "https://srv.example.com", "Claims", true},
                      CanOpenCase{"https://srv.example.com/prweb/app", "https://srv.example.com",
                                  "Claims", true},
                      CanOpenCase{"https://srv.example.com/prweb/home", "https://srv.example.com",
                                  "Claims", true},
                      CanOpenCase{"https://srv.example.com/anything", "https://srv.example.com",
                                  std::nullopt, false},
                      CanOpenCase{"https://other.example.com/app/Claims", "https://srv.example.com",
                                  "Claims", true},
                      // The same host under another scheme or port is another site.
                      CanOpenCase{"http://srv.example.com/prweb/app/Claims/x",
                                  "https://srv.example.com", "Claims", true},
                      CanOpenCase{"https://srv.example.com:8443/prweb/app/Claims/x",
                                  "https://srv.example.com", "Claims", true},
                      CanOpenCase{"https://srv.example.com:443/prweb/app/Claims/x",
                                  "https://srv.example.com", "Claims", false},
                      CanOpenCase{"relative/app/Claims", "https://srv.example.com", "Claims", true},
                      CanOpenCase{"https://srv.example.com/", std::nullopt, "Claims", true},
                      CanOpenCase{"relative/app/Claims", std::nullopt, "Claims", false}),
    veltra::testing::paramNameBy(&CanOpenCase::url));

TEST_F(VeltraTest, InSkyrampModeOnlyTheRuntimeHostIsInside) {
    // The mode is set on the shared instance although canOpen receives a separate configuration.
    // The checks below do not abort the test, so a failing one still lets the last line switch the
    // mode off again.
    VKTVeltra::shared()->setSkyrampMode(true);
    VKTVeltra config;
    // While no runtime URL is set, a relative link counts as inside and a link with a host as
    // outside.
    EXPECT_FALSE(VKTOpenExternalURLOperation::canOpen(*URL::make("relative"), config));
    EXPECT_TRUE(
        VKTOpenExternalURLOperation::canOpen(*URL::make("https://any.example.com"), config));
    // Setting the runtime URL turns the answer for relative links around. From here on the host
    // decides, whatever its letter case, and the path /x need not match /r.
    config.setRuntimeURL(URL::make("https://Runtime.example.com/r"));
    EXPECT_TRUE(VKTOpenExternalURLOperation::canOpen(*URL::make("relative"), config));
    EXPECT_FALSE(
        VKTOpenExternalURLOperation::canOpen(*URL::make("https://runtime.EXAMPLE.com/x"), config));
    EXPECT_TRUE(
        VKTOpenExternalURLOperation::canOpen(*URL::make("https://other.example.com/x"), config));
    // The right host on port 8443 is still outside, because the runtime URL has the default port.
    EXPECT_TRUE(VKTOpenExternalURLOperation::canOpen(
        *URL::make("https://runtime.example.com:8443/x"), config));
    VKTVeltra::shared()->setSkyrampMode(false);
}

}  // namespace
