#pragma once
// Every SQL text that creates, fills, stages, applies and removes custom tables. Names are
// checked and quoted; statements are returned one by one so that none runs as part of a script.

#include <boost/json/array.hpp>

#include <map>
#include <string>
#include <vector>

#include "VeltraOffline/Sources/Database/VKDCustomTable.h"

inline constexpr const char* kTemporaryTablePrefix = "temp_";
inline constexpr const char* kSourceTablePrefix = "src_";
inline constexpr const char* kIndexSuffix = "_idx";
inline constexpr const char* kSoftIndexSuffix = "_soft";
inline constexpr const char* kSoftflagColumnName = "softflag.INTERNAL@";

using VKDCustomTableInfos = std::map<std::string, VKDCustomTableInfoPtr>;

class VKDCustomTableQueryBuilder {
  public:
    // Throws for a column without a name or type, an unknown type or an unsafe name.
    static std::string createTemporaryTableQuery(const std::string& tableName,
                                                 const boost::json::array& columns);
    static std::string removeTableQuery(const std::string& tableName);
    static std::string removeViewQuery(const std::string& viewName);
    static std::vector<std::string> applyTemporaryTablesQuery(const VKDCustomTableInfos& tables);
    static std::string createViewQuery(const std::string& viewName, const std::string& tableName,
                                       const std::vector<VKDCustomTableColumnInfoPtr>& columns);
    static std::vector<std::string> createIndicesQuery(const VKDCustomTableInfos& tables);
    static std::string customTableSizeQuery(const std::string& tableName,
                                            const std::vector<std::string>& columnNames);
    // `replacing`: a row of the same key and soft flag goes.
    static std::string insertCUDQuery(const std::string& tableName,
                                      const std::vector<VKDCustomTableColumnInfoPtr>& columns,
                                      int softflag, bool replacing = false);
    // Marks the live row (0) of a key as replaced (1).
    static std::string deleteCUDQuery(const std::string& tableName,
                                      const std::vector<VKDCustomTableColumnInfoPtr>& keys);
    // Removes the rows of a key with one soft flag, or with any when `softflag` is negative.
    static std::string removeKeyQuery(const std::string& tableName,
                                      const std::vector<VKDCustomTableColumnInfoPtr>& keys,
                                      int softflag);
    static std::string applyDeletedItemsQuery(const std::string& tableName, int whereSoftflag);
    static std::vector<std::string> applyDeletedItemsQuery(const std::vector<std::string>& tables,
                                                           int whereSoftflag);
    static std::string applyUpdatedItemsQuery(const std::string& tableName, int setSoftflag,
                                              int whereSoftflag);
    static std::vector<std::string> applyUpdatedItemsQuery(const std::vector<std::string>& tables,
                                                           int setSoftflag, int whereSoftflag);
};
