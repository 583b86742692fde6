#pragma once
// What the application controller and its view stacks need of the screens' view binders: the
// lifecycle every binder goes through, and the few tasks the controller sends to the three binder
// kinds. The concrete binders pair these with their engines; the factory makes them.

#include <memory>
#include <optional>
#include <string>

#include "Orvane/Engine/ApplicationTasks.h"
#include "Orvane/Engine/Lifecycle.h"
#include "Orvane/Engine/ViewId.h"
#include "Platform/Foundation/Error.h"

namespace orvane {

// Any screen's binder, as the view stacks drive it. Lifecycle calls come on the main thread.
class StackBinder : public Lifecycle {
  public:
    virtual const ViewId& viewId() const = 0;
    virtual void onShow() = 0;
    virtual void onHide() = 0;
    // The text form in log and error messages.
    virtual std::string toString() const {
        return "ViewBinder(viewId=" + viewId().toString() + ")";
    }
};

// The application shell: outside every stack.
class ApplicationShellStackBinder : public StackBinder {
  public:
    // A failed application request, with a retry of `failedTask` when there is one.
    virtual void reportError(const ErrorPtr& error, std::optional<ApplicationTask> failedTask) = 0;
    // "Back" at the root of a stack; the shell decides whether to confirm or leave.
    virtual void back(bool confirmed) = 0;
    // The common task that opens a case, delivered to the shell's common-task sink.
    virtual void openCase(const CommonTaskOpenCase& task) = 0;
};

// The single form screen: outside every stack.
class FormStackBinder : public StackBinder {
  public:
    // True while the form holds a ready form or is loading one.
    virtual bool active() const = 0;
    virtual void open(const FormTaskOpen& task) = 0;
    // The common task that opens a case, delivered to the form's common-task sink.
    virtual void openCase(const CommonTaskOpenCase& task) = 0;
    // Closes the form (asking the user where it must), then sends `postCloseTask` as a new
    // application request.
    virtual void close(bool confirmed, ApplicationTaskRef postCloseTask) = 0;
    virtual void refresh() = 0;
    // A task for the form's engine (a form header's action).
    virtual void dispatch(const FormTask& task) = 0;
};

// A composed screen: a page, a case or a search, in a stack.
class ComposedStackBinder : public StackBinder {
  public:
    virtual void reload() = 0;
    // The common task "back" with the screen's own view id.
    virtual void back() = 0;
    // The case the screen's ready state shows, when it shows one.
    virtual std::optional<std::string> shownCaseId() const = 0;
};

// Makes the binders; called off the main thread (native views are made later, on it).
class StackBinderFactory {
  public:
    virtual ~StackBinderFactory() = default;
    virtual std::shared_ptr<ApplicationShellStackBinder> applicationShell() = 0;
    virtual std::shared_ptr<FormStackBinder> form() = 0;
    // A composed screen whose initial task initialises it from `seed` (its view id resolved).
    virtual std::shared_ptr<ComposedStackBinder> composed(const SeedTaskComposed& seed) = 0;
};

}  // namespace orvane
