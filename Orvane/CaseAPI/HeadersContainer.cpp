#include "Orvane/CaseAPI/HeadersContainer.h"

#include "Platform/Foundation/NoDestructor.h"

namespace orvane {

const std::shared_ptr<HeadersContainer::Empty>& HeadersContainer::Empty::shared() {
    static const NoDestructor<std::shared_ptr<HeadersContainer::Empty>> instance(
        std::make_shared<Empty>(Token{}));
    return *instance;
}

std::shared_ptr<HeadersContainer::Empty> HeadersContainer::Empty::from(const StringMap&) const {
    return shared();
}

}  // namespace orvane
