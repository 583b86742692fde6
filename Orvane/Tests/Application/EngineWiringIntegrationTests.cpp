// The facade with its default wiring against the local case API server: the controller's
// screens run on the screen engine, their views come from a recording view factory, and every
// service call reaches the server. Executors are the process's own; the main queue is pumped.

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "LoopbackServer/CaseApiServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Orvane/Application/Facade/OrvaneApplicationBuilder.h"
#include "Orvane/Application/Facade/OrvaneApplicationImpl.h"
#include "Orvane/Engine/Contract/ScreenKinds.h"
#include "Orvane/Host/ViewFactory.h"
#include "Orvane/Runtime/UncaughtErrors.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "Orvane/Tests/Model/Fixtures.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Orvane/Widgets/Model/WidgetQueries.h"
#include "Orvane/Widgets/View/Intent.h"
#include "TestSupport/TestSupport.h"

namespace orvane {
namespace {

// What the views were given, for the test thread to read.
struct Screens {
    // Guards the fields below, which the views write while they render and the tests read.
    // Mutable, so that read can lock it through a const object.
    mutable std::mutex mutex;
    std::vector<std::string> made;
    // Keeps the whole sequence of states, as formStates does, so a test can still find a state
    // that was replaced since. The composed map holds just the latest state of each view.
    std::vector<ApplicationShellState> shellStates;
    std::vector<ApplicationShellEffect> shellEffects;
    std::unordered_map<ViewId, ComposedState> composed;
    std::vector<FormState> formStates;
    std::vector<FormEffect> formEffects;
    // Called on the main thread when the shell first renders its navigation, as a host that
    // acts on what it shows.
    std::function<void()> onNavigationShown;

    // Runs `f` under the lock and hands its result back by value. `f` must not call read again or
    // make a view render: the mutex is not recursive, and locking it twice on one thread does not
    // work.
    template <class F>
    auto read(F&& f) const {
        std::lock_guard lock(mutex);
        return f();
    }
};

// Records what the shell is told and fires the one-time hook a test may have set.
class ShellView final : public ApplicationShellView {
  public:
    explicit ShellView(std::shared_ptr<Screens> screens) : screens_(std::move(screens)) {}
    void render(const ApplicationShellState& state) override {
        // The hook is taken out under the lock but called after it is released. It runs code of
        // the test, which may lead back into the views, and these lock the same mutex.
        std::function<void()> shown;
        {
            std::lock_guard lock(screens_->mutex);
            screens_->shellStates.push_back(state);
            // Swapping in nullptr makes the hook run once, at the first ready state; later ready
            // states find it empty.
            if (std::dynamic_pointer_cast<ApplicationShellModelReady>(state))
                shown = std::exchange(screens_->onNavigationShown, nullptr);
        }
        if (shown)
            shown();
    }
    void apply(const ApplicationShellEffect& effect) override {
        std::lock_guard lock(screens_->mutex);
        screens_->shellEffects.push_back(effect);
    }

  private:
    std::shared_ptr<Screens> screens_;
};

// Keeps just the newest state under its own view id and ignores effects.
class CaseView final : public ComposedView {
  public:
    CaseView(ViewId id, std::shared_ptr<Screens> screens)
        : ComposedView(std::move(id)), screens_(std::move(screens)) {}
    void render(const ComposedState& state) override {
        std::lock_guard lock(screens_->mutex);
        // Overwrites the former state, so a test that looks here sees the present one: a view that
        // went from ready to something else no longer counts as ready.
        screens_->composed[id()] = state;
    }
    void apply(const ComposedEffect&) override {}

  private:
    std::shared_ptr<Screens> screens_;
};

// Keeps the form's states and effects in the order they came.
class FormScreen final : public FormView {
  public:
    explicit FormScreen(std::shared_ptr<Screens> screens) : screens_(std::move(screens)) {}
    void render(const FormState& state) override {
        std::lock_guard lock(screens_->mutex);
        screens_->formStates.push_back(state);
    }
    void apply(const FormEffect& effect) override {
        std::lock_guard lock(screens_->mutex);
        screens_->formEffects.push_back(effect);
    }

  private:
    std::shared_ptr<Screens> screens_;
};

// Makes the recording views, which share one Screens object, and remembers them by their concrete
// type so that tests can dispatch tasks through them as a user's screen would.
class RecordingViews final : public ViewFactory {
  public:
    std::shared_ptr<ApplicationShellView> applicationShellView() override {
        auto view = std::make_shared<ShellView>(screens);
        record("shell", view);
        shell = view;
        return view;
    }
    std::shared_ptr<ComposedView> composedView(const ViewId& id) override {
        auto view = std::make_shared<CaseView>(id, screens);
        record("composed " + id.toString(), view);
        // A second view made for the same id takes the place of the first.
        composed[id] = view;
        return view;
    }
    std::shared_ptr<FormView> formView() override {
        auto view = std::make_shared<FormScreen>(screens);
        record("form", view);
        form = view;
        return view;
    }

    std::shared_ptr<Screens> screens = std::make_shared<Screens>();
    // Made and read on the main thread.
    std::shared_ptr<ShellView> shell;
    std::shared_ptr<FormScreen> form;
    std::unordered_map<ViewId, std::shared_ptr<CaseView>> composed;

