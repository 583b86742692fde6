#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndexCoordinator.h"

#include <typeindex>
#include <utility>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Precondition.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/RecentsSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/RemoteSearchIndex.h"

const std::shared_ptr<SearchIndexCoordinator>& SearchIndexCoordinator::shared() {
    // The page's recent items and the server take part in every search.
    static const NoDestructor<std::shared_ptr<SearchIndexCoordinator>> coordinator([] {
        auto made = make();
        made->registerIndex(std::make_shared<RecentsSearchIndex>());
        made->registerIndex(RemoteSearchIndex::make());
        return made;
    }());
    return *coordinator;
}

std::shared_ptr<SearchIndexCoordinator> SearchIndexCoordinator::make() {
    return std::make_shared<SearchIndexCoordinator>(Token{});
}

SearchIndexCoordinator::SearchIndexCoordinator(Token)
    : queue_(DispatchQueue::make(queueLabel, DispatchQueue::Attributes::serial,
                                 DispatchQoS::defaultQoS)) {}

const std::vector<std::shared_ptr<SearchIndex>>& SearchIndexCoordinator::indices() const {
    veltra::precondition(queue_->isCurrent(), "SearchIndexCoordinator::indices off its queue");
    return indices_;
}

std::string SearchIndex::kind() const {
    return typeid(*this).name();
}

void SearchIndexCoordinator::registerIndex(std::shared_ptr<SearchIndex> index) {
    queue_->async([self = shared_from_this(), index = std::move(index)]() mutable {
        // The newer of one kind replaces the older, so that an index of an earlier session or
        // configuration no longer answers.
        const auto kind = index->kind();
        std::erase_if(self->indices_,
                      [&](const auto& registered) { return registered->kind() == kind; });
        self->indices_.push_back(std::move(index));
    });
}

std::shared_ptr<SearchIndex> SearchIndexCoordinator::firstIndexOfType(
    const std::type_info& type) const {
    std::shared_ptr<SearchIndex> found;
    queue_->sync([&] {
        for (const auto& index : indices_) {
            if (std::type_index(typeid(*index)) == std::type_index(type)) {
                found = index;
                return;
            }
        }
    });
    return found;
}

std::vector<std::shared_ptr<SearchIndex>> SearchIndexCoordinator::registeredIndices() const {
    std::vector<std::shared_ptr<SearchIndex>> copy;
    queue_->sync([&] { copy = indices_; });
    return copy;
}

void SearchIndexCoordinator::find(const std::string& phrase,
                                  const std::vector<std::shared_ptr<SearchCategory>>& categories,
                                  Completion completion) {
    queue_->async([self = shared_from_this(), phrase, categories, completion] {
        std::weak_ptr<SearchIndexCoordinator> weakSelf = self;
        for (const auto& index : self->indices_) {
            index->find(
                phrase, categories,
                [weakSelf, index, completion](SearchIndex::Results results,
                                              ErrorPtr error) mutable {
                    auto coordinator = weakSelf.lock();
                    if (!coordinator)
                        return;
                    coordinator->queue_->async([index, completion, results = std::move(results),
                                                error = std::move(error)]() mutable {
                        completion(index, std::move(results), std::move(error));
                    });
                });
        }
    });
}
