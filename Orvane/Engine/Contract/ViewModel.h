#pragma once
// The common part of every screen model: whether the screen waits for the server, its back
// action, the errors reported for it, and whether it is active. Models are built and changed on
// the handler thread; views read them on the main thread and subscribe to their properties,
// whose callbacks run on the main thread while the model is active. A model owns a scope of the
// work tied to it; disposing it ends its properties and every subscription made through them.
// Models have identity only: no value equality and no copies.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Orvane/Engine/Contract/Clickable.h"
#include "Orvane/Engine/Contract/OrvaneError.h"
#include "Orvane/Engine/Contract/Property.h"
#include "Orvane/Runtime/BehaviorSubject.h"
#include "Orvane/Runtime/Scope.h"

namespace orvane {

class ViewModel {
  public:
    // Created active, not loading, without an error.
    explicit ViewModel(std::shared_ptr<ActionBack> backAction = nullptr);
    virtual ~ViewModel();
    ViewModel(const ViewModel&) = delete;
    ViewModel& operator=(const ViewModel&) = delete;

    // What the view reads.
    bool loading() const;
    void setLoading(bool loading) { loading_->set(loading); }
    const std::shared_ptr<ActionBack>& backAction() const { return backAction_; }
    std::shared_ptr<PropertySubscriber> subscribeLoading(std::function<void(const bool&)> callback);
    // Null: no error to show. A later subscriber does not receive an earlier error.
    std::shared_ptr<PropertySubscriber> subscribeError(
        std::function<void(const std::optional<OrvaneError>&)> callback);

    // What the engine drives.
    const std::shared_ptr<BehaviorSubject<bool>>& activeStream() const { return activeStream_; }
    bool isActive() const;
    void resume() { activeStream_->onNext(true); }
    void stop() { activeStream_->onNext(false); }
    void reportError(std::optional<OrvaneError> error) { error_->onNext(std::move(error)); }

    Scope& scope() { return *scope_; }
    bool isDisposed() const { return scope_->isDisposed(); }
    virtual void dispose() { scope_->dispose(); }

    // The text form in log lines.
    virtual std::string toString() const { return "ViewModel"; }

  private:
    const std::shared_ptr<ActionBack> backAction_;
    const std::unique_ptr<Scope> scope_;
    const std::shared_ptr<BehaviorSubject<bool>> activeStream_;
    const std::shared_ptr<ValueProperty<bool>> loading_;
    const std::shared_ptr<Property<std::optional<OrvaneError>>> error_;
};

// The engine's names of the model base.
using ViewModelImpl = ViewModel;
using ViewModelDelegate = ViewModel;

}  // namespace orvane