  private:
    void record(std::string what, const std::shared_ptr<void>&) {
        // The factory has to be called on the main executor; the unguarded view pointers of this
        // class rely on that.
        EXPECT_TRUE(mainExecutor()->isCurrent());
        std::lock_guard lock(screens->mutex);
        screens->made.push_back(std::move(what));
    }
};

// Builds the application against the local server with canned answers. A test may exchange answers
// before it calls start or one of the openCreated methods, which call start themselves.
class EngineWiringIntegration : public VeltraTest {
  protected:
    EngineWiringIntegration() {
        server.install(caseApi);
        // The fixture's case: for the case the route of "/case/W-12" names, a created case, and
        // the channel's landing pages.
        std::string caseDocument = CaseApiServerModule::fixture("case.json");
        const std::map<std::string, std::string> json = {{"Content-Type", "application/json"}};
        // Both landing pages answer with the same case document, still under its id O-1001.
        for (const char* page : {"/pages/Home", "/pages/Worklist"})
            caseApi->setAnswer("GET", page, {200, caseDocument, json});
        // Copies the document before the id is replaced further down. The created case therefore
        // stays O-1001, while the case behind the URL becomes W-12.
        CaseApiServerModule::Answer created{201, caseDocument, json};
        // The created case continues with its review assignment.
        replaceAll(created.body, "ASSIGN-WORKLIST O-1001!NEXT",
                   "ASSIGN-WORKLIST O-1001!REVIEW_FLOW");
        // The tag a created case arrives with; a later submit has to send it back as If-Match.
        created.headers["ETag"] = caseApi->currentETag();
        created.headers["Location"] = caseApi->apiPath() + "/cases/O-1001";
        caseApi->setAnswer("POST", "/cases", created);
        // Changes the shared document for its last use, the details view of W-12. It must come
        // after the copies above have been taken.
        replaceAll(caseDocument, "O-1001", "ORG-APP-WORK W-12");
        caseApi->setAnswer("GET", "/cases/ORG-APP-WORK W-12/views/qyDetails",
                           {200, caseDocument, json});
        OrvaneApplicationBuilder builder;
        builder.url(server.url("/kxweb"))
            .appName("OrderApp")
            .channelId("mobile")
            .logger(logger)
            .views(views)
            .authorizationHelper(std::make_shared<testing::FakeAuthorizationHelper>());
        // The tests need the controller, which they reach through the implementation type. The
        // cast is unchecked and relies on build returning that type.
        facade = std::static_pointer_cast<OrvaneApplicationImpl>(builder.build());
    }
    // Takes the application down in the host's order, then runs what is still queued on the main
    // thread while the facade exists. The error handler and the logger are static and outlive a
    // test, so they are cleared last: errors during the teardown still reach them, and the next
    // test starts without them.
    ~EngineWiringIntegration() override {
        facade->onStop();
        facade->onDestroy();
        drainMainQueue();
        facade.reset();
        setUncaughtErrorHandler(nullptr);
        Logger::init(nullptr);
    }

    // Goes on searching behind the inserted text, so `to` may contain `from`: "Note": null can
    // become "Note": null, "Shown": "Computed" without an endless loop. `from` must not be empty,
    // as an empty needle matches everywhere. Text without a match stays as it is and nothing is
    // reported.
    static void replaceAll(std::string& text, const std::string& from, const std::string& to) {
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }

    // Bootstraps, then starts the application as the host does.
    void start() {
        bool delivered = false;
        facade->bootstrap([&](std::shared_ptr<const BootstrapConfiguration> configuration) {
            EXPECT_TRUE(mainExecutor()->isCurrent());
            EXPECT_NE(configuration, nullptr);
            delivered = true;
        });
        // The answer is delivered through the main queue, which moves only while it is pumped. If
        // the wait fails, ASSERT leaves just this function: the application is then never created
        // or started, and the caller's next wait fails as well.
        ASSERT_TRUE(pumpMainQueueUntil([&] { return delivered; }));
        facade->onCreate();
        facade->onStart();
    }

    // Looks through the whole history and gives the first ready state, not the newest; null while
    // there is none.
    std::shared_ptr<ApplicationShellModelReady> readyShell() const {
        return views->screens->read([&]() -> std::shared_ptr<ApplicationShellModelReady> {
            for (const auto& state : views->screens->shellStates)
                if (auto ready = std::dynamic_pointer_cast<ApplicationShellModelReady>(state))
                    return ready;
            return nullptr;
        });
    }
    // The view ids on the visible stack, bottom first.
    std::vector<ViewId> visibleStack() const {
        // Comes out empty as long as no stack is visible. Works on one state taken at the start,
        // so stacks and visible id belong together.
        std::vector<ViewId> ids;
        auto state = facade->controller()->binderManager().state();
        for (const auto& [id, binders] : state->stacks())
            if (state->navigationId() && id == *state->navigationId())
                for (const auto& binder : binders)
                    ids.push_back(binder->viewId());
        return ids;
    }
    // Lists the variant index of the statuses, as in "statuses: 0 0 1", for failure messages.
    // Locks the mutex itself, so the caller must not hold it.
    static std::string statusText(const std::vector<view::AttachmentState::Status>& statuses,
                                  std::mutex& mutex) {
        std::lock_guard lock(mutex);
        std::string text = "statuses:";
        for (const auto& status : statuses)
            text += " " + std::to_string(status.index());
        return text;
    }
    // Creates a case whose review form shows `children` (view elements, JSON) and waits for the
    // form; null when it never came.
    // The case with its review's form of `children`, whose fields the server places in the
    // case's content.
    static std::string reviewDocument(const std::string& children) {
        // The three replacements match the fixture's spelling exactly, spaces included. If the
        // fixture changes, they silently do nothing and the form comes up without the wanted
        // fields.
        std::string document = CaseApiServerModule::fixture("case.json");
        replaceAll(document, "\"ratio\": 1.50, \"big\": 1E+2}, \"children\": []",
                   "\"ratio\": 1.50, \"big\": 1E+2}, \"children\": " + children);
        // Leads the created case to the review assignment, whose path kReview names.
        replaceAll(document, "ASSIGN-WORKLIST O-1001!NEXT", "ASSIGN-WORKLIST O-1001!REVIEW_FLOW");
        // Gives the views the case's content as their context, so a reference such as "@P .Note"
        // is read from and sent back in that content.
        replaceAll(document, "\"context\": null", "\"context\": \"caseInfo.content\"");
        return document;
    }

