#pragma once
// The application controller: owns the view stacks and carries out the application tasks that
// screens, the facade and the adapters publish as requests, one request at a time on the
// computation pool. Every request's completion runs on the handler thread, also after a failure;
// a failure is logged and reported to the application shell with a retry of the request's task.
// It also passes the host's lifecycle on to the stacks.

#include <memory>
#include <optional>

#include "Orvane/Application/Controller/BindersManager.h"
#include "Orvane/Engine/ApplicationTasks.h"
#include "Orvane/Runtime/Scope.h"

namespace orvane::core {

// Where the controller works; tests hand in executors they drive.
struct ControllerExecutors {
    ExecutorPtr main = mainExecutor();
    ExecutorPtr computation = computationExecutor();
    ExecutorPtr handler = handlerExecutor();
};

class Application final : public Lifecycle, public std::enable_shared_from_this<Application> {
  public:
    // Starts the task pipeline at once: requests published before onCreate() are handled too.
    static std::shared_ptr<Application> make(std::shared_ptr<ApplicationTaskSubject> taskSubject,
                                             std::shared_ptr<StackBinderFactory> viewBinderFactory,
                                             ControllerExecutors executors = {});

    const std::shared_ptr<ApplicationTaskSubject>& taskSubject() const { return taskSubject_; }
    BindersManager& binderManager() { return *binderManager_; }
    const std::shared_ptr<LifecycleSubject>& lifecycleState() const { return lifecycleState_; }

    void onCreate() override;
    void onStart() override;
    void onStop() override;
    // Ends the pipeline: no request is handled afterwards.
    void onDestroy() override;

    Scope& scope() { return scope_; }
    bool isDisposed() const { return scope_.isDisposed(); }
    void dispose() { scope_.dispose(); }

  private:
    struct Token {};

  public:
    Application(Token, std::shared_ptr<ApplicationTaskSubject> taskSubject,
                std::shared_ptr<StackBinderFactory> viewBinderFactory,
                ControllerExecutors executors);

  private:
    void start();
    void process(const ApplicationRequest& request);
    void report(const ApplicationTask& task, const ErrorPtr& error);

    void handle(const ApplicationTask& task);
    void ensureFormIsClosed(const std::optional<ApplicationTask>& task,
                            const std::function<void()>& action);
    void sow(const std::vector<SeedTaskComposed>& seeds, const ApplicationTaskRef& postSowTask);
    void sow(const SeedTaskComposed& seed);
    bool caseAlreadyShown(const SeedTaskComposed& seed) const;
    BinderPtr buildBinder(const SeedTaskComposed& seed);
    ViewId resolveViewId(const ViewId& viewId) const;
    void reloadView(const BinderPtr& binder);
    void backView();

    const std::shared_ptr<ApplicationTaskSubject> taskSubject_;
    const ControllerExecutors executors_;
    Scope scope_;
    const std::shared_ptr<StackBinderFactory> viewBinderFactory_;
    const std::shared_ptr<LifecycleSubject> lifecycleState_;
    const std::unique_ptr<BindersManager> binderManager_;
};

}  // namespace orvane::core
