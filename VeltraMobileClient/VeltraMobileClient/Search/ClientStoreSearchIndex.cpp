#include "VeltraMobileClient/VeltraMobileClient/Search/ClientStoreSearchIndex.h"

#include <utility>

#include "Platform/Foundation/Dispatch.h"

ClientStoreSearchIndex::ClientStoreSearchIndex(std::shared_ptr<VKDClientStore> clientStore)
    : clientStore_(std::move(clientStore)), queue_(DispatchQueue::make(queueLabel)) {}

void ClientStoreSearchIndex::find(const std::string&,
                                  const std::vector<std::shared_ptr<SearchCategory>>&,
                                  Completion completion) {
    queue_->async([completion = std::move(completion)] {
        if (completion)
            completion(std::nullopt,
                       makeError(errorDomain, 1, "The client store cannot be searched."));
    });
}

std::optional<PropertyList> ClientStoreSearchIndex::userInfo(const SearchResult&) {
    return std::nullopt;
}
