#pragma once
// Where the client store talks to its server. The client gives the server application's base
// URL (VKDClientStoreNiceConfiguration); the store resolves it into the full URLs of the
// synchronisation and binary upload services and the protocol version it speaks.

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/URL.h"

class VKDClientStoreConfiguration {
  public:
    static constexpr int currentProtocolVersion = 5;

    VKDClientStoreConfiguration(URL synchronizationServiceURL, URL binaryServiceURL,
                                std::optional<std::vector<URLQueryItem>> queryItems)
        : synchronizationServiceURL_(std::move(synchronizationServiceURL)),
          binaryServiceURL_(std::move(binaryServiceURL)),
          queryItems_(std::move(queryItems)) {}

    int protocolVersion() const { return currentProtocolVersion; }
    const URL& synchronizationServiceURL() const { return synchronizationServiceURL_; }
    const URL& binaryServiceURL() const { return binaryServiceURL_; }
    const std::optional<std::vector<URLQueryItem>>& queryItems() const { return queryItems_; }

    bool operator==(const VKDClientStoreConfiguration&) const = default;

  private:
    URL synchronizationServiceURL_;
    URL binaryServiceURL_;
    std::optional<std::vector<URLQueryItem>> queryItems_;
};

using VKDClientStoreConfigurationPtr = std::shared_ptr<const VKDClientStoreConfiguration>;

class VKDClientStoreNiceConfiguration {
  public:
    static constexpr const char* synchronizationServicePath =
        "offlinehttp/DataSync/qzSynchronizationService";
    static constexpr const char* binaryServicePath = "offlinehttp/DataSync/qzBinaryUploadService";

    VKDClientStoreNiceConfiguration() = default;

    const std::optional<URL>& serviceURL() const { return serviceURL_; }
    void setServiceURL(std::optional<URL> url) { serviceURL_ = std::move(url); }
    // Appended to both service URLs; an empty list differs from none only in that it is given.
    const std::optional<std::vector<URLQueryItem>>& additionalQueryItems() const {
        return additionalQueryItems_;
    }
    void setAdditionalQueryItems(std::optional<std::vector<URLQueryItem>> items) {
        additionalQueryItems_ = std::move(items);
    }

    // Computed on every read. Without a service URL there is none: the store then has no
    // configuration, as for a nil one.
    VKDClientStoreConfigurationPtr configuration() const;

    bool operator==(const VKDClientStoreNiceConfiguration&) const = default;

  private:
    std::optional<URL> serviceURL_;
    std::optional<std::vector<URLQueryItem>> additionalQueryItems_;
};

// The URL with `items` after its own query items; nothing changes for no items, and an empty
// result leaves no query at all.
URL VKDAddingQueryItems(const URL& url, const std::optional<std::vector<URLQueryItem>>& items);
