#pragma once
// Between a list screen and its data source: caches the record count, loads rows by position
// range into a sparse table of row contents, and owns the search phrase. The first page is one
// row per 32 points of the window's height. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/NSAttributedString.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListDataSource.h"

class UIImage;

// What one row shows.
struct ListItemContent {
    std::string title;
    std::optional<std::string> subtitle;
    std::optional<std::string> status;
    // A non-empty icon name drawn black from the icon font.
    std::shared_ptr<UIImage> image;
    std::optional<std::string> userInfo;
    // Labelled values in their own styles; shown instead of `subtitle` when set.
    std::optional<NSAttributedString> attributedSubtitle;

    static ListItemContent make(std::string title, std::optional<std::string> subtitle,
                                std::optional<std::string> status,
                                const std::optional<std::string>& icon,
                                std::optional<std::string> userInfo);
};

class ListItemSourceDelegate {
  public:
    virtual ~ListItemSourceDelegate() = default;
    virtual void didLoadItem(std::size_t position) = 0;
};

class ListItemSource : public std::enable_shared_from_this<ListItemSource> {
  public:
    explicit ListItemSource(std::shared_ptr<ListDataSource> dataSource);

    const std::shared_ptr<ListDataSource>& dataSource() const { return dataSource_; }
    void setDelegate(std::weak_ptr<ListItemSourceDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    std::size_t initialFetchItemCount() const { return initialFetchItemCount_; }
    const std::map<std::size_t, ListItemContent>& items() const { return items_; }

    // Prepares the source again; on success forgets the count and loads the first page. The
    // completion gets the error, on the main queue.
    void prepare(std::function<void(ErrorPtr)> completion);
    void fetchInitialItems();
    void prefetch(ListItemsRange range);
    // Asked of the source once, then cached until the phrase changes or a preparation succeeds.
    std::int64_t recordsCount();

    const std::optional<std::string>& filterPhrase() const { return filterPhrase_; }
    // A different phrase (none counting as empty) empties the rows and loads the first page.
    void setFilterPhrase(std::optional<std::string> phrase);

  private:
    std::weak_ptr<ListItemSourceDelegate> delegate_;
    std::shared_ptr<ListDataSource> dataSource_;
    std::map<std::size_t, ListItemContent> items_;
    std::optional<std::int64_t> recordsCount_;
    std::size_t initialFetchItemCount_ = 0;
    std::optional<std::string> filterPhrase_;
};
