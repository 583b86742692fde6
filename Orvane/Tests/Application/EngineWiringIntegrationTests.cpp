// The facade with its default wiring against the local case API server: the controller's
// screens run on the screen engine, their views come from a recording view factory, and every
// service call reaches the server. Executors are the process's own; the main queue is pumped.

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <unordered_map>

#include "Orvane/Application/Facade/OrvaneApplicationBuilder.h"
#include "Orvane/Application/Facade/OrvaneApplicationImpl.h"
#include "Orvane/Engine/Contract/ScreenKinds.h"
#include "Orvane/Host/ViewFactory.h"
#include "Orvane/Runtime/UncaughtErrors.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "Orvane/Tests/Model/Fixtures.h"
#include "TestSupport/CaseApiServerModule.h"
#include "TestSupport/LocalServer.h"
#include "TestSupport/TestSupport.h"

namespace orvane {
namespace {

// What the views were given, for the test thread to read.
struct Screens {
    mutable std::mutex mutex;
    std::vector<std::string> made;
    std::vector<ApplicationShellState> shellStates;
    std::vector<ApplicationShellEffect> shellEffects;
    std::unordered_map<ViewId, ComposedState> composed;
    std::vector<FormState> formStates;

    template <class F>
    auto read(F&& f) const {
        std::lock_guard lock(mutex);
        return f();
    }
};

class ShellView final : public ApplicationShellView {
  public:
    explicit ShellView(std::shared_ptr<Screens> screens) : screens_(std::move(screens)) {}
    void render(const ApplicationShellState& state) override {
        std::lock_guard lock(screens_->mutex);
        screens_->shellStates.push_back(state);
    }
    void apply(const ApplicationShellEffect& effect) override {
        std::lock_guard lock(screens_->mutex);
        screens_->shellEffects.push_back(effect);
    }

  private:
    std::shared_ptr<Screens> screens_;
};

class CaseView final : public ComposedView {
  public:
    CaseView(ViewId id, std::shared_ptr<Screens> screens)
        : ComposedView(std::move(id)), screens_(std::move(screens)) {}
    void render(const ComposedState& state) override {
        std::lock_guard lock(screens_->mutex);
        screens_->composed[id()] = state;
    }
    void apply(const ComposedEffect&) override {}

  private:
    std::shared_ptr<Screens> screens_;
};

class FormScreen final : public FormView {
  public:
    explicit FormScreen(std::shared_ptr<Screens> screens) : screens_(std::move(screens)) {}
    void render(const FormState& state) override {
        std::lock_guard lock(screens_->mutex);
        screens_->formStates.push_back(state);
    }
    void apply(const FormEffect&) override {}

  private:
    std::shared_ptr<Screens> screens_;
};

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

  private:
    void record(std::string what, const std::shared_ptr<void>&) {
        EXPECT_TRUE(mainExecutor()->isCurrent());
        std::lock_guard lock(screens->mutex);
        screens->made.push_back(std::move(what));
    }
};

class EngineWiringIntegration : public VeltraTest {
  protected:
    EngineWiringIntegration() {
        server.install(caseApi);
        // The fixture's case: for the case the route of "/case/W-12" names, a created case, and
        // the channel's landing pages.
        std::string caseDocument = CaseApiServerModule::fixture("case.json");
        const std::map<std::string, std::string> json = {{"Content-Type", "application/json"}};
        for (const char* page : {"/pages/Home", "/pages/Worklist"})
            caseApi->setAnswer("GET", page, {200, caseDocument, json});
        CaseApiServerModule::Answer created{201, caseDocument, json};
        // The created case continues with its review assignment.
        replaceAll(created.body, "ASSIGN-WORKLIST O-1001!NEXT",
                   "ASSIGN-WORKLIST O-1001!REVIEW_FLOW");
        created.headers["ETag"] = caseApi->currentETag();
        created.headers["Location"] = caseApi->apiPath() + "/cases/O-1001";
        caseApi->setAnswer("POST", "/cases", created);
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
        facade = std::static_pointer_cast<OrvaneApplicationImpl>(builder.build());
    }
    ~EngineWiringIntegration() override {
        facade->onStop();
        facade->onDestroy();
        drainMainQueue();
        facade.reset();
        setUncaughtErrorHandler(nullptr);
        Logger::init(nullptr);
    }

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
        ASSERT_TRUE(pumpMainQueueUntil([&] { return delivered; }));
        facade->onCreate();
        facade->onStart();
    }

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
        std::vector<ViewId> ids;
        auto state = facade->controller()->binderManager().state();
        for (const auto& [id, binders] : state->stacks())
            if (state->navigationId() && id == *state->navigationId())
                for (const auto& binder : binders)
                    ids.push_back(binder->viewId());
        return ids;
    }
    static std::string statusText(const std::vector<AttachmentStatus>& statuses,
                                  std::mutex& mutex) {
        std::lock_guard lock(mutex);
        std::string text = "statuses:";
        for (const auto& status : statuses)
            text += " " + std::to_string(status.index());
        return text;
    }
    // The engine's warnings and errors, for failure messages.
    std::string problems() const {
        std::string text;
        for (const auto& line : logger->lines())
            if (line.rfind("DEBUG", 0) != 0)
                text += line + "\n";
        return text;
    }
    std::shared_ptr<ComposedModelReady> readyComposed(const ViewId& id) const {
        return views->screens->read([&]() -> std::shared_ptr<ComposedModelReady> {
            auto found = views->screens->composed.find(id);
            if (found == views->screens->composed.end())
                return nullptr;
            return std::dynamic_pointer_cast<ComposedModelReady>(found->second);
        });
    }

    LocalServer server;
    std::shared_ptr<CaseApiServerModule> caseApi = std::make_shared<CaseApiServerModule>();
    std::shared_ptr<testing::RecordingLogger> logger = std::make_shared<testing::RecordingLogger>();
    std::shared_ptr<RecordingViews> views = std::make_shared<RecordingViews>();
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
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return facade->controller()->binderManager().state()->stacks().size() == 2; }));
    const ViewId landing = visibleStack().front();
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return views->screens->read([&] { return views->screens->composed.count(landing) > 0; });
    }));

    const std::string caseUrl = server.url(caseApi->appPath() + "/case/W-12");
    ASSERT_TRUE(facade->tryOpen(caseUrl));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return visibleStack().size() == 2; }));
    const ViewId opened = visibleStack().back();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return readyComposed(opened) != nullptr; })) << problems();
    ASSERT_NE(readyComposed(opened)->rootWidget(), nullptr);
    EXPECT_EQ(readyComposed(opened)->rootWidget()->caseId(), "ORG-APP-WORK W-12");

    // Requests are handled in order: once a later case is on the stack, the repeated one has
    // been handled and skipped.
    ASSERT_TRUE(facade->tryOpen(caseUrl));
    ASSERT_TRUE(facade->tryOpen(server.url(caseApi->appPath() + "/case/W-13")));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return visibleStack().size() >= 3; }));
    drainMainQueue();
    EXPECT_EQ(visibleStack().size(), 3u);
    EXPECT_EQ(
        server.requests("GET", caseApi->apiPath() + "/cases/ORG-APP-WORK W-12/views/qyDetails")
            .size(),
        1u);
}

