#include "VeltraOffline/Sources/ClientStore/VKDClientStoreConfiguration.h"

#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

URL VKDAddingQueryItems(const URL& url, const std::optional<std::vector<URLQueryItem>>& items) {
    if (!items)
        return url;
    auto components = URLComponents::make(url.absoluteString());
    if (!components)
        return url;
    auto all = components->queryItems().value_or(std::vector<URLQueryItem>{});
    all.insert(all.end(), items->begin(), items->end());
    if (all.empty())
        components->setQueryItems(std::nullopt);
    else
        components->setQueryItems(all);
    return components->url().value_or(url);
}

VKDClientStoreConfigurationPtr VKDClientStoreNiceConfiguration::configuration() const {
    if (!serviceURL_) {
        VKTLogError("VKDClientStoreNiceConfiguration",
                    "Cannot create configuration when `synchronizationServiceURL` is nil.");
        return nullptr;
    }
    return std::make_shared<const VKDClientStoreConfiguration>(
        VKDAddingQueryItems(serviceURL_->appendingPathComponent(synchronizationServicePath),
                            additionalQueryItems_),
        VKDAddingQueryItems(serviceURL_->appendingPathComponent(binaryServicePath),
                            additionalQueryItems_),
        additionalQueryItems_);
}