    std::shared_ptr<FormModelReady> openCreatedForm(const std::string& children) {
        return openCreatedDocument(reviewDocument(children));
    }
    // The same for a whole case document.
    std::shared_ptr<FormModelReady> openCreatedDocument(const std::string& document) {
        // Replaces the answer the constructor set for creating a case, and has to do so before the
        // shell asks for one.
        CaseApiServerModule::Answer created{201,
                                            document,
                                            {{"Content-Type", "application/json"},
                                             {"ETag", caseApi->currentETag()},
                                             {"Location", caseApi->apiPath() + "/cases/O-1001"}}};
        caseApi->setAnswer("POST", "/cases", created);
        start();
        // Both are needed: the navigation has been shown, and the view through which the case is
        // created exists.
        if (!pumpMainQueueUntil([&] { return readyShell() != nullptr && views->shell; }))
            return nullptr;
        views->shell->createCase("Org-App-Work-Order", "qyStartCase");
        std::shared_ptr<FormModelReady> form;
        // The result of the wait is not looked at, because a form that is still null already says
        // that it ran out.
        pumpMainQueueUntil([&] {
            // A ready state may come before its widget tree, so only one with a root widget is
            // taken.
            form = views->screens->read([&]() -> std::shared_ptr<FormModelReady> {
                for (const auto& state : views->screens->formStates)
                    if (auto ready = std::dynamic_pointer_cast<FormModelReady>(state);
                        ready && ready->rootWidget())
                        return ready;
                return nullptr;
            });
            return form != nullptr;
        });
        return form;
    }
    // The form's field named `name`, read on the main thread.
    static std::shared_ptr<view::FieldWidget> fieldNamed(const FormModelReady& form,
                                                         const std::string& name) {
        // Walks the tree for the first widget whose state is a field state of that name; widgets
        // with another kind of state give null and are passed over. The name is the property
        // without its dot, "Note" for "@P .Note". Answers null if there is no such field.
        return std::dynamic_pointer_cast<view::FieldWidget>(
            view::firstOrNull(form.rootWidget(), [&](const view::Widget& widget) {
                const auto* field = view::stateAs<view::FieldState>(widget.state().get());
                return field && field->name == name;
            }));
    }
    // Relative to the API's root, as setAnswer expects it. Looking up requests at the server takes
    // the full path, with apiPath in front.
    static constexpr const char* kReview =
        "/assignments/ASSIGN-WORKLIST O-1001!REVIEW_FLOW/actions/Review";
    // The "Note" of the first submit's content, once it reached the server; what went wrong
    // instead.
    std::string submittedNote() {
        // Problems are returned as text and not raised, so that the caller's comparison fails and
        // prints the cause in place of the value. Pumps the main queue, so it has to be called on
        // the main thread and outside of read.
        const std::string review = caseApi->apiPath() + kReview;
        if (!pumpMainQueueUntil([&] { return !server.requests("PATCH", review).empty(); }))
            return "no submit: " + problems();
        const std::string body = server.requests("PATCH", review).front().body;
        const JsonElement parsed = parseJson(body);
        const JsonElement* content = parsed.asObject().find("content");
        // A body without content and content without the field both end in the same message, which
        // shows the body.
        const JsonElement* typed = content ? content->asObject().find("Note") : nullptr;
        return typed ? typed->asString() : "no Note in " + body;
    }

    // The engine's warnings and errors, for failure messages.
    std::string problems() const {
        std::string text;
        // Searching backwards from position 0 can match only at the start of the line, so this
        // drops the lines that begin with DEBUG and keeps those that merely contain the word.
        for (const auto& line : logger->lines())
            if (line.rfind("DEBUG", 0) != 0)
                text += line + "\n";
        return text;
    }
    // Null both for a view that has not rendered yet and for one whose latest state is not ready,
    // so waits can simply ask again.
    std::shared_ptr<ComposedModelReady> readyComposed(const ViewId& id) const {
        return views->screens->read([&]() -> std::shared_ptr<ComposedModelReady> {
            auto found = views->screens->composed.find(id);
            if (found == views->screens->composed.end())
                return nullptr;
            return std::dynamic_pointer_cast<ComposedModelReady>(found->second);
        });
    }

