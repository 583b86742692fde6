#pragma once
// Brings a newly opened read-write client-store connection to the newest schema, then registers
// the SQL functions on it.

class VKTSQLiteConnection;

class MigrationManager {
  public:
    static constexpr int newestUserVersion = 1;

    // Throws the database's error unchanged; a failed step leaves the database as it was.
    void migrate(VKTSQLiteConnection& connection) const;
};
