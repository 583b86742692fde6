#pragma once
// The base of every legacy screen state: the work scoped to the state (disposed when a newer
// state replaces it), whether the screen is active, the loading flag and the error it shows.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "Orvane/Runtime/Scope.h"
#include "Platform/Foundation/Error.h"

namespace orvane {

// A retry, a confirmation, a button: something the user can click.
class Clickable {
  public:
    virtual ~Clickable() = default;
    virtual void click() = 0;
};

class ScreenState {
  public:
    virtual ~ScreenState() = default;

    // Work that lives as long as this state is the screen's state.
    Scope& scope() { return scope_; }
    void dispose() { scope_.dispose(); }
    bool isDisposed() const { return scope_.isDisposed(); }

    void resume() { active_ = true; }
    void stop() { active_ = false; }
    bool isActive() const { return active_; }

    bool loading() const { return loading_; }
    void setLoading(bool loading) { loading_ = loading; }

    // Nothing clears the shown error.
    void reportError(ErrorPtr error, std::shared_ptr<Clickable> retry = nullptr) {
        std::lock_guard lock(mutex_);
        error_ = std::move(error);
        retry_ = std::move(retry);
    }
    ErrorPtr error() const {
        std::lock_guard lock(mutex_);
        return error_;
    }
    std::shared_ptr<Clickable> retry() const {
        std::lock_guard lock(mutex_);
        return retry_;
    }

    // The text form in log lines.
    virtual std::string toString() const { return "ViewModel"; }

  private:
    Scope scope_;
    std::atomic<bool> active_{false};
    std::atomic<bool> loading_{false};
    mutable std::mutex mutex_;
    ErrorPtr error_;
    std::shared_ptr<Clickable> retry_;
};

}  // namespace orvane