    // Declared first and therefore destroyed last, after the facade that sends it requests.
    LocalServer server;
    std::shared_ptr<CaseApiServerModule> caseApi = std::make_shared<CaseApiServerModule>();
    std::shared_ptr<testing::RecordingLogger> logger = std::make_shared<testing::RecordingLogger>();
    std::shared_ptr<RecordingViews> views = std::make_shared<RecordingViews>();
    // Set at the end of the constructor and released in the destructor, once the main queue is
    // drained.
    std::shared_ptr<OrvaneApplicationImpl> facade;
};

TEST_F(EngineWiringIntegration, TheShellRendersTheChannelAndACaseUrlOpensItsCaseOnce) {
    start();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return readyShell() != nullptr; }));
    std::vector<std::string> labels;
    for (const auto& item : readyShell()->items())
        labels.push_back(label(item));
    EXPECT_EQ(labels, (std::vector<std::string>{"Home", "Work", "Create", "Log off"}));

    // The landing pages are sown, one stack each, and the visible one shows its view.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return visibleStack().size() == 1; }));
    // Home and Work bring a stack each; the entries Create and Log off add none.
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return facade->controller()->binderManager().state()->stacks().size() == 2; }));
    // The id is on the stack before its view has rendered, so the test waits for the first state
    // too.
    const ViewId landing = visibleStack().front();
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return views->screens->read([&] { return views->screens->composed.count(landing) > 0; });
    }));

    const std::string caseUrl = server.url(caseApi->appPath() + "/case/W-12");
    ASSERT_TRUE(facade->tryOpen(caseUrl));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return visibleStack().size() == 2; }));
    const ViewId opened = visibleStack().back();
    // Being on the stack is not enough: the case still has to be loaded and its tree built.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return readyComposed(opened) != nullptr; })) << problems();
    ASSERT_NE(readyComposed(opened)->rootWidget(), nullptr);
    EXPECT_EQ(caseIdOf(*readyComposed(opened)->rootWidget()), "ORG-APP-WORK W-12");

    // Requests are handled in order: once a later case is on the stack, the repeated one has
    // been handled and skipped.
    ASSERT_TRUE(facade->tryOpen(caseUrl));
    ASSERT_TRUE(facade->tryOpen(server.url(caseApi->appPath() + "/case/W-13")));
    // Waits for at least three, then drains the queue and asks for exactly three: a view opened
    // late for the repeated URL would show up as a fourth.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return visibleStack().size() >= 3; }));
    drainMainQueue();
    EXPECT_EQ(visibleStack().size(), 3u);
    // The repeated URL must not load the case again either.
    EXPECT_EQ(
        server.requests("GET", caseApi->apiPath() + "/cases/ORG-APP-WORK W-12/views/qyDetails")
            .size(),
        1u);
}

// A link the host hands over as soon as it shows the navigation opens its case on the first
// stack: the stacks the navigation sows are queued before it shows.
TEST_F(EngineWiringIntegration, ACaseUrlOpenedAsTheNavigationShowsOpensItsCase) {
    const std::string caseUrl = server.url(caseApi->appPath() + "/case/W-12");
    // An optional keeps two cases apart: empty means that the hook has not run, false that it ran
    // and the URL was refused. Shared, because the hook and the test both hold it.
    auto opened = std::make_shared<std::optional<bool>>();
    {
        // The block releases the lock before start, since rendering takes the same mutex.
        std::lock_guard lock(views->screens->mutex);
        // The facade is held weakly: the hook lives in the views, which were handed to the
        // application, and a strong pointer could keep the two alive through each other.
        views->screens->onNavigationShown = [opened, caseUrl,
                                             weak = std::weak_ptr<OrvaneApplicationImpl>(facade)] {
            if (auto held = weak.lock())
                *opened = held->tryOpen(caseUrl);
        };
    }
    start();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return opened->has_value(); }));
    EXPECT_TRUE(**opened);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return visibleStack().size() == 2; })) << problems();
    const ViewId shown = visibleStack().back();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return readyComposed(shown) != nullptr; })) << problems();
    ASSERT_NE(readyComposed(shown)->rootWidget(), nullptr);
    EXPECT_EQ(caseIdOf(*readyComposed(shown)->rootWidget()), "ORG-APP-WORK W-12");
    // Had the stack not been there yet, the engine would have logged this text, even if the case
    // had come up later.
    EXPECT_EQ(problems().find("Missing visible view"), std::string::npos) << problems();
}

TEST_F(EngineWiringIntegration, ACreatedCaseOpensInTheFormAndAdvanceSendsIfMatch) {
    start();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return readyShell() != nullptr && views->shell; }));
    views->shell->createCase("Org-App-Work-Order", "qyStartCase");

    std::shared_ptr<FormModelReady> form;
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        // Any ready state will do here, with or without a tree, as the test uses just its case id
        // and refresh parameters.
        form = views->screens->read([&]() -> std::shared_ptr<FormModelReady> {
            for (const auto& state : views->screens->formStates)
                if (auto ready = std::dynamic_pointer_cast<FormModelReady>(state))
                    return ready;
            return nullptr;
        });
        return form != nullptr;
    })) << problems();
    EXPECT_EQ(form->caseId(), "O-1001");
    EXPECT_EQ(server.requests("POST", caseApi->apiPath() + "/cases").size(), 1u);

    // Read before the submit goes out, so it is the tag that held when the submit was sent.
    const std::string eTag = caseApi->currentETag();
    ASSERT_TRUE(views->form);
    views->form->dispatch(FormTaskAdvance{form->refreshParams(), true});
    const std::string review =
        caseApi->apiPath() + "/assignments/ASSIGN-WORKLIST O-1001!REVIEW_FLOW/actions/Review";
    // The request is sent from the engine's own threads, so its arrival has to be waited for
    // before its header is read.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !server.requests("PATCH", review).empty(); }));
    EXPECT_EQ(server.requests("PATCH", review).front().header("If-Match"), eTag);
}

