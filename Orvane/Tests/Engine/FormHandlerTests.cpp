// The form handler: opening forms, following the server's answer, validating and submitting,
// a submit that waits for a running refresh, and closing with a confirmation.

#include "Orvane/Engine/Handlers/ErrorHandlers.h"
#include "Orvane/Engine/Handlers/FormHandler.h"
#include "Orvane/Tests/Engine/HandlerTestSupport.h"

namespace orvane::testing {
namespace {

// The tests drive one FormEngine by sending it tasks, with a ScreenContextDouble standing in for
// the server. A test first scripts the double (formAnswer, a gate or a failure flag), then sends
// the task that makes use of it, and pumps the main queue until the outcome shows. Outcomes are
// read from the engine's current model, the recorded effects, the application requests reaching
// the sink, the logger and the double's own call log. Recorders and logs add up over a test, so
// counts in a later phase include the earlier ones. The last test calls FormErrorHandler directly,
// without the engine.
const auto kReload = ApplicationTaskRef::make(ApplicationTask{ReloadViewTask{}});
// form() gives its models these same params as refreshParams, so a submit and the open form name
// the same assignment action.
const FormTaskAdvance kSubmit{
    FormTaskAdvance::Assignment{"\"e-1\"", "A-1", "Review", std::nullopt, {}}, true};

class FormHandlerTest : public HandlerTest {
  protected:
    // The callback writes to `effects`, which is already built here because member initialisers
    // run before the constructor body.
    FormHandlerTest() {
        effectSubscription =
            engine->subscribeEffects([this](const FormEffect& e) { effects.add(e); });
    }

    // Builds a model without installing it in the engine; that happens once a scripted answer
    // returns it. The widget factory yields null, as these tests look at state and tasks and not
    // at widgets.
    std::shared_ptr<FormModelReady> form(std::string caseId, bool createStage = false,
                                         bool draft = false, ApplicationTaskRef post = nullptr) {
        FormModelReady::Content content;
        content.caseId = std::move(caseId);
        content.caseInCreateStage = createStage;
        content.isDraft = draft;
        content.postSubmitTask = std::move(post);
        content.refreshParams = kSubmit.params;
        return makeFormModel(std::move(content), engine->taskSink(),
                             [](ViewModel&) { return WidgetPtr{}; });
    }
    // Moving the clock on by kDuplicateWindow first keeps a task from counting as a repeat of an
    // equal one just sent; kSubmit, for instance, goes out twice in one test.
    void send(FormTask task) {
        clock().advance(kDuplicateWindow);
        engine->sendTask(std::move(task));
    }
    // Opens `ready` as an assignment form.
    std::shared_ptr<FormModelReady> open(std::shared_ptr<FormModelReady> ready) {
        // The lambda holds `ready` by value and stays installed after this method returns. A test
        // that expects another answer to its submit has to replace formAnswer before sending it.
        context->formAnswer = [ready] { return FormConfiguration{FormConfigurationLoaded{ready}}; };
        send(FormOpenAssignment{"/assignments/A-1", nullptr});
        // Waiting for both conditions hands the caller a form that is installed and idle, so a
        // submit sent next does not meet a form that is still opening.
        pumpMainQueueUntil([&] { return engine->state() == ready && !ready->loading(); });
        return ready;
    }

