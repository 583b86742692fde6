#pragma once
// The engine's back action: a task deferred to the sink it is sent to on each click.

#include <memory>
#include <string>

#include "Orvane/Engine/Contract/Clickable.h"
#include "Orvane/Engine/Deferred.h"
#include "Orvane/Model/Record.h"

namespace orvane {

template <class T>
class ActionImplBack final : public ActionBack {
  public:
    explicit ActionImplBack(Deferred<T> deferredTask)
        : deferredTask_(std::move(deferredTask)), clickable_(deferredTask_.asClickable()) {}

    static std::shared_ptr<ActionImplBack> make(T task, std::shared_ptr<Sink<T>> sink) {
        return std::make_shared<ActionImplBack>(Deferred<T>(std::move(task), std::move(sink)));
    }

    const Deferred<T>& deferredTask() const { return deferredTask_; }

    void click() override { clickable_->click(); }

    bool equals(const ActionBack& other) const override {
        const auto* same = dynamic_cast<const ActionImplBack*>(&other);
        return same && same->deferredTask_ == deferredTask_;
    }
    // "Back(deferredTask=Deferred(value=...))"
    std::string toString() const override {
        return "Back(deferredTask=Deferred(value=" + textOf(deferredTask_.value()) + "))";
    }

  private:
    Deferred<T> deferredTask_;
    std::shared_ptr<Clickable> clickable_;
};

}  // namespace orvane