// Two neighbouring literals form one JSON array. The fields are found by their property names,
// Note and Scan.
constexpr const char* kNoteAndScan =
    R"([{"type": "TextInput", "config": {"value": "@P .Note", "label": "Note"}},)"
    R"( {"type": "Attachment", "config": {"value": "@P .Scan", "label": "Scan"}}])";

TEST_F(EngineWiringIntegration, AValueTypedIntoAFieldReachesTheSubmit) {
    auto form = openCreatedForm(kNoteAndScan);
    ASSERT_NE(form, nullptr) << problems();
    auto note = fieldNamed(*form, "Note");
    ASSERT_NE(note, nullptr);
    note->setValue("Typed by hand");
    // The field shows the value at once, without the queue being pumped; the submit below has to
    // carry the same one.
    EXPECT_EQ(note->state()->value, "Typed by hand");

    views->form->dispatch(FormTaskAdvance{form->refreshParams(), true});
    EXPECT_EQ(submittedNote(), "Typed by hand");
}

// A submit checks its fields as the main thread holds them: a value that lands on the main queue
// before the check is the value checked, however soon the handler takes the submit up.
TEST_F(EngineWiringIntegration, ASubmitChecksItsFieldsWhereTheMainThreadHoldsThem) {
    // The field is required and starts empty. A check that ran before the value arrived would find
    // it missing and stop the submit, so no PATCH would be sent.
    auto form = openCreatedForm(
        R"([{"type": "TextInput", "config": {"value": "@P .Note", "label": "Note", )"
        R"("required": true}}])");
    ASSERT_NE(form, nullptr) << problems();
    auto note = fieldNamed(*form, "Note");
    ASSERT_NE(note, nullptr);
    // The handler thread is held until the value is on the main queue: the submit goes from the
    // main queue to the handler, which could otherwise take it up, and queue its check, before
    // the value.
    auto valueQueued = std::make_shared<std::promise<void>>();
    // Blocks the handler thread before the submit is dispatched. The future is shared because a
    // plain one can only be moved, while a posted function may have to be copyable. The ten
    // seconds make a broken order fail instead of hanging.
    handlerExecutor()->post([queued = valueQueued->get_future().share()] {
        EXPECT_EQ(queued.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    });
    views->form->dispatch(FormTaskAdvance{form->refreshParams(), true});
    // Behind the task on the main queue: the value queued there, then the main thread held until
    // the handler has taken the submit up.
    const ExecutorPtr main = note->viewModel()->dispatchers()->main();
    // Fixes the order step by step: this task runs behind the submit's own one on the main queue,
    // puts the value in the queue and only then lets the handler go. When the handler takes the
    // submit up and posts its check, that check lands behind the value.
    main->post([main, note, valueQueued] {
        main->post([note] { note->setValue("Typed just before"); });
        valueQueued->set_value();
        // A marker behind the submit in the handler's queue. Once it has run, the submit has been
        // taken up, and the main thread was busy here all the while, so the check could not run in
        // between.
        auto handled = std::make_shared<std::promise<void>>();
        handlerExecutor()->post([handled] { handled->set_value(); });
        EXPECT_EQ(handled->get_future().wait_for(std::chrono::seconds(10)),
                  std::future_status::ready);
    });
    EXPECT_EQ(submittedNote(), "Typed just before");
}

// The application view model that a widget reaches is the facade's own: a form task it is given
// goes to the open form's engine, which submits the typed value.
TEST_F(EngineWiringIntegration, ARunFormIntentHandsItsTaskToTheOpenForm) {
    auto form = openCreatedForm(kNoteAndScan);
    ASSERT_NE(form, nullptr) << problems();
    auto note = fieldNamed(*form, "Note");
    ASSERT_NE(note, nullptr);
    note->setValue("Sent by the header");

    // The task does not go through the form's view this time, but from a field through its
    // application to the application's view model. Just the right view model can pass it to the
    // open form.
    note->viewModel()->application()->viewModel()->onIntent(
        std::make_shared<view::application::RunForm>(
            FormTask{FormTaskAdvance{form->refreshParams(), true}}));
    EXPECT_EQ(submittedNote(), "Sent by the header");
}

TEST_F(EngineWiringIntegration, AnUploadInProgressHoldsTheSubmitBack) {
    auto form = openCreatedForm(kNoteAndScan);
    ASSERT_NE(form, nullptr) << problems();
    auto scan = fieldNamed(*form, "Scan");
    ASSERT_NE(scan, nullptr);
    // Copies the present state and changes the copy, which then replaces the old state as a whole.
    // The qualified call asks for the base class's state, and the cast relies on Scan being an
    // attachment.
    auto uploading = std::make_shared<view::AttachmentState>(
        static_cast<const view::AttachmentState&>(*scan->Widget::state()));
    uploading->status = view::AttachmentState::Uploading{40};
    scan->viewModel()->update(uploading);

    views->form->dispatch(FormTaskAdvance{form->refreshParams(), true});
    // The form answers the held submit with an effect, so its arrival shows that the submit has
    // been dealt with. Only then does it mean something that no request is found.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return views->screens->read([&] { return !views->screens->formEffects.empty(); });
    })) << problems();
    views->screens->read([&] {
        EXPECT_TRUE(std::holds_alternative<FormEffectSubmitFailedUploadingInProgress>(
            views->screens->formEffects.front()));
        return 0;
    });
    // Runs what is still queued first, so that a submit sent after the effect would be noticed
    // too.
    drainMainQueue();
    EXPECT_TRUE(server.requests("PATCH", caseApi->apiPath() + kReview).empty());
}

