#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/VKAClientStoreBridge.h"

#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraOffline/Sources/ClientStore/VKDNativeClientStoreBridge.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"

using namespace orvane;

namespace {

std::string descriptionOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Error& error) {
        return error.localizedDescription();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown error";
    }
}

std::string valueOr(const VKDStringDictionary& item, const char* key) {
    auto found = item.find(key);
    return found != item.end() ? found->second : std::string();
}

}  // namespace

VKAClientStoreBridge::VKAClientStoreBridge(std::shared_ptr<VKDNativeClientStoreBridge> storeBridge)
    : storeBridge_(storeBridge ? std::move(storeBridge) : VKDNativeClientStoreBridge::make()) {}

NZTIOClientStoreFailurePtr VKAClientStoreBridge::failureOf(const ErrorPtr& error) {
    const std::string message = error ? error->localizedDescription() : std::string();
    if (const auto* storeError = dynamic_cast<const VKDClientStoreError*>(error.get())) {
        switch (storeError->errorCode()) {
            case VKDClientStoreErrorCode::networkFailure:
                return std::make_shared<const NZTIOClientStoreNetworkFailure>(message);
            case VKDClientStoreErrorCode::serverFailure:
                return std::make_shared<const NZTIOClientStoreServerInternalFailure>(message);
            case VKDClientStoreErrorCode::clientDatabaseFailure:
                return std::make_shared<const NZTIOClientStoreDatabaseFailure>(message);
            case VKDClientStoreErrorCode::authenticationError:
                return std::make_shared<const NZTIOClientStoreServerAuthenticationFailure>(message);
            default:
                break;
        }
    }
    return std::make_shared<const NZTIOClientStoreInternalFailure>(message);
}

NZTIOClientStoreBridge::QueryResult VKAClientStoreBridge::runReadQuery(
    const std::string& query, const std::vector<std::string>& args) {
    ClientStoreResponseBuilder builder;
    std::shared_ptr<VKTSQLiteStatement> statement;
    try {
        statement = storeBridge_->serviceRunReadQuery(query, args);
    } catch (...) {
        return builder.createValueFailure(std::make_shared<const NZTIOClientStoreDatabaseFailure>(
            descriptionOf(std::current_exception())));
    }
    return builder.createValueSuccess(
        std::make_shared<VKAClientStoreResultSet>(std::move(statement)));
}

void VKAClientStoreBridge::getItems(std::string type, std::string handle,
                                    ItemsCompletion completion) {
    storeBridge_->serviceGetItems(
        std::move(type), std::move(handle),
        [completion = std::move(completion)](Result<VKDStringDictionaries> result) mutable {
            if (!result) {
                completion(getListFailure(failureOf(result.error())));
                return;
            }
            Items items;
            for (const auto& item : result.value()) {
                auto type = item.find("type");
                auto handle = item.find("handle");
                if (type == item.end() || handle == item.end())
                    continue;
                items.push_back(NZTIOSynchronizationItem{
                    type->second, handle->second, valueOr(item, "content"), valueOr(item, "url")});
            }
            completion(getListSuccess(std::move(items)));
        });
}

void VKAClientStoreBridge::synchronize(UnitCompletion completion) {
    storeBridge_->serviceSynchronize(
        [completion = std::move(completion)](Result<void> result) mutable {
            completion(result ? getUnitSuccess() : getUnitFailure(failureOf(result.error())));
        });
}

VKAClientStoreResultSet::VKAClientStoreResultSet(std::shared_ptr<VKTSQLiteStatement> statement)
    : statement_(std::move(statement)), columnNames_(statement_->columnNames()) {}

VKAClientStoreResultSet::~VKAClientStoreResultSet() = default;

bool VKAClientStoreResultSet::moveToNext() {
    if (!statement_)
        return false;
    try {
        return statement_->step();
    } catch (...) {
        const std::string reason = descriptionOf(std::current_exception());
        VKTLogError(*this, [&] { return "Unable to move to the next record: " + reason; });
        return false;
    }
}

bool VKAClientStoreResultSet::isNull(std::int32_t index) const {
    return !statement_ || statement_->columnType(index) == VKTSQLiteDataType::null;
}

std::optional<std::string> VKAClientStoreResultSet::getStringOrNull(std::int32_t index) {
    if (!statement_)
        return std::nullopt;
    return statement_->column<std::optional<std::string>>(index);
}

// NULL reads as zero, so only a zero needs its storage type looked at: the rows of a data page
// come through here, column by column.
std::optional<double> VKAClientStoreResultSet::getDoubleOrNull(std::int32_t index) {
    if (!statement_)
        return std::nullopt;
    const double value = statement_->column<double>(index);
    if (value == 0 && isNull(index))
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> VKAClientStoreResultSet::getLongOrNull(std::int32_t index) {
    if (!statement_)
        return std::nullopt;
    const std::int64_t value = statement_->column<std::int64_t>(index);
    if (value == 0 && isNull(index))
        return std::nullopt;
    return value;
}

std::optional<std::vector<std::uint8_t>> VKAClientStoreResultSet::getBlobOrNull(
    std::int32_t index) {
    if (!statement_)
        return std::nullopt;
    return statement_->column<std::optional<VKTSQLiteStatement::Bytes>>(index);
}
