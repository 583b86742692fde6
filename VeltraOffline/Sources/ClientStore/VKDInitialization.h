#pragma once
// How far the store's first filling has come, kept in the database's "info" table under
// "initializationState": a bundle present, processed or corrupt, or the store ready.

#include <memory>
#include <optional>

#include "VeltraOffline/Sources/Database/VKDInfoDAO.h"

class VKDDAOProvider;

class VKDInitialization {
  public:
    static constexpr const char* stateKey = "initializationState";

    explicit VKDInitialization(std::shared_ptr<VKDDAOProvider> daoProvider);

    // Each reads or writes through the read-write connection; failures throw the database error.
    std::optional<VKDInitializationState> getState() const;
    void setState(VKDInitializationState state) const;
    // Marks the store ready when it has no state or its bundle was processed.
    void stateReady() const;
    bool isReady() const;

  private:
    std::shared_ptr<VKDDAOProvider> daoProvider_;
};