TEST_F(EngineWiringIntegration, AFieldTheServerRejectsShowsTheServersMessage) {
    // The answer names the field as ".Note" on the page "content". The text to be shown is
    // "localizedValue", not the error's "message".
    caseApi->setAnswer(
        "PATCH", kReview,
        {422,
         R"({"errorClassification": "Validation fail", "localizedValue": "Fix the form",)"
         R"( "errorDetails": [{"message": "Error_Validation_Fail",)"
         R"( "localizedValue": "Too long", "erroneousInputOutputIdentifier": "content",)"
         R"( "erroneousInputOutputFieldInPage": ".Note"}]})",
         {{"Content-Type", "application/json"}}});
    auto form = openCreatedForm(kNoteAndScan);
    ASSERT_NE(form, nullptr) << problems();
    auto note = fieldNamed(*form, "Note");
    ASSERT_NE(note, nullptr);

    views->form->dispatch(FormTaskAdvance{form->refreshParams(), true});
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !note->state()->error.isNone(); })) << problems();
    EXPECT_EQ(note->state()->error, view::FieldStateError::remoteValidation("Too long"));
    // The error belongs to the named field alone; its neighbour stays without one.
    EXPECT_TRUE(fieldNamed(*form, "Scan")->state()->error.isNone());
}

// One field to edit, one read-only and one hidden: the first two belong in a refresh, the third
// does not.
constexpr const char* kShownReadOnlyAndHidden =
    R"([{"type": "TextInput", "config": {"value": "@P .Note", "label": "Note"}},)"
    R"( {"type": "TextInput", "config": {"value": "@P .Shown", "label": "Shown", "readOnly": true}},)"
    R"( {"type": "TextInput", "config": {"value": "@P .Hidden", "label": "Hidden",)"
    R"( "visibility": false}}])";

TEST_F(EngineWiringIntegration, ARefreshSendsTheVisibleFieldsToTheRefreshEndpoint) {
    auto form = openCreatedForm(kShownReadOnlyAndHidden);
    ASSERT_NE(form, nullptr) << problems();
    fieldNamed(*form, "Note")->setValue("Typed");
    const std::string eTag = caseApi->currentETag();

    views->form->dispatch(FormTaskRefresh{});
    // The refresh goes to the review action's path with "/refresh" behind it, so it can be told
    // from a submit by its path.
    const std::string refresh = caseApi->apiPath() + kReview + "/refresh";
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !server.requests("PATCH", refresh).empty(); }))
        << problems();
    // Lets further work finish before the requests are counted, so a second refresh would be seen.
    drainMainQueue();
    const auto requests = server.requests("PATCH", refresh);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query, "viewType=form");
    EXPECT_EQ(requests[0].header("If-Match"), eTag);
    const JsonElement body = parseJson(requests[0].body);
    const JsonElement* contextData = body.asObject().find("contextData");
    ASSERT_NE(contextData, nullptr) << requests[0].body;
    EXPECT_FALSE(contextData->asBool());
    // A plain refresh names no page of interest: the key is left out, not sent as null.
    EXPECT_EQ(body.asObject().find("interestPage"), nullptr);
    const JsonElement* content = body.asObject().find("content");
    ASSERT_NE(content, nullptr) << requests[0].body;
    EXPECT_EQ(content->asObject().find("Note")->asString(), "Typed");
    // Read-only fields are sent as well, even without a value; what keeps a field out is being
    // hidden.
    EXPECT_NE(content->asObject().find("Shown"), nullptr) << requests[0].body;
    EXPECT_EQ(content->asObject().find("Hidden"), nullptr) << requests[0].body;
    // Nothing was submitted.
    EXPECT_TRUE(server.requests("PATCH", caseApi->apiPath() + kReview).empty());
}

// The refreshed case merges into the form on screen: what the user typed stays, the fields nobody
// edits take the server's values.
TEST_F(EngineWiringIntegration, ARefreshedCaseReachesTheFieldsNobodyEdits) {
    auto form = openCreatedForm(kShownReadOnlyAndHidden);
    ASSERT_NE(form, nullptr) << problems();
    auto note = fieldNamed(*form, "Note");
    auto shown = fieldNamed(*form, "Shown");
    ASSERT_TRUE(note && shown);
    // The focus marks Note as the field the user is working on, which is what protects its text
    // from the merge.
    note->focus();
    note->setValue("Typed");
    std::string refreshed = reviewDocument(kShownReadOnlyAndHidden);
    // The server sends another text for Note as well. A merge that overwrote the edited field
    // would therefore be caught, while one without a new value would prove nothing.
    replaceAll(refreshed, "\"Note\": null",
               "\"Note\": \"From the server\", \"Shown\": \"Computed\"");
    caseApi->setAnswer("PATCH", std::string(kReview) + "/refresh", {200, refreshed, {}});

    views->form->dispatch(FormTaskRefresh{});
    // Shown taking its new value is the sign that the merge has happened; before that, the check
    // on Note would pass for the wrong reason.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return shown->state()->value == "Computed"; }))
        << problems();
    drainMainQueue();
    EXPECT_EQ(note->state()->value, "Typed");
    // The live widgets stayed.
    EXPECT_EQ(fieldNamed(*form, "Note"), note);
}

