#include "VeltraMobileSDK/Sources/Core/VKTSQLiteTransaction.h"

#include <sqlcipher/sqlite3.h>

#include <string>

#include "Platform/Foundation/Precondition.h"
#include "Platform/OSLog/OSLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"

namespace {

const char* beginStatement(VKTSQLiteTransaction::Mode mode) {
    switch (mode) {
        case VKTSQLiteTransaction::Mode::immediate:
            return "BEGIN IMMEDIATE";
        case VKTSQLiteTransaction::Mode::exclusive:
            return "BEGIN EXCLUSIVE";
        case VKTSQLiteTransaction::Mode::deferred:
            break;
    }
    return "BEGIN";
}

// False once the library has ended the transaction itself: a statement that fails with a full
// disk, an I/O error or an interrupt may roll everything back, and then nothing is left to undo.
bool holdsTransaction(const VKTSQLiteConnection& connection) {
    return sqlite3_get_autocommit(connection.handle()) == 0;
}

}  // namespace

VKTSQLiteTransaction::VKTSQLiteTransaction(std::shared_ptr<VKTSQLiteConnection> connection,
                                           Mode mode)
    : connection_(std::move(connection)) {
    veltra::precondition(connection_ != nullptr, "A transaction needs a connection");
    connection_->exec(beginStatement(mode));
}

VKTSQLiteTransaction::VKTSQLiteTransaction(VKTSQLiteTransaction&& other) noexcept
    : connection_(std::move(other.connection_)) {}

VKTSQLiteTransaction::~VKTSQLiteTransaction() {
    if (!connection_ || !holdsTransaction(*connection_))
        return;
    try {
        connection_->exec("ROLLBACK");
    } catch (const std::exception& error) {
        // A destructor cannot pass the failure on, so the system log gets it: not the SDK's log,
        // whose diagnostic store writes its own messages in transactions of this class.
        static const OSLog log("com.veltra.VeltraMobileSDK", "SQLite");
        os_log_with_type(log, OSLogType::error,
                         std::string("Rolling back a transaction failed: ") + error.what());
    }
}

void VKTSQLiteTransaction::commit() {
    veltra::precondition(isOpen(), "The transaction has ended already");
    connection_->exec("COMMIT");
    connection_.reset();
}

void VKTSQLiteTransaction::rollback() {
    veltra::precondition(isOpen(), "The transaction has ended already");
    const auto connection = std::move(connection_);
    if (holdsTransaction(*connection))
        connection->exec("ROLLBACK");
}