    std::shared_ptr<FormEngine> engine = builder.form();
    Recorder<FormEffect> effects;
    Subscription effectSubscription;
};

TEST_F(FormHandlerTest, ACreatedCaseOutsideItsCreateStageOpensItsCaseScreen) {
    const auto ready = form("qx-C-1", false);
    context->formAnswer = [ready] { return FormConfiguration{FormConfigurationLoaded{ready}}; };
    send(FormOpenCreateCase{"qx-Claim", "qyStart", kReload});
    waitForRequests(2);
    pumpMainQueueUntil([&] { return !ready->loading(); });

    EXPECT_EQ(engine->state(), ready);
    // The order is part of the check: the reload that came with the create task goes first, then
    // the case screen opens.
    EXPECT_EQ(sentTasks(), (std::vector<ApplicationTask>{
                               {ReloadViewTask{}},
                               {OpenCaseTask{CommonTaskOpenCase{"qx-C-1", std::nullopt, false}}}}));
}

TEST_F(FormHandlerTest, AFinishedFormShowsSuccessOrGoesOnToTheNextAssignment) {
    // This task travels inside the form model, not with the submit, and is expected at the sink
    // once the form has finished.
    const auto post = ApplicationTaskRef::make(ApplicationTask{ReloadViewTask{}});
    open(form("qx-C-1", false, false, post));
    context->formAnswer = [] {
        return FormConfiguration{FormConfigurationFinished{"qx-C-1", false, "Done", std::nullopt}};
    };
    send(kSubmit);
    pumpMainQueueUntil([&] { return effects.size() == 1 && requests.size() == 1; });
    // With no next assignment in the answer the engine drops the ready model, reports "Done" as an
    // effect and sends the post-submit task.
    EXPECT_TRUE(std::dynamic_pointer_cast<FormModelEmpty>(engine->state()));
    EXPECT_EQ(effects.values(), (std::vector<FormEffect>{FormEffectSuccess{"Done"}}));
    EXPECT_EQ(sentTasks(), (std::vector<ApplicationTask>{{ReloadViewTask{}}}));

    const auto second = open(form("qx-C-2"));
    context->formAnswer = [] {
        Assignment next;
        // Two links are given so that the test can tell which one is followed: "open" leads to
        // A-7, "alt" would lead to A-8.
        next.links = decodeJson<Links>(
            R"({"open":{"href":"/assignments/A-7"},"alt":{"href":"/assignments/A-8"}})");
        return FormConfiguration{FormConfigurationFinished{"qx-C-2", false, "Done", next}};
    };
    send(kSubmit);
    // One request is left from the first half, so a count of 2 means that the second submit sent
    // one more.
    waitForRequests(2);
    drain();
    // The follow-up carries a reload task although `second` was built without a post-submit task.
    EXPECT_EQ(
        sentTasks().back(),
        (ApplicationTask{OpenFormTask{FormOpenAssignment{"/assignments/A-7", kReload}, false}}));
    // The count still stands at the one success from the first half: going on to a next assignment
    // shows no success message, and the current form stays in place, no longer loading.
    EXPECT_EQ(effects.size(), 1u);
    EXPECT_EQ(engine->state(), second);
    EXPECT_FALSE(second->loading());
}

TEST_F(FormHandlerTest, ASubmitThatFailsValidationOrFindsAnUploadSendsNothing) {
    const auto ready = open(form("qx-C-1"));
    Recorder<std::optional<OrvaneError>> errors;
    auto subscriber =
        ready->subscribeError([&](const std::optional<OrvaneError>& error) { errors.add(error); });
    context->failingFields = {{"Name", FieldStateError::required()},
                              {"Amount", FieldStateError::remoteValidation("too big")}};
    send(kSubmit);
    pumpMainQueueUntil([&] { return errors.size() == 1; });
    // The assertion stops the test here if the error is missing or of another kind, since the next
    // line dereferences both.
    ASSERT_TRUE(errors.values()[0] && errors.values()[0]->validation());
    EXPECT_EQ(errors.values()[0]->validation()->results, context->failingFields);
    EXPECT_EQ(logger->count("WARN FormHandler: Cannot submit form. Validation failed"), 1u);

    // failingFields is still set, but this submit passes false as its second value and is expected
    // to end in the upload effect.
    context->uploading = true;
    send(FormTaskAdvance{kSubmit.params, false});
    pumpMainQueueUntil([&] { return effects.size() == 1; });
    EXPECT_EQ(effects.values(),
              (std::vector<FormEffect>{FormEffectSubmitFailedUploadingInProgress{}}));
    // A count of zero would also hold if the handler had not got that far yet, so the queues are
    // drained before the log is read.
    drain();
    const auto calls = context->log.entries();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "advance qx-C-1"), 0);
    EXPECT_FALSE(ready->loading());
}

