/*
 * Lets a test check the order of calls across several binders: each double appends lines that
 * start with its own name to the EventLog it was given, so shell, form and screens end up in a
 * single sequence. The factory hands out the doubles and keeps the shell and form it made last
 * within the test's reach. Work queued on the executors runs when the test drains them, so its log
 * lines appear at a point the test picks.
 */
#pragma once
// Doubles of the view binders for controller and view-stack tests: each binder writes its
// lifecycle calls and the tasks it receives to one shared log, and the three executors of the
// controller are manual ones the test drives.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>

#include "Orvane/Application/Controller/ApplicationController.h"
#include "Orvane/Runtime/ManualExecutor.h"
#include "Orvane/Tests/Runtime/ManualWait.h"
#include "Orvane/Tests/Runtime/RuntimeTestSupport.h"
#include "Platform/Foundation/Overloaded.h"

namespace orvane::testing {

// "Root(3@1)" or "Simple(4@1)": short names for log lines.
inline std::string shortName(const ViewId& viewId) {
    return std::string(viewId.isRoot() ? "Root(" : "Simple(") + std::to_string(viewId.id()) + "@" +
           std::to_string(viewId.navigationId().id) + ")";
}

// Base is one of the binder interfaces. The lifecycle overrides all go through record(), so a line
// reads as name, space, call, for example "form onStart".
template <class Base>
class RecordingBinder : public Base {
  public:
    RecordingBinder(ViewId viewId, std::string name, std::shared_ptr<EventLog> log)
        : viewId_(std::move(viewId)), name_(std::move(name)), log_(std::move(log)) {}

    const ViewId& viewId() const override { return viewId_; }
    void onCreate() override { record("onCreate"); }
    void onStart() override { record("onStart"); }
    void onStop() override { record("onStop"); }
    void onDestroy() override { record("onDestroy"); }
    void onShow() override { record("onShow"); }
    void onHide() override { record("onHide"); }
    std::string toString() const override { return name_; }

    // The next onCreate() throws this text.
    std::optional<std::string> failOnCreate;

  protected:
    // The line is written before the check, so a failing onCreate still shows in the log.
    // std::exchange empties failOnCreate as it throws: with "binder broke" set, the first onCreate
    // throws that text and a second one only logs. Other calls leave the field alone.
    void record(const std::string& what) {
        log_->add(name_ + " " + what);
        if (what == "onCreate" && failOnCreate)
            throw IllegalStateException(*std::exchange(failOnCreate, std::nullopt));
    }

  private:
    ViewId viewId_;
    std::string name_;
    std::shared_ptr<EventLog> log_;
};

class ShellDouble final : public RecordingBinder<ApplicationShellStackBinder> {
  public:
    using RecordingBinder::RecordingBinder;
    // The line ends in "no retry" when no failed task came with the error, else in "retry" and the
    // task's text, so one string comparison checks both parts.
    void reportError(const ErrorPtr& error, std::optional<ApplicationTask> failedTask) override {
        record("reportError " + error->localizedDescription() +
               (failedTask ? " retry " + orvane::toString(*failedTask) : std::string(" no retry")));
    }
    void back(bool confirmed) override { record(confirmed ? "back confirmed" : "back"); }
    void openCase(const CommonTaskOpenCase& task) override {
        record("openCase " + task.caseId +
               (task.postOpenAction ? " then " + orvane::toString(*task.postOpenAction) : ""));
    }
};

class FormDouble final : public RecordingBinder<FormStackBinder> {
  public:
    using RecordingBinder::RecordingBinder;
    bool active() const override { return isActive; }
    void open(const FormTaskOpen& task) override {
        // Only a create-case task has its class name logged; any other kind of task becomes "open
        // form".
        const auto* create = std::get_if<FormOpenCreateCase>(&task);
        record("open " + (create ? create->className : std::string("form")));
    }
    void openCase(const CommonTaskOpenCase& task) override { record("openCase " + task.caseId); }
    // A null postCloseTask is allowed and logged as "nothing", so an unconfirmed close without one
    // gives "close then nothing".
    void close(bool confirmed, ApplicationTaskRef postCloseTask) override {
        record(std::string(confirmed ? "close confirmed" : "close") + " then " +
               (postCloseTask ? orvane::toString(*postCloseTask) : std::string("nothing")));
    }
    void refresh() override { record("refresh"); }
    void dispatch(const FormTask& task) override { record("dispatch " + orvane::toString(task)); }