// A widget reaches each screen's wrapper through the application, and the wrapper serves that
// screen's own widget host: its tree and its opened state.
TEST_F(EngineWiringIntegration, EachFormAndCaseScreenServesItsOwnWidgetHost) {
    auto form = openCreatedForm(kNoteAndScan);
    ASSERT_NE(form, nullptr) << problems();
    ASSERT_FALSE(visibleStack().empty());
    const ViewId landing = visibleStack().front();
    // The landing page loads on its own and may be ready later than the form.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        auto ready = readyComposed(landing);
        return ready && ready->rootWidget();
    })) << problems();
    std::shared_ptr<view::Application> application =
        fieldNamed(*form, "Note")->viewModel()->application();
    // Pairs each screen's id with the tree it should serve; a wrapper that answered for the other
    // screen would give the wrong root.
    for (const auto& [viewId, root] : std::vector<std::pair<ViewId, view::WidgetPtr>>{
             {FORM_VIEW_ID, form->rootWidget()}, {landing, readyComposed(landing)->rootWidget()}}) {
        SCOPED_TRACE(viewId.toString());
        std::shared_ptr<view::View> screen =
            application->screen(view::IdRef::make<view::AdapterViewId>(viewId));
        auto reader = std::dynamic_pointer_cast<view::WidgetHostReader>(screen->viewModel());
        ASSERT_TRUE(reader);
        // The very same tree as the rendered state holds, not an equal copy.
        EXPECT_EQ(reader->hostRootWidget(), root);
        auto opened = std::dynamic_pointer_cast<const view::WidgetHostState::Opened>(
            reader->widgetHostState());
        ASSERT_TRUE(opened);
        EXPECT_FALSE(opened->loading);
        EXPECT_EQ(opened->rootWidget, root);
    }
}

// Reloading a root screen shows its list again; a root that is a form keeps its tree and asks the
// server nothing.
TEST_F(EngineWiringIntegration, ReloadingARootFormScreenKeepsItsTreeAndLoadsNothing) {
    start();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !visibleStack().empty(); })) << problems();
    const ViewId landing = visibleStack().front();
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        auto ready = readyComposed(landing);
        return ready && ready->rootWidget();
    })) << problems();
    const view::WidgetPtr root = readyComposed(landing)->rootWidget();
    // Lets loads that are still on their way finish, so the count taken next is a steady base for
    // the comparison.
    drainMainQueue();
    const std::size_t requests = server.requests().size();

    // Calls the view as a host would on pull to refresh; the view passes the wish on to its
    // engine.
    views->composed.at(landing)->refresh();
    drainMainQueue();
    EXPECT_EQ(server.requests().size(), requests);
    // The same pointer as before: the tree was neither dropped nor built again.
    EXPECT_EQ(readyComposed(landing)->rootWidget(), root);
    std::shared_ptr<view::View> screen =
        root->viewModel()->application()->screen(view::IdRef::make<view::AdapterViewId>(landing));
    auto reader = std::dynamic_pointer_cast<view::WidgetHostReader>(screen->viewModel());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->hostRootWidget(), root);
}

// A landing page whose tree cannot be built ends its loading without waiting out the widget
// host's limit (the clock does not move).
TEST_F(EngineWiringIntegration, ALandingPageThatCannotBeBuiltStopsLoadingAtOnce) {
    std::string document = CaseApiServerModule::fixture("case.json");
    // Renaming the key keeps the document valid JSON, so the answer still parses and the failure
    // comes later, when the tree is built without its root.
    replaceAll(document, "\"root\":", "\"qxNoRoot\":");
    const std::map<std::string, std::string> json = {{"Content-Type", "application/json"}};
    for (const char* page : {"/pages/Home", "/pages/Worklist"})
        caseApi->setAnswer("GET", page, {200, document, json});
    start();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !visibleStack().empty(); })) << problems();
    const ViewId landing = visibleStack().front();
    // Either page will do, as the test does not assume which of the two is loaded first.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return !server.requests("GET", caseApi->apiPath() + "/pages/Home").empty() ||
               !server.requests("GET", caseApi->apiPath() + "/pages/Worklist").empty();
    })) << problems();
    // Looks at the latest state: it must exist and no longer be loading. The view's tree stays
    // absent, as the next check shows.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return views->screens->read([&] {
            auto found = views->screens->composed.find(landing);
            return found != views->screens->composed.end() && found->second &&
                   !found->second->loading();
        });
    })) << problems();
    EXPECT_FALSE(readyComposed(landing) && readyComposed(landing)->rootWidget());
    // The build's own failure ended the wait, not the limit.
    EXPECT_NE(problems().find("ERROR WidgetHostViewModel: Unexpected error"), std::string::npos)
        << problems();
    // With the clock standing still the limit cannot pass, and the log confirms that nothing timed
    // out.
    EXPECT_EQ(problems().find("Timed out"), std::string::npos) << problems();
}

