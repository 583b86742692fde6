#include "Orvane/Engine/Contract/ViewModel.h"

namespace orvane {

ViewModel::ViewModel(std::shared_ptr<ActionBack> backAction)
    : backAction_(std::move(backAction)),
      scope_(std::make_unique<Scope>()),
      activeStream_(std::make_shared<BehaviorSubject<bool>>(true)),
      loading_(ValueProperty<bool>::build(*scope_, std::make_shared<BehaviorSubject<bool>>(false),
                                          activeStream_)),
      error_(Property<std::optional<OrvaneError>>::build(*scope_, activeStream_)) {}

ViewModel::~ViewModel() = default;

std::shared_ptr<PropertySubscriber> ViewModel::subscribeLoading(
    std::function<void(const bool&)> callback) {
    return loading_->subscribe(std::move(callback));
}

std::shared_ptr<PropertySubscriber> ViewModel::subscribeError(
    std::function<void(const std::optional<OrvaneError>&)> callback) {
    return error_->subscribe(std::move(callback));
}

bool ViewModel::loading() const {
    try {
        return loading_->value();
    } catch (const IllegalStateException&) {
        return false;  // disposed
    }
}

bool ViewModel::isActive() const {
    return activeStream_->hasValue() && activeStream_->value();
}

}  // namespace orvane
