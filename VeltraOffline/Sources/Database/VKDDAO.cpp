#include "VeltraOffline/Sources/Database/VKDDAO.h"

#include "Platform/Foundation/Precondition.h"

VKDDAO::VKDDAO(std::shared_ptr<VKTSQLiteConnection> connection)
    : connection_(std::move(connection)) {
    veltra::precondition(connection_ != nullptr, "A DAO needs a connection");
}

VKDDAO::~VKDDAO() = default;

VKDDAO::Statement::Statement(std::shared_ptr<VKTSQLiteStatement> statement, bool* busy)
    : statement_(std::move(statement)), busy_(busy) {
    if (busy_)
        *busy_ = true;
}

VKDDAO::Statement::Statement(Statement&& other) noexcept
    : statement_(std::move(other.statement_)), busy_(other.busy_) {
    other.busy_ = nullptr;
}

VKDDAO::Statement::~Statement() {
    if (!statement_)
        return;
    try {
        statement_->reset(true);
    } catch (...) {
        // reset() repeats the error of a failed step, which its caller already reported.
    }
    if (busy_)
        *busy_ = false;
}

VKDDAO::Statement VKDDAO::prepared(const std::string& sql) {
    auto& cached = statements_[sql];
    if (!cached) {
        cached = std::make_unique<CachedStatement>();
        cached->statement = connection_->prepare(sql);
    }
    if (!cached->busy)
        return Statement(cached->statement, &cached->busy);
    // The same text again while its statement is stepping (a nested read): a fresh statement.
    return Statement(connection_->prepare(sql), nullptr);
}

void VKDDAO::execute(const std::string& sql, const std::string& errorMessage) {
    VKDGuarded(errorMessage, [&] {
        auto statement = prepared(sql);
        statement->step();
    });
}

void VKDDAO::exec(const std::string& script, const std::string& errorPrefix) {
    VKDGuarded(errorPrefix, [&] { connection_->exec(script); });
}

void VKDDAO::startTransaction() {
    execute("BEGIN EXCLUSIVE", "Failed to start transaction. ");
}
void VKDDAO::endTransaction() {
    execute("END", "Failed to end transaction. ");
}
void VKDDAO::rollbackTransaction() {
    execute("ROLLBACK", "Failed to rollback transaction. ");
}

VKTSQLiteTransaction VKDDAO::transaction() {
    return VKDGuarded("Failed to start transaction. ", [&] {
        return VKTSQLiteTransaction(connection_, VKTSQLiteTransaction::Mode::exclusive);
    });
}

void VKDDAO::commit(VKTSQLiteTransaction& transaction) {
    VKDGuarded("Failed to end transaction. ", [&] { transaction.commit(); });
}

VKDClientStoreError VKDDAO::databaseError(const std::optional<std::string>& message,
                                          const std::string& details) {
    return VKDClientStoreError::create(message ? *message + " " + details : details,
                                       VKDClientStoreErrorCode::clientDatabaseFailure);
}

void VKDDAO::invalid(const std::string& text) {
    throw VKDClientStoreError::create(text, VKDClientStoreErrorCode::clientDatabaseFailure);
}

std::string VKDDAO::requiredText(VKTSQLiteStatement& statement, int column,
                                 const std::string& message) {
    auto value = statement.column<std::optional<std::string>>(column);
    if (!value)
        invalid(message);
    return *value;
}