// On a form with a when-condition every reported change asks the server for a refresh, which
// merges into the form and lets the form leave its refresh.
TEST_F(EngineWiringIntegration, AChangeOnAFormWithAWhenConditionRefreshesItThroughTheServer) {
    std::string document = reviewDocument(
        R"([{"type": "TextInput", "config": {"value": "@P .Note", "label": "Note"}},)"
        R"( {"type": "TextInput", "config": {"value": "@P .Shown", "label": "Shown",)"
        R"( "visibility": "@W qxWhen"}}])");
    // Gives the condition the value true in the case's content, so Shown is visible from the start
    // and can take the server's value.
    replaceAll(document, R"("context_data": {"caseInfo": {"content": {"qyID": "O-1001"}}})",
               R"("context_data": {"caseInfo": {"content": {"qyID": "O-1001",)"
               R"( "summary_of_when_conditions__": {"qxWhen": true}}}})");
    // Copied after the condition was added, so the refreshed case still carries it and Shown stays
    // visible.
    std::string refreshed = document;
    // Note stays null in the server's answer. The text typed into it has to survive that too.
    replaceAll(refreshed, "\"Note\": null", "\"Note\": null, \"Shown\": \"Computed\"");
    caseApi->setAnswer("PATCH", std::string(kReview) + "/refresh", {200, refreshed, {}});
    auto form = openCreatedDocument(document);
    ASSERT_NE(form, nullptr) << problems();
    auto note = fieldNamed(*form, "Note");
    auto shown = fieldNamed(*form, "Shown");
    ASSERT_TRUE(note && shown);

    // Enters the text as a user does, focus, typing, leaving the field. No task is dispatched
    // here: the change itself has to bring about the refresh.
    note->focus();
    note->setValue("Typed");
    note->unfocus();
    const std::string refresh = caseApi->apiPath() + kReview + "/refresh";
    ASSERT_TRUE(pumpMainQueueUntil([&] { return shown->state()->value == "Computed"; }))
        << problems();
    // The new value may show before the form has left its refresh, so the end of loading is
    // awaited separately.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !form->loading(); })) << problems();
    // One edit leads to one request; the values merged in from the server must not count as a
    // change and ask again.
    EXPECT_EQ(server.requests("PATCH", refresh).size(), 1u);
    EXPECT_EQ(note->state()->value, "Typed");
}

TEST_F(EngineWiringIntegration, RequiredFieldsLeftEmptyStopTheSubmit) {
    auto form = openCreatedForm(
        R"([{"type": "TextInput", "config": {"value": "@P .Note", "label": "Note", "required": true}},)"
        R"( {"type": "Checkbox", "config": {"value": "@P .Agreed", "label": "Agreed", "required": true}}])");
    ASSERT_NE(form, nullptr) << problems();
    auto note = fieldNamed(*form, "Note");
    ASSERT_NE(note, nullptr);
    // Blanks alone do not fill a required field.
    note->setValue("   ");

    views->form->dispatch(FormTaskAdvance{form->refreshParams(), true});
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !note->state()->error.isNone(); })) << problems();
    EXPECT_EQ(note->state()->error, view::FieldStateError::required());
    // The check does not stop at the first empty field: the untouched checkbox gets its error as
    // well.
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return !fieldNamed(*form, "Agreed")->state()->error.isNone(); }));
    drainMainQueue();
    EXPECT_TRUE(server.requests("PATCH", caseApi->apiPath() + kReview).empty());
}

TEST_F(EngineWiringIntegration, TheShellDownloadsAnAttachmentIntoAFileOfItsOwn) {
    // The file name comes with the answer's header; the test compares the bytes and takes the path
    // from the status.
    caseApi->setAttachment(
        "A-1", {"qx scan bytes", {{"Content-Disposition", "attachment;filename=qxScan.bin"}}});
    start();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return readyShell() != nullptr && views->shell; }));

    // Shared with the callback, which keeps both alive for as long as it is held. The lock is
    // needed because the statuses need not arrive on the test's thread.
    auto statuses = std::make_shared<std::vector<view::AttachmentState::Status>>();
    auto mutex = std::make_shared<std::mutex>();
    views->shell->downloadAttachment(
        "A-1", [statuses, mutex](const view::AttachmentState::Status& status) {
            std::lock_guard lock(*mutex);
            statuses->push_back(status);
        });
    std::optional<std::string> path;
    // Waits until the newest status is Ready, which carries the path of the written file. The lock
    // is released after each look, so the callback can go on adding.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        std::lock_guard lock(*mutex);
        if (!statuses->empty())
            if (const auto* ready = std::get_if<view::AttachmentState::Ready>(&statuses->back()))
                path = ready->filePath;
        return path.has_value();
    })) << problems()
        << statusText(*statuses, *mutex);
    EXPECT_EQ(test::readFile(*path), "qx scan bytes");
    std::lock_guard lock(*mutex);
    // The download has to announce itself before it delivers; the list cannot be empty here, since
    // Ready was found in it.
    EXPECT_TRUE(std::holds_alternative<view::AttachmentState::Downloading>(statuses->front()));
}

TEST_F(EngineWiringIntegration, BackAtARootAsksForConfirmation) {
    start();
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return readyShell() != nullptr && visibleStack().size() == 1; }));
    // Puts the back task on the controller's own stream, past any view, as nothing on the
    // recording shell stands for a back button.
    facade->controller()->taskSubject()->onNext(toRequest(ApplicationTask{ApplicationBackTask{}}));
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return views->screens->read([&] { return !views->screens->shellEffects.empty(); });
    }));
    views->screens->read([&] {
        EXPECT_TRUE(std::holds_alternative<ApplicationShellEffectConfirmBack>(
            views->screens->shellEffects.front()));
        return 0;
    });
    // At the root there is nothing to go back to, so the view stays and just the question is
    // asked.
    EXPECT_EQ(visibleStack().size(), 1u);
}

}  // namespace
}  // namespace orvane
