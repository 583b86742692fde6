#include "VeltraMobileClient/VeltraMobileClient/Lists/ListItemSource.h"

#include <algorithm>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTFailureMessages.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

ListItemContent ListItemContent::make(std::string title, std::optional<std::string> subtitle,
                                      std::optional<std::string> status,
                                      const std::optional<std::string>& icon,
                                      std::optional<std::string> userInfo) {
    ListItemContent content{std::move(title), std::move(subtitle), std::move(status), nullptr,
                            std::move(userInfo)};
    if (icon && !icon->empty())
        content.image = imageWithVeltraIcon(*icon, CGSize{70, 70}, UIColor::blackColor());
    return content;
}

namespace {

double firstWindowHeight() {
    // The key window is the one the list shows in; another window may outlive its screen.
    if (const auto key = UIApplication::shared()->keyWindow())
        return key->bounds().size.height;
    const auto windows = UIApplication::shared()->windows();
    if (!windows.empty())
        return windows.front()->bounds().size.height;
    return UIScreen::mainScreenBounds().size.height;
}

}  // namespace

ListItemSource::ListItemSource(std::shared_ptr<ListDataSource> dataSource)
    : dataSource_(std::move(dataSource)),
      initialFetchItemCount_(
          static_cast<std::size_t>(std::max(0.0, firstWindowHeight() * 0.03125))) {}

std::int64_t ListItemSource::recordsCount() {
    veltra::checkOnMainThread();
    if (!recordsCount_) {
        recordsCount_ = dataSource_->count(filterPhrase_);
        VKTLogDebug([&] {
            return "Received recordsCount = " + std::to_string(*recordsCount_) +
                   " from data source.";
        });
    }
    return *recordsCount_;
}

void ListItemSource::prepare(std::function<void(ErrorPtr)> completion) {
    veltra::checkOnMainThread();
    std::weak_ptr<ListItemSource> weak = weak_from_this();
    dataSource_->prepare([weak, completion = std::move(completion)](ErrorPtr error) mutable {
        DispatchQueue::main()->async([weak, completion = std::move(completion), error] {
            auto self = weak.lock();
            if (error) {
                // A failed renewal of the sign-in says how it failed (the provider's status).
                VKTLogError("ListItemSource", [&] {
                    return "Prepare failed with error: " +
                           VKTRefreshFailureMessage(*error).value_or(error->localizedDescription());
                });
            } else if (self) {
                VKTLogDebug("Prepare completed successfully.");
                VKTLogDebug("Clearing ListItemSource records count.");
                self->recordsCount_.reset();
                self->fetchInitialItems();
            }
            if (completion)
                completion(error);
        });
    });
}

void ListItemSource::fetchInitialItems() {
    veltra::checkOnMainThread();
    VKTLogDebug("Prefetching initial data.");
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(0, recordsCount()));
    prefetch({0, std::min(initialFetchItemCount_, count)});
}

void ListItemSource::prefetch(ListItemsRange range) {
    veltra::checkOnMainThread();
    VKTLogDebug([&] {
        return "Prefetching list items with range " + std::to_string(range.lowerBound) + "..<" +
               std::to_string(range.upperBound);
    });
    ListDataQuery query;
    query.itemsRange = range;
    query.searchPhrase = filterPhrase_;
    const auto rows = dataSource_->fetch(query);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto& row = *rows[k];
        const auto position = range.lowerBound + k;
        items_.insert_or_assign(position, ListItemContent::make(row.title, row.subtitle, row.status,
                                                                row.icon, row.userInfo));
        if (!delegate_.expired()) {
            std::weak_ptr<ListItemSourceDelegate> delegate = delegate_;
            DispatchQueue::main()->async([delegate, position] {
                if (auto target = delegate.lock())
                    target->didLoadItem(position);
            });
        }
    }
}

void ListItemSource::setFilterPhrase(std::optional<std::string> phrase) {
    veltra::checkOnMainThread();
    if (filterPhrase_.value_or(std::string()) == phrase.value_or(std::string())) {
        filterPhrase_ = std::move(phrase);
        VKTLogDebug("Filter phrase unchanged. Returning.");
        return;
    }
    filterPhrase_ = std::move(phrase);
    VKTLogDebug("Refreshing records due to filter phrase change.");
    items_.clear();
    VKTLogDebug("Clearing ListItemSource records count.");
    recordsCount_.reset();
    fetchInitialItems();
}