    // For the test to set: open() and close() only log and leave it as it is.
    std::atomic<bool> isActive{false};
};

class ComposedDouble final : public RecordingBinder<ComposedStackBinder> {
  public:
    ComposedDouble(const SeedTaskComposed& seed, std::shared_ptr<EventLog> log)
        : RecordingBinder(seed.viewId, shortName(seed.viewId), std::move(log)) {
        // The case id is taken only when the seed has request params and they hold a
        // SeedRequestCase. Otherwise caseId stays empty and shownCaseId() returns nullopt.
        if (seed.requestParams)
            if (const auto* params = std::get_if<SeedRequestCase>(&*seed.requestParams))
                caseId = params->caseId;
    }
    void reload() override { record("reload"); }
    void back() override { record("back"); }
    std::optional<std::string> shownCaseId() const override { return caseId; }

    std::optional<std::string> caseId;
};

class BinderFactoryDouble final : public StackBinderFactory {
  public:
    explicit BinderFactoryDouble(std::shared_ptr<EventLog> log) : log_(std::move(log)) {}

    std::shared_ptr<ApplicationShellStackBinder> applicationShell() override {
        return shell = std::make_shared<ShellDouble>(APPLICATION_SHELL_VIEW_ID, "shell", log_);
    }
    std::shared_ptr<FormStackBinder> form() override {
        return formBinder = std::make_shared<FormDouble>(FORM_VIEW_ID, "form", log_);
    }
    std::shared_ptr<ComposedStackBinder> composed(const SeedTaskComposed& seed) override {
        auto binder = std::make_shared<ComposedDouble>(seed, log_);
        // Written by the factory and not by the binder's constructor, so a ComposedDouble that a
        // test builds itself leaves no "made" line.
        log_->add(binder->toString() + " made");
        return binder;
    }

    // Both pointers are null until the matching factory method runs, and a further call replaces
    // them with the newer double.
    std::shared_ptr<ShellDouble> shell;
    std::shared_ptr<FormDouble> formBinder;

  private:
    std::shared_ptr<EventLog> log_;
};

// The main thread, the computation pool and the handler thread, run by the test.
struct ManualExecutors {
    // Must stay declared before the executors, whose initialisers read it. All three share it, so
    // one signal covers work for any of them.
    std::shared_ptr<WorkSignal> posted = std::make_shared<WorkSignal>();
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>("main", posted);
    std::shared_ptr<ManualExecutor> computation =
        std::make_shared<ManualExecutor>("computation", posted);
    std::shared_ptr<ManualExecutor> handler = std::make_shared<ManualExecutor>("handler", posted);

    core::ControllerExecutors controller() const { return {main, computation, handler}; }
    // Runs everything queued, and what that queues, until all three are idle; returns how many
    // items ran.
    std::size_t drain() const {
        std::size_t ran = 0;
        // Each round runs all three queues, and the loop ends at the first round that runs
        // nothing: rounds of 3, 1 and 0 items return 4. C++ leaves the order of the calls in this
        // sum open, so a test must not rely on which queue goes first within a round.
        while (const std::size_t step = computation->runAll() + handler->runAll() + main->runAll())
            ran += step;
        return ran;
    }
    // Runs the three until `done` (drainManualUntil).
    [[nodiscard]] bool runUntil(
        const std::function<bool()>& done,
        std::source_location where = std::source_location::current()) const {
        // The default for where is evaluated at the call site, so it names the line of the test
        // that waits, not this one.
        return drainManualUntil(
            *posted, [this] { return drain(); }, done, kTestWaitLimit, "runUntil's condition",
            where);
    }
};

// A seed for the stack of navigation item `nav`: its root when `root`, else pushed on it.
inline SeedTaskComposed seed(bool root, std::int32_t nav, bool visible = true,
                             std::optional<std::string> caseId = std::nullopt) {
    return SeedTaskComposed::buildCase({root, NavigationItemId{nav}}, "", "", std::move(caseId),
                                       std::nullopt, visible);
}

}  // namespace orvane::testing
