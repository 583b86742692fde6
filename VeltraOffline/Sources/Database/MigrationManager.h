#pragma once
// Brings a newly opened read-write client-store connection to the newest schema, then registers
// the SQL functions on it. A new database gets the base schema from the offline library's
// resource "ClientStoreDBSchema.sql".

#include <filesystem>
#include <functional>
#include <optional>

class VKTSQLiteConnection;

class MigrationManager {
  public:
    static constexpr int newestUserVersion = 1;
    using SchemaLocator = std::function<std::optional<std::filesystem::path>()>;

    // The resource of the offline library's bundle, when it is there.
    static std::optional<std::filesystem::path> bundledSchema();

    explicit MigrationManager(SchemaLocator schema = bundledSchema);

    // Each step runs in one exclusive transaction and leaves nothing behind when it fails: a
    // missing schema resource is code 4 "Cannot initialize schema", a failed BEGIN or END code 4
    // with the database's description, other failures as they are.
    void migrate(VKTSQLiteConnection& connection) const;

  private:
    SchemaLocator schema_;
};
