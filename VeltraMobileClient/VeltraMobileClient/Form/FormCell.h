#pragma once
// The root of the form's rows: a view that knows the form screen showing it and holds the
// subscription of its visibility, cancelled with the cell. Also the roles a row or a screen takes
// for the read-only values inside it: the context their actions run in (inside a form, able to
// show a toast) and the container that lays out again when a value changes size. Main thread
// only.

#include <functional>
#include <memory>
#include <string>

#include "Orvane/Runtime/Subscription.h"
#include "Platform/UIKit/UIView.h"

class FormViewController;
namespace orvane::view {
class Subscriber;
}

// Marks an object in whose context read-only values and their actions run.
class GadgetContext {
  public:
    virtual ~GadgetContext() = default;
};
// A context inside a form.
class FormGadgetContext : public virtual GadgetContext {};
// A context that can show a toast.
class ToastPresentableGadgetContext : public virtual GadgetContext {
  public:
    virtual void showToast(const std::string& message) = 0;
};

// A container whose height follows its content: a value that changes size hands it the change.
class LayoutUpdateDelegate {
  public:
    virtual ~LayoutUpdateDelegate() = default;
    virtual void performLayoutUpdate(const std::function<void()>& changes) = 0;
};

class FormCell : public UIView {
  public:
    explicit FormCell(CGRect frame = CGRectZero) : UIView(frame) {}
    std::string kind() const override { return "FormCell"; }

    // Null until the factory links the cell, and once the screen is gone.
    std::shared_ptr<FormViewController> formViewController() const {
        return formViewController_.lock();
    }
    void setFormViewController(std::weak_ptr<FormViewController> screen) {
        formViewController_ = std::move(screen);
    }
    // The visibility subscription, ended with the cell or by the next one given; a row that
    // follows its widget's states too does so on this one.
    const orvane::Subscription& disposable() const { return disposable_; }
    void setDisposable(std::shared_ptr<orvane::view::Subscriber> disposable);

    // One-time preparation after construction; cells that build subviews late override it and
    // call the base first.
    virtual void prepareSubviews() {}

  protected:
    // The cell seen as one of its roles, sharing its ownership.
    template <class Role>
    std::shared_ptr<Role> as() {
        return std::shared_ptr<Role>(shared_from_this(), dynamic_cast<Role*>(this));
    }
    // The toast of a gadget-hosting cell: on the form screen's view, or over the current screen
    // without one.
    void showFormToast(const std::string& message);
    // A layout change of a value inside the cell, animated over 0.35 s.
    static void animateLayoutUpdate(const std::function<void()>& changes);

  private:
    std::weak_ptr<FormViewController> formViewController_;
    orvane::Subscription disposable_;
};
