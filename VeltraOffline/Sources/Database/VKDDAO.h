#pragma once
// The base of every client-store data-access object: one connection, statements run on the
// caller's thread, and one error convention (code 4, an operation's prefix followed by the
// database's description). Statements are prepared once per DAO and reused, so a DAO that stays
// alive for a batch prepares each statement text once.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteTransaction.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"

class VKDDAO {
  public:
    explicit VKDDAO(std::shared_ptr<VKTSQLiteConnection> connection);
    virtual ~VKDDAO();
    VKDDAO(const VKDDAO&) = delete;
    VKDDAO& operator=(const VKDDAO&) = delete;

    const std::shared_ptr<VKTSQLiteConnection>& connection() const { return connection_; }

    void startTransaction();
    void endTransaction();
    void rollbackTransaction();

    // The same as an object: "BEGIN EXCLUSIVE" now, rolled back unless commit() ends it. Failing
    // to start is code 4 "Failed to start transaction. " and the database's description.
    [[nodiscard]] VKTSQLiteTransaction transaction();
    // Code 4 "Failed to end transaction. " and the database's description when the commit fails;
    // the transaction then rolls back as it goes.
    static void commit(VKTSQLiteTransaction& transaction);

    // Prepares and steps the first statement of `sql` once; failures become code 4 with
    // `errorMessage` + description.
    void execute(const std::string& sql, const std::string& errorMessage);

    // Steps through all rows; failures become code 4 with "errorMessage description".
    template <class Map>
    auto query(const std::string& sql, const std::function<void(VKTSQLiteStatement&)>& bind,
               Map&& map, const std::optional<std::string>& errorMessage = std::nullopt)
        -> std::vector<std::invoke_result_t<Map&, VKTSQLiteStatement&>>;

    // Code 4 with "message details", or the details alone.
    static VKDClientStoreError databaseError(const std::optional<std::string>& message,
                                             const std::string& details);

  protected:
    // A prepared statement of this DAO, reset (bindings cleared) when the scope ends so that
    // it holds no lock between uses.
    class Statement {
      public:
        Statement(std::shared_ptr<VKTSQLiteStatement> statement, bool* busy);
        ~Statement();
        Statement(Statement&& other) noexcept;
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        VKTSQLiteStatement& operator*() const { return *statement_; }
        VKTSQLiteStatement* operator->() const { return statement_.get(); }

      private:
        std::shared_ptr<VKTSQLiteStatement> statement_;
        bool* busy_;
    };

    Statement prepared(const std::string& sql);

    // Runs a script of several statements with the connection's exec.
    void exec(const std::string& script, const std::string& errorPrefix);

    // The rows of `sql`, each mapped; throws (unwrapped) on any failure.
    template <class Map>
    auto rows(const std::string& sql, const std::function<void(VKTSQLiteStatement&)>& bind,
              Map&& map) -> std::vector<std::invoke_result_t<Map&, VKTSQLiteStatement&>>;

    // A failed check inside a read: its text becomes the description of the caller's prefix.
    [[noreturn]] static void invalid(const std::string& text);
    // A text column that must not be NULL; `message` is the failure otherwise.
    static std::string requiredText(VKTSQLiteStatement& statement, int column,
                                    const std::string& message);

    // Runs `work` in an exclusive transaction of its own. Any failure rolls back and becomes
    // code 4 with `prefix` + the failure's description.
    template <class Work>
    void inExclusiveTransaction(const std::string& prefix, Work&& work) {
        VKDGuarded(prefix, [&] {
            auto exclusive = transaction();
            work();
            commit(exclusive);
        });
    }

  private:
    struct CachedStatement {
        std::shared_ptr<VKTSQLiteStatement> statement;
        bool busy = false;
    };
    std::shared_ptr<VKTSQLiteConnection> connection_;
    std::map<std::string, std::unique_ptr<CachedStatement>> statements_;
};

template <class Map>
auto VKDDAO::rows(const std::string& sql, const std::function<void(VKTSQLiteStatement&)>& bind,
                  Map&& map) -> std::vector<std::invoke_result_t<Map&, VKTSQLiteStatement&>> {
    std::vector<std::invoke_result_t<Map&, VKTSQLiteStatement&>> result;
    auto statement = prepared(sql);
    if (bind)
        bind(*statement);
    while (statement->step())
        result.push_back(map(*statement));
    return result;
}

template <class Map>
auto VKDDAO::query(const std::string& sql, const std::function<void(VKTSQLiteStatement&)>& bind,
                   Map&& map, const std::optional<std::string>& errorMessage)
    -> std::vector<std::invoke_result_t<Map&, VKTSQLiteStatement&>> {
    try {
        return rows(sql, bind, map);
    } catch (...) {
        throw databaseError(errorMessage, VKDDescribe(std::current_exception()));
    }
}
