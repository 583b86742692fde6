#include "VeltraMobileClient/VeltraMobileClient/Search/ClientStoreSearchIndex.h"

#include <cstdio>
#include <map>
#include <utility>

#include "Platform/Foundation/Dispatch.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListQueries.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchRecords.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStore.h"

ClientStoreSearchIndex::ClientStoreSearchIndex(std::shared_ptr<VKDClientStore> clientStore)
    : clientStore_(std::move(clientStore)), queue_(DispatchQueue::make(queueLabel)) {}

std::string ClientStoreSearchIndex::description() const {
    char text[64];
    std::snprintf(text, sizeof text, "<ClientStoreSearchIndex: %p>",
                  static_cast<const void*>(this));
    return text;
}

void ClientStoreSearchIndex::find(const std::string& phrase,
                                  const std::vector<std::shared_ptr<SearchCategory>>& categories,
                                  Completion completion) {
    queue_->async([tag = description(), store = clientStore_, phrase, categories,
                   completion = std::move(completion)] {
        try {
            std::vector<std::string> args{ListQuery::matchExpression(phrase).value_or("")};
            std::map<std::string, std::shared_ptr<SearchCategory>> byID;
            for (const auto& category : categories) {
                if (!category->id)
                    continue;
                args.push_back(*category->id);
                byID[*category->id] = category;
            }
            auto rows = store->runQuery(
                "SELECT ins_key, cid, title, description\nFROM virtual_search_index\nWHERE "
                "virtual_search_index MATCH ? " +
                    sqlInClause("cid", args.size() - 1) + "\nORDER BY rank\nLIMIT 256;",
                args);
            std::vector<std::shared_ptr<SearchResult>> results;
            while (rows->step()) {
                const auto text = [&](int column) {
                    return rows->column<std::optional<std::string>>(column).value_or("");
                };
                const auto cid = rows->column<std::optional<std::string>>(1);
                const auto found = cid ? byID.find(*cid) : byID.end();
                auto category = found != byID.end() ? found->second
                                                    : std::make_shared<SearchCategory>(
                                                          std::nullopt, "", std::nullopt);
                results.push_back(
                    std::make_shared<SearchResult>(text(0), category, text(2), text(3)));
            }
            VKTLogDebug(tag,
                        [&] { return ": Found " + std::to_string(results.size()) + " results"; });
            if (completion)
                completion(std::move(results), nullptr);
        } catch (const std::exception& error) {
            VKTLogError(
                tag, [&] { return std::string("Find failed with error: ") + error.what() + "."; });
            if (completion)
                completion(std::nullopt, makeError(errorDomain, 1, error.what()));
        }
    });
}

std::optional<PropertyList> ClientStoreSearchIndex::userInfo(const SearchResult&) {
    return std::nullopt;
}
