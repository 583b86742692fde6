/*
 * Keeps the filling state in the database's info table and no copy of it in the object.
 */
#include "VeltraOffline/Sources/ClientStore/VKDInitialization.h"

#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"

VKDInitialization::VKDInitialization(std::shared_ptr<VKDDAOProvider> daoProvider)
    : daoProvider_(std::move(daoProvider)) {}

std::optional<VKDInitializationState> VKDInitialization::getState() const {
    return daoProvider_->info(false)->initializationState();
}

void VKDInitialization::setState(VKDInitializationState state) const {
    daoProvider_->info(false)->setValue(VKDInitializationStateName(state), stateKey);
}

// A state other than absent or processed is left untouched, so a corrupt bundle never turns ready
// here.
void VKDInitialization::stateReady() const {
    const auto state = getState();
    if (!state || *state == VKDInitializationState::bundleProcessed)
        setState(VKDInitializationState::ready);
}

// An absent state compares unequal to ready, so it gives false.
bool VKDInitialization::isReady() const {
    return getState() == VKDInitializationState::ready;
}