TEST_F(FormHandlerTest, ASubmitOnTheEmptyFormFails) {
    Recorder<std::optional<OrvaneError>> errors;
    // Nothing has been opened, so this is the engine's initial model, and the error is expected on
    // that same instance.
    auto subscriber = engine->state()->subscribeError(
        [&](const std::optional<OrvaneError>& error) { errors.add(error); });
    send(kSubmit);
    pumpMainQueueUntil([&] { return errors.size() == 1; });
    EXPECT_EQ(errors.values()[0]->cause()->message(), "Cannot submit inactive form");
}

TEST_F(FormHandlerTest, ASubmitDuringARefreshWaitsForTheRefreshToMerge) {
    const auto ready = open(form("qx-C-1"));
    // The refresh stays suspended until the gate is set, which guarantees that the submit arrives
    // while it is running.
    context->refreshGate = std::make_shared<detail::Event>();
    send(FormTaskRefresh{});
    send(kSubmit);
    drain();
    // The waiting submit is kept on the model as advanceTask, not dropped.
    EXPECT_TRUE(ready->advanceTask());
    context->refreshGate->set();
    pumpMainQueueUntil([&] {
        const auto calls = context->log.entries();
        return std::count(calls.begin(), calls.end(), "applyRefresh") == 1;
    });
    drain();
    auto calls = context->log.entries();
    // Applying the refreshed data is not enough to release the submit; it goes out only after
    // FormTaskRefreshFinished, which the test sends itself below.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "advance qx-C-1"), 0);

    // The answer has to be in place before the next send, because that task sets the held submit
    // going.
    context->formAnswer = [ready] { return FormConfiguration{FormConfigurationLoaded{ready}}; };
    send(FormTaskRefreshFinished{});
    pumpMainQueueUntil([&] { return !ready->loading() && !ready->advanceTask(); });
    calls = context->log.entries();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "advance qx-C-1"), 1);
}

TEST_F(FormHandlerTest, AFailedRefreshNoLongerHoldsASubmitBack) {
    const auto ready = open(form("qx-C-1"));
    context->refreshFails = true;
    send(FormTaskRefresh{});
    // Draining lets the failure arrive before the submit is sent. No FormTaskRefreshFinished
    // follows here, so the failure alone must clear the way.
    drain();
    context->formAnswer = [ready] { return FormConfiguration{FormConfigurationLoaded{ready}}; };
    send(kSubmit);
    pumpMainQueueUntil([&] {
        const auto calls = context->log.entries();
        return std::count(calls.begin(), calls.end(), "advance qx-C-1") == 1;
    });
}

TEST_F(FormHandlerTest, CloseAsksFirstThenReleasesTheCaseAndEmptiesTheForm) {
    const auto ready = open(form("qx-C-1"));
    const auto post = ApplicationTaskRef::make(ApplicationTask{ApplicationBackTask{}});
    send(FormTaskClose{false, post});
    pumpMainQueueUntil([&] { return effects.size() == 1; });
    // The effect carries a ready-made second close: the same post task with the flag turned from
    // false to true. Sending it back is the confirmation, as the test does further down.
    EXPECT_EQ(effects.values(),
              (std::vector<FormEffect>{FormEffectConfirmClose{FormTaskClose{true, post}}}));
    EXPECT_EQ(engine->state(), ready);

    // The release runs beside the close, so its log line may come before the form empties.
    const auto closedWith = [&](const std::string& line, std::size_t tasks) {
        // `tasks` is the total number sent since the test began, so it stays 1 for the later
        // closes that have no post task.
        return pumpMainQueueUntil([&] {
            return logger->count(line) == 1 &&
                   std::dynamic_pointer_cast<FormModelEmpty>(engine->state()) &&
                   sentTasks().size() == tasks;
        });
    };
    send(FormTaskClose{true, post});
    waitForRequests(1);
    EXPECT_TRUE(closedWith("INFO FormHandler: Case [qx-C-1] unlocked successfully.", 1));
    EXPECT_EQ(sentTasks(), (std::vector<ApplicationTask>{{ApplicationBackTask{}}}));

    // A draft still in its create stage is deleted on close, not unlocked. The deletion fails
    // here, yet the form must still become empty.
    open(form("qx-C-2", true, true));
    context->caseManagerFails = true;
    send(FormTaskClose{true, nullptr});
    EXPECT_TRUE(closedWith("WARN FormHandler: Deleting case draft [qx-C-2] failed.", 1));
    EXPECT_EQ(requests.size(), 1u);

    // Offline the server keeps its lock until it lapses: information, not a warning.
    open(form("qx-C-3"));
    // Cleared so that the unlock below fails only because the server is out of reach.
    context->caseManagerFails = false;
    context->serverOutOfReach = true;
    send(FormTaskClose{true, nullptr});
    EXPECT_TRUE(closedWith("INFO FormHandler: Unlocking case [qx-C-3] failed.", 1));
    EXPECT_EQ(logger->count("WARN FormHandler: Unlocking case [qx-C-3] failed."), 0u);
}

