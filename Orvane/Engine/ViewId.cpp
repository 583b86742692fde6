#include "Orvane/Engine/ViewId.h"

#include <atomic>

namespace orvane {

std::string ViewId::toString() const {
    return std::string(isRoot() ? "Root" : "Simple") + "(id=" + std::to_string(id()) +
           ", navigationId=" + navigationId().toString() + ")";
}

std::int32_t nextSeedViewNumber() {
    static std::atomic<std::int32_t> counter{0};
    return ++counter;
}

}  // namespace orvane
