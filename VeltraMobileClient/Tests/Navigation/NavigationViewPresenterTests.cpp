/*
 * Runs a NavigationViewPresenter over a tab bar layout, with RecordingEngine standing in for the
 * engine. Input reaches the presenter in three ways: models given to render, effects given to
 * apply, and action notifications posted through the default NotificationCenter. Results are read
 * from the layout's tabs, from the presenter's operation queue and from the shell tasks that the
 * fixture's subscription collects in its log. Much of this work lands on a later turn of the main
 * queue, so the tests drain the queue before they look, and in places look before draining to show
 * the delay.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/NotificationCenter.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Navigation/NavigationTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationViewPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarOrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/OrvaneNotificationHandling.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Core/VKTAlertOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTErrorView.h"

namespace {

// The position in the list doubles as the id, so item(2) is the id of the third tab that items()
// makes.
OrvaneNavigationItemId item(std::int32_t index) {
    return {index};
}

// items(3) yields "Tab 0", "Tab 1" and "Tab 2" with the ids 0 to 2; a count of zero yields an
// empty list.
std::vector<OrvaneNavigationItem> items(std::int32_t count) {
    std::vector<OrvaneNavigationItem> made;
    for (std::int32_t index = 0; index < count; ++index)
        made.push_back(OrvaneNavigationItemView{item(index), "Tab " + std::to_string(index), ""});
    return made;
}

// Each call makes a separate model with its own selection, so a test can render a second one and
// steer it apart from the first. No selection is set here.
std::shared_ptr<OrvaneApplicationShellModelReady> readyModel(std::int32_t count) {
    return std::make_shared<OrvaneApplicationShellModelReady>(
        nullptr, OrvaneBootstrapConfiguration{}, items(count));
}

// The shell tasks the presenter dispatched, by kind.
struct TaskLog {
    std::vector<std::string> names;
    // Kept in the order of dispatch, which the checks on opened[0] to opened[2] rely on.
    std::vector<orvane::ApplicationShellTask> tasks;
};

// Answers the session's question to log off with no, so that the test's session stays.
class InvalidationRecorder : public VKTAuthenticationSessionDelegate {
  public:
    // Answers before returning, so the session has its refusal within the same call; the count
    // shows whether it asked at all.
    void shouldInvalidateWithError(Session&, const ErrorPtr&, Answer answer) override {
        ++asked;
        answer(false);
    }
    int asked = 0;
};

// The order of the members matters: they are initialized as declared and before the constructor's
// body, and the layout's initializer reads engine, so engine has to stay above layout.
class NavigationViewPresenterTest : public VeltraTest {
  protected:
    // Asking for the shell through the view factory wires it as the program would. The static cast
    // is unchecked, so it relies on the factory returning a NavigationViewPresenter.
    NavigationViewPresenterTest() {
        registerClientBundle();
        layout->view()->setFrame(CGRect::make(0, 0, 390, 844));
        shell = std::static_pointer_cast<NavigationViewPresenter>(
            layout->layoutPresenter()->applicationShellView());
        subscription = shell->tasks().subscribe(
            [this](const orvane::ApplicationShellTask& task) { log.tasks.push_back(task); });
    }

    void post(UserInfo info) {
        NotificationCenter::defaultCenter()->post(OrvaneNotification::didReceiveActionNotification,
                                                  nullptr, std::move(info));
    }
    // Picks the tasks of one kind out of the log by the variant's active alternative. It returns
    // copies in dispatch order and skips other kinds, so a size check says nothing about the rest
    // of the log.
    template <class Task>
    std::vector<Task> sent() const {
        std::vector<Task> found;
        for (const auto& task : log.tasks)
            if (const auto* typed = std::get_if<Task>(&task))
                found.push_back(*typed);
        return found;
    }

    std::shared_ptr<RecordingEngine> engine = std::make_shared<RecordingEngine>();
    std::shared_ptr<TabBarOrvaneLayout> layout = makeNativeLayout<TabBarOrvaneLayout>(engine);
    std::shared_ptr<NavigationViewPresenter> shell;
    TaskLog log;
    orvane::Subscription subscription;
};

TEST_F(NavigationViewPresenterTest, TheReadyModelConfiguresTheTabsOnceAndSelectionsArriveLater) {
    EXPECT_EQ(layout->delegate(), shell);
    auto first = readyModel(3);
    shell->render(first);
    EXPECT_TRUE(shell->isInitialized());
    ASSERT_EQ(layout->layoutController()->tabs().size(), 3u);
    ASSERT_TRUE(drainMainQueue());
    // The model carries no selection of its own, yet once the queue has run the first tab is the
    // selected one.
    ASSERT_TRUE(layout->selectedItem());
    EXPECT_EQ(orvane::id(*layout->selectedItem()), item(0));

    // The engine's selection reaches the layout on a later turn of the main queue.
    first->setSelectedItemId(item(2));
    EXPECT_EQ(orvane::id(*layout->selectedItem()), item(0));
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(orvane::id(*layout->selectedItem()), item(2));
    EXPECT_EQ(layout->layoutController()->selectedIndex(), 2u);

    // A second ready model keeps the tabs but follows its own selection.
    auto second = readyModel(5);
    shell->render(second);
    EXPECT_EQ(layout->layoutController()->tabs().size(), 3u);
    // item(1) differs from the item(2) selected so far and exists among the three tabs kept, so
    // the check below cannot pass on the old state.
    second->setSelectedItemId(item(1));
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(orvane::id(*layout->selectedItem()), item(1));

    // A tab tap asks the engine.
    layout->layoutController()->managedTabBarController()->tapItem(2);
    // The size of one also shows that the selections coming from the models above were not sent
    // back as select tasks.
    ASSERT_EQ(sent<orvane::ApplicationShellTaskSelect>().size(), 1u);
    EXPECT_EQ(sent<orvane::ApplicationShellTaskSelect>()[0].navigationId, item(2));
}

TEST_F(NavigationViewPresenterTest, AnEmptyModelLeavesThePlaceholderAndErrorsCoverTheLayout) {
    auto empty = std::make_shared<OrvaneApplicationShellModelEmpty>();
    shell->render(empty);
    EXPECT_FALSE(shell->isInitialized());
    // Without items the layout still holds one tab, its placeholder.
    EXPECT_EQ(layout->layoutController()->tabs().size(), 1u);

    // The error goes in through the model, not the presenter, so this also covers the presenter
    // listening to a model that is not ready.
    empty->reportError(orvane::orvaneError(makeError("Test", 1, "boom")));
    ASSERT_TRUE(drainMainQueue());
    auto errorView = shell->errorViewPresenter()->errorView();
    ASSERT_NE(errorView, nullptr);
    EXPECT_EQ(errorView->superview(), layout->view());
}

TEST_F(NavigationViewPresenterTest, LogOffEndsTheSessionWithoutAskingAndCreateCaseShowsASheet) {
    // Held here for the whole test because the session takes its delegate as a weak pointer.
    auto recorder = std::make_shared<InvalidationRecorder>();
    const auto& session = VKTAuthenticationSession::defaultSession();
    session->setDelegate(recorder);
    shell->apply(OrvaneApplicationShellEffectLogoutAlertDialog{});
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(recorder->asked, 1);
    // The default session is shared by the whole process, so the recorder is taken off before
    // other tests use it.
    session->setDelegate(std::weak_ptr<VKTAuthenticationSessionDelegate>());
    shell->apply(OrvaneApplicationShellEffectBack{});

    // A suspended queue keeps the alert operations waiting, so both can be inspected without being
    // presented.
    shell->operationQueue()->setSuspended(true);
    shell->apply(OrvaneApplicationShellEffectCreateCaseActionSheet{
        {{"Order", "QX-Order", "qyStartCase"}, {"Claim", "QX-Claim", ""}}});
    // With no case types the effect takes the other path and queues a plain notice instead of a
    // sheet.
    shell->apply(OrvaneApplicationShellEffectCreateCaseActionSheet{});
    auto operations = shell->operationQueue()->operations();
    ASSERT_EQ(operations.size(), 2u);
    auto sheet = std::dynamic_pointer_cast<VKTAlertOperation>(operations[0]);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->alertController()->title(), "Create new");
    EXPECT_EQ(sheet->alertController()->preferredStyle(), UIAlertController::Style::actionSheet);
    // Two case types plus the cancel action make three.
    ASSERT_EQ(sheet->actions().size(), 3u);
    EXPECT_EQ(sheet->actions()[1]->title(), "Claim");
    EXPECT_EQ(sheet->actions()[2]->style(), UIAlertAction::Style::cancel);
    // Calls the handler directly, as a tap on "Order" would.
    sheet->actions()[0]->handler()(sheet->actions()[0]);
    ASSERT_EQ(sent<orvane::ApplicationShellTaskCreateCase>().size(), 1u);
    EXPECT_EQ(sent<orvane::ApplicationShellTaskCreateCase>()[0].className, "QX-Order");

    auto none = std::dynamic_pointer_cast<VKTAlertOperation>(operations[1]);
    EXPECT_EQ(none->alertController()->title(), "No case types defined");
    EXPECT_EQ(none->actions().size(), 1u);
    // Cancelling has to come before the queue resumes; otherwise the alerts would start to be
    // presented.
    for (const auto& operation : operations)
        operation->cancel();
    shell->operationQueue()->setSuspended(false);
}

// Eleven notifications go in and six tasks come out: three opens, one create, one download and one
// cancelled download. The other five lack a value or a known action.
TEST_F(NavigationViewPresenterTest, ActionNotificationsBecomeShellTasksOnALaterTurn) {
    using N = OrvaneNotification;
    post({{N::actionNameKey, std::string(N::openCaseAction)},
          {N::insHandleKey, std::string("QX-ORDER W-1")}});
    // The case id is stored as an optional string, not a plain one; the type matters because the
    // values are held as std::any.
    post({{N::actionNameKey, std::string(N::openAssignmentAction)},
          {N::insHandleKey, std::string("ASSIGN-WL W-2")},
          {N::caseIdKey, std::optional<std::string>("W-2")}});
    // A case id of the wrong type counts as absent: the case is still opened, with no case id.
    post({{N::actionNameKey, std::string(N::openCaseAction)},
          {N::insHandleKey, std::string("QX-ORDER W-3")},
          {N::caseIdKey, 42}});
    post({{N::actionNameKey, std::string(N::createAction)},
          {N::classNameKey, std::string("QX-Order")},
          {N::flowTypeKey, std::string("qyStartCase")}});
    post({{N::actionNameKey, std::string(N::downloadAttachmentAction)},
          {N::attachmentKey, std::string("LINK-1")}});
    post({{N::actionNameKey, std::string(N::cancelDownloadAttachmentAction)},
          {N::attachmentKey, std::string("LINK-2")}});
    // Missing values, an unknown action and no action at all are dropped.
    post({{N::actionNameKey, std::string(N::createAction)},
          {N::classNameKey, std::string("QX-Order")}});
    post({{N::actionNameKey, std::string(N::openCaseAction)}});
    post({{N::actionNameKey, std::string(N::downloadAttachmentAction)}});
    post({{N::actionNameKey, std::string("OPEN SESAME")}});
    post({});
    // Nothing is dispatched during the post itself, so a poster is not re-entered by the shell's
    // work.
    EXPECT_TRUE(log.tasks.empty());

    ASSERT_TRUE(drainMainQueue());
    auto opened = sent<orvane::ApplicationShellTaskOpenCase>();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].insHandle, "QX-ORDER W-1");
    EXPECT_EQ(opened[0].actionName, "OPEN CASE");
    EXPECT_EQ(opened[0].caseId, std::nullopt);
    EXPECT_EQ(opened[1].actionName, "OPEN ASSIGNMENT");
    EXPECT_EQ(opened[1].caseId, "W-2");
    EXPECT_EQ(opened[2].caseId, std::nullopt);
    auto created = sent<orvane::ApplicationShellTaskCreateCase>();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].flowType, "qyStartCase");
    ASSERT_EQ(sent<orvane::ApplicationShellTaskDownloadAttachment>().size(), 1u);
    EXPECT_EQ(sent<orvane::ApplicationShellTaskDownloadAttachment>()[0].attachmentId, "LINK-1");
    ASSERT_EQ(sent<orvane::ApplicationShellTaskCancelDownloadAttachment>().size(), 1u);
    EXPECT_EQ(log.tasks.size(), 6u);
}

// The request is accepted while the presenter lives, but its queued work runs after the presenter
// has gone.
TEST_F(NavigationViewPresenterTest, AttachmentRequestsAreDroppedWhenThePresenterIsGone) {
    post({{OrvaneNotification::actionNameKey,
           std::string(OrvaneNotification::cancelDownloadAttachmentAction)},
          {OrvaneNotification::attachmentKey, std::string("LINK-2")}});
    std::weak_ptr<NavigationViewPresenter> weak = shell;
    subscription.unsubscribe();
    shell.reset();
    // Expiry at this point proves that neither the queued work nor the layout, whose delegate it
    // is, owns the presenter.
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(drainMainQueue());
}

}  // namespace
