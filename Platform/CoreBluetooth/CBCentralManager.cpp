/*
 * Delivers the radio's state to one manager on that manager's own queue. make() attaches the
 * finished manager to the radio, which queues a first state before make() returns.
 */
#include "Platform/CoreBluetooth/CBCentralManager.h"

#include "Platform/CoreBluetooth/SimulatedBluetooth.h"

std::shared_ptr<CBCentralManager> CBCentralManager::make(
    std::weak_ptr<CBCentralManagerDelegate> delegate, std::shared_ptr<DispatchQueue> queue,
    CBCentralManagerOptions options) {
    auto manager = std::make_shared<CBCentralManager>(std::move(delegate), std::move(queue),
                                                      std::move(options));
    // Attaching comes after make_shared because radioDidChange() uses weak_from_this(), which is
    // still empty inside the constructor.
    SimulatedBluetooth::shared().attach(manager);
    return manager;
}

CBCentralManager::CBCentralManager(std::weak_ptr<CBCentralManagerDelegate> delegate,
                                   std::shared_ptr<DispatchQueue> queue,
                                   CBCentralManagerOptions options)
    : delegate_(std::move(delegate)),
      queue_(queue ? std::move(queue) : DispatchQueue::main()),
      options_(std::move(options)) {}

CBManagerState CBCentralManager::state() const {
    return state_.load();
}

void CBCentralManager::radioDidChange(CBManagerState state) {
    queue_->async([weakSelf = weak_from_this(), state] {
        auto self = weakSelf.lock();
        // exchange() stores the new state and returns the old one, so two queued poweredOn changes
        // in a row reach the delegate once.
        if (!self || self->state_.exchange(state) == state)
            return;
        if (auto delegate = self->delegate())
            delegate->centralManagerDidUpdateState(*self);
    });
}
