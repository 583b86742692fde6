#pragma once
// A list's rows from a data page that offline synchronisation keeps in the client store: its
// full-text table ("virtual_<page>", with "_<sha-256 of the key>" for a keyed list) for counts
// and pages, its plain table for a row's details. A preparation waits for a running
// synchronisation, or starts one; a failed or stopped run still lets the list show what the store
// holds.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Observation.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListDataSource.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListDetailKeys.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreStatus.h"

class NotificationCenter;
class VKDClientStore;
class VKTSQLiteStatement;

// The three statements of a client-store list; names are quoted identifiers, texts are bound.
class ClientStoreListSourceStatement {
  public:
    ClientStoreListSourceStatement(std::string dataPage, const std::optional<std::string>& key,
                                   std::shared_ptr<VKDClientStore> clientStore);

    const std::string& tableName() const { return tableName_; }
    const std::string& virtualTableName() const { return virtualTableName_; }

    // The texts and arguments, for the store to prepare.
    struct Query {
        std::string text;
        std::vector<std::string> arguments;
    };
    Query countQuery(const ListCountQuery& query) const;
    Query pageQuery(const ListDataQuery& query) const;
    // Throws std::invalid_argument without pairs: there is no row to look up.
    Query recordQuery(const ListDetailKeyPairs& pairs) const;

    // Prepared by the store; they throw what it throws.
    std::shared_ptr<VKTSQLiteStatement> countStatement(const ListCountQuery& query) const;
    std::shared_ptr<VKTSQLiteStatement> pageStatement(const ListDataQuery& query) const;
    std::shared_ptr<VKTSQLiteStatement> recordStatement(const ListDetailKeyPairs& pairs) const;

  private:
    // The selection from the full-text table, restricted to the phrase's matches when it has one.
    Query matching(const std::string& select, const ListQuery& query) const;
    std::shared_ptr<VKTSQLiteStatement> prepare(const Query& query) const;

    std::string tableName_;
    std::string virtualTableName_;
    std::shared_ptr<VKDClientStore> clientStore_;
};

class ClientStoreListSource final : public ListDataSource,
                                    public std::enable_shared_from_this<ClientStoreListSource> {
  public:
    // Listens for the store's status on `notificationCenter` (the default centre when null) from
    // the first preparation on.
    static std::shared_ptr<ClientStoreListSource> make(
        std::string dataPage, std::optional<std::string> key,
        std::shared_ptr<VKDClientStore> clientStore,
        std::shared_ptr<NotificationCenter> notificationCenter = nullptr);
    ClientStoreListSource(std::string dataPage, const std::optional<std::string>& key,
                          std::shared_ptr<VKDClientStore> clientStore,
                          std::shared_ptr<NotificationCenter> notificationCenter);

    const std::string& dataPage() const { return dataPage_; }
    VKDClientStoreEvent lastSyncEvent() const { return lastSyncEvent_; }
    const ClientStoreListSourceStatement& statement() const { return statement_; }
    std::string description() const;

    void prepare(PrepareCompletion completion) override;
    std::int64_t count(const std::optional<std::string>& searchPhrase) override;
    std::vector<std::shared_ptr<const ListItemData>> fetch(const ListDataQuery& query) override;
    std::optional<PropertyList> userInfo(const ListItemData& item) override;

    void clientStoreDidUpdateStatus(const VKDClientStoreStatus& status);

  private:
    void observe();

    std::shared_ptr<VKDClientStore> clientStore_;
    std::string dataPage_;
    VKDClientStoreEvent lastSyncEvent_ = VKDClientStoreEvent::undefined;
    ClientStoreListSourceStatement statement_;
    std::shared_ptr<NotificationCenter> notificationCenter_;
    ObservationToken statusObservation_;
    PrepareCompletion prepareCompletion_;
};
