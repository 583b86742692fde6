#include "Orvane/Engine/Lifecycle.h"

namespace orvane {

std::string_view name(LifecycleState state) {
    switch (state) {
        case LifecycleState::PREINIT:
            return "PREINIT";
        case LifecycleState::CREATED:
            return "CREATED";
        case LifecycleState::STARTED:
            return "STARTED";
        case LifecycleState::STOPPED:
            return "STOPPED";
        case LifecycleState::DESTROYED:
            return "DESTROYED";
    }
    return "";
}

}  // namespace orvane
