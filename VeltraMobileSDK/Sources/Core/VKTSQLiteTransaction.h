#pragma once
// One transaction of a connection that rolls back unless it is committed: whatever leaves the
// scope early (an exception, an early return) leaves the database as it was, and the connection
// is free for the next transaction.
//
//   VKTSQLiteTransaction transaction(connection);
//   ...statements...
//   transaction.commit();

#include <memory>

class VKTSQLiteConnection;

class [[nodiscard]] VKTSQLiteTransaction {
  public:
    enum class Mode { deferred, immediate, exclusive };

    // Begins the transaction ("BEGIN", "BEGIN IMMEDIATE" or "BEGIN EXCLUSIVE"); throws
    // VKTSQLiteError when it cannot.
    explicit VKTSQLiteTransaction(std::shared_ptr<VKTSQLiteConnection> connection,
                                  Mode mode = Mode::deferred);
    // Rolls back unless committed.
    ~VKTSQLiteTransaction();
    VKTSQLiteTransaction(VKTSQLiteTransaction&& other) noexcept;
    VKTSQLiteTransaction(const VKTSQLiteTransaction&) = delete;
    VKTSQLiteTransaction& operator=(const VKTSQLiteTransaction&) = delete;
    VKTSQLiteTransaction& operator=(VKTSQLiteTransaction&&) = delete;

    // "COMMIT"; throws VKTSQLiteError when it fails, and what the library left open then rolls
    // back with the object.
    void commit();
    // "ROLLBACK" now; throws VKTSQLiteError when it fails.
    void rollback();
    // Begun and neither committed nor rolled back yet.
    bool isOpen() const { return connection_ != nullptr; }

  private:
    std::shared_ptr<VKTSQLiteConnection> connection_;
};