// An empty form (one still loading, or whose opening failed) closes without a question, and
// the task that waited for it to close still goes.
TEST_F(FormHandlerTest, AnEmptyFormClosedSendsWhatWaitedForIt) {
    const auto post = ApplicationTaskRef::make(ApplicationTask{ApplicationBackTask{}});
    send(FormTaskClose{false, post});
    EXPECT_TRUE(pumpMainQueueUntil([&] { return sentTasks().size() == 1; }));
    EXPECT_EQ(sentTasks(), (std::vector<ApplicationTask>{{ApplicationBackTask{}}}));
    // The flag is false as in the test before, but an empty model raises no confirmation effect.
    EXPECT_TRUE(effects.values().empty());
    EXPECT_TRUE(std::dynamic_pointer_cast<FormModelEmpty>(engine->state()));
}

TEST_F(FormHandlerTest, AClientErrorPutsTheServerFieldMessagesOnTheFieldsAndInTheDetails) {
    const auto ready = form("qx-C-1");
    Recorder<std::optional<OrvaneError>> errors;
    auto subscriber =
        ready->subscribeError([&](const std::optional<OrvaneError>& error) { errors.add(error); });
    // Set by hand, so that the last check shows the handler ending the loading state.
    ready->setLoading(true);
    // Both details name the same field, .qxAmount, so the test also shows that a second message
    // does not replace the first.
    const auto body =
        parseJson(R"({"localizedValue":"Check the form","errorDetails":[)"
                  R"({"localizedValue":"Too big","erroneousInputOutputIdentifier":"content",)"
                  R"("erroneousInputOutputFieldInPage":".qxAmount"},)"
                  R"({"localizedValue":"Not a number","erroneousInputOutputIdentifier":"content",)"
                  R"("erroneousInputOutputFieldInPage":".qxAmount"}]})");
    const ErrorPtr error =
        capture(std::make_exception_ptr(ClientErrorException(HttpFailure(422, body))));
    FormErrorHandler(context).handle(ready, error, nullptr);
    pumpMainQueueUntil([&] { return errors.size() == 1; });

    const auto setErrors = context->log.entries();
    ASSERT_EQ(setErrors.size(), 2u);
    EXPECT_TRUE(setErrors[0].ends_with(": Too big"));
    EXPECT_TRUE(setErrors[1].ends_with(": Not a number"));
    const auto shown = errors.values();
    const auto* processing = shown[0]->processing();
    ASSERT_TRUE(processing);
    // Other entries may come before the field messages, so only the last two are compared: with
    // three details these are indexes 1 and 2.
    ASSERT_GE(processing->details.size(), 2u);
    EXPECT_EQ(processing->details[processing->details.size() - 2], "Too big");
    EXPECT_EQ(processing->details.back(), "Not a number");
    EXPECT_FALSE(ready->loading());
}

}  // namespace
}  // namespace orvane::testing
