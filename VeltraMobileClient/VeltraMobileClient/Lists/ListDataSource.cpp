#include "VeltraMobileClient/VeltraMobileClient/Lists/ListDataSource.h"

#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/DatapageOperations.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/ConfigurationCoding.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationObservers.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"

std::optional<PropertyList> listUserInfoDictionary(const std::optional<std::string>& text) {
    try {
        auto value = configuration_coding::parseJSON(text.value_or(std::string()));
        if (value.dictionaryValue())
            return value;
    } catch (const std::exception&) {
        // Not JSON: no details.
    }
    return std::nullopt;
}

RemoteDatapageListSource::RemoteDatapageListSource(std::string datapageName,
                                                   DataMapping dataMapping,
                                                   std::shared_ptr<VKTHTTPSession> session)
    : operationQueue_(VKTOperationQueue::make()),
      datapageName_(std::move(datapageName)),
      dataMapping_(std::move(dataMapping)),
      session_(std::move(session)) {}

RemoteDatapageListSource::~RemoteDatapageListSource() = default;

void RemoteDatapageListSource::prepare(PrepareCompletion completion) {
    auto operation = PrepareRemoteDatapageOperation::make(datapageName_, dataMapping_, session_);
    std::weak_ptr<RemoteDatapageListSource> weak = weak_from_this();
    operation->addObserver(VKTAsyncBlockObserver<>::withFinishHandler(
        [weak, completion = std::move(completion)](const std::shared_ptr<VKTOperation>& finished,
                                                   const std::vector<ErrorPtr>&) {
            auto prepared = std::static_pointer_cast<PrepareRemoteDatapageOperation>(finished);
            const auto result = prepared->result();
            if (!result) {
                // Ended without an answer (cancelled): the list still offers another try.
                if (completion)
                    completion(std::make_shared<const DatapageOperationError>(
                        errorDomain, prepareError, "The data page was not prepared."));
                return;
            }
            if (result->isSuccess()) {
                if (auto self = weak.lock()) {
                    veltra::MutexLock lock(self->mutex_);
                    self->store_ = result->value();
                }
                if (completion)
                    completion(nullptr);
                return;
            }
            if (completion)
                completion(std::make_shared<const DatapageOperationError>(
                    errorDomain, prepareError, result->error()->localizedDescription(),
                    result->error()));
        }));
    operationQueue_->addOperation(std::move(operation));
}

std::shared_ptr<DatapageStore> RemoteDatapageListSource::currentStore() const {
    veltra::MutexLock lock(mutex_);
    return store_;
}

std::int64_t RemoteDatapageListSource::count(const std::optional<std::string>& searchPhrase) {
    const auto store = currentStore();
    if (!store)
        return 0;
    ListCountQuery query;
    query.searchPhrase = searchPhrase;
    return store->count(query);
}

std::vector<std::shared_ptr<const ListItemData>> RemoteDatapageListSource::fetch(
    const ListDataQuery& query) {
    const auto store = currentStore();
    if (!store)
        return {};
    std::vector<std::shared_ptr<const ListItemData>> items;
    for (auto& row : store->fetch(query))
        items.push_back(std::make_shared<const ListItemData>(
            ListItemData{std::move(row.title), std::move(row.desc), std::move(row.status),
                         std::move(row.icon), std::move(row.userInfo)}));
    return items;
}

std::optional<PropertyList> RemoteDatapageListSource::userInfo(const ListItemData& item) {
    return listUserInfoDictionary(item.userInfo);
}