TEST_F(EngineWiringIntegration, ACreatedCaseOpensInTheFormAndAdvanceSendsIfMatch) {
    start();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return readyShell() != nullptr && views->shell; }));
    views->shell->createCase("Org-App-Work-Order", "qyStartCase");

    std::shared_ptr<FormModelReady> form;
    ASSERT_TRUE(pumpMainQueueUntil([&] {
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

    const std::string eTag = caseApi->currentETag();
    ASSERT_TRUE(views->form);
    views->form->dispatch(FormTaskAdvance{form->refreshParams(), true});
    const std::string review =
        caseApi->apiPath() + "/assignments/ASSIGN-WORKLIST O-1001!REVIEW_FLOW/actions/Review";
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !server.requests("PATCH", review).empty(); }));
    EXPECT_EQ(server.requests("PATCH", review).front().header("If-Match"), eTag);
}

TEST_F(EngineWiringIntegration, TheShellDownloadsAnAttachmentIntoAFileOfItsOwn) {
    caseApi->setAttachment(
        "A-1", {"qx scan bytes", {{"Content-Disposition", "attachment;filename=qxScan.bin"}}});
    start();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return readyShell() != nullptr && views->shell; }));

    auto statuses = std::make_shared<std::vector<AttachmentStatus>>();
    auto mutex = std::make_shared<std::mutex>();
    views->shell->downloadAttachment("A-1", [statuses, mutex](const AttachmentStatus& status) {
        std::lock_guard lock(*mutex);
        statuses->push_back(status);
    });
    std::optional<std::string> path;
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        std::lock_guard lock(*mutex);
        if (!statuses->empty())
            if (const auto* ready = std::get_if<AttachmentStatusReady>(&statuses->back()))
                path = ready->filePath;
        return path.has_value();
    })) << problems()
        << statusText(*statuses, *mutex);
    EXPECT_EQ(test::readFile(*path), "qx scan bytes");
    std::lock_guard lock(*mutex);
    EXPECT_TRUE(std::holds_alternative<AttachmentStatusDownloading>(statuses->front()));
}

TEST_F(EngineWiringIntegration, BackAtARootAsksForConfirmation) {
    start();
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return readyShell() != nullptr && visibleStack().size() == 1; }));
    facade->controller()->taskSubject()->onNext(toRequest(ApplicationTask{ApplicationBackTask{}}));
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return views->screens->read([&] { return !views->screens->shellEffects.empty(); });
    }));
    views->screens->read([&] {
        EXPECT_TRUE(std::holds_alternative<ApplicationShellEffectConfirmBack>(
            views->screens->shellEffects.front()));
        return 0;
    });
    EXPECT_EQ(visibleStack().size(), 1u);
}

}  // namespace
}  // namespace orvane
