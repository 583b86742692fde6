/*
 * Shows the library's assets as rows of a sheet and turns taps into results for the delegate.
 * loadView builds the sheet and showAssets fills it; in multiple choice, each tap goes through
 * toggle, which updates selected_ and calls showAssets again. A single choice, the "Add" button,
 * cancelling and the test calls all end in pickResults, which checks that the picker is shown and
 * the limit is kept.
 */
#include "Platform/PhotosUI/PHPickerViewController.h"

#include <algorithm>

#include "Platform/Permissions/PHPhotoLibrary.h"
#include "Platform/Photos/LibraryRow.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/PhotosUI/NSItemProvider.h"
#include "Platform/UIKit/PickerSheetView.h"

// Joins the kinds of all filters. An empty list gives a filter without kinds, which offers
// nothing, whereas a configuration without a filter offers everything.
PHPickerFilter PHPickerFilter::anyFilter(std::vector<PHPickerFilter> filters) {
    PHPickerFilter any;
    for (auto& filter : filters)
        any.kinds.insert(any.kinds.end(), filter.kinds.begin(), filter.kinds.end());
    return any;
}

bool PHPickerViewController::offers(const std::string& kind) const {
    if (!configuration_.filter)
        return true;
    const auto& kinds = configuration_.filter->kinds;
    // Kinds are compared as plain strings, not by type conformance, so a filter must name exactly
    // the kind that showAssets asks about.
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

bool PHPickerViewController::pick(const std::vector<std::string>& assetIdentifiers) {
    std::vector<PHPickerResult> results;
    // Identifiers unknown to the library drop out here, before the limit is checked against what
    // remains.
    for (const auto& asset : PHAsset::fetchAssetsWithLocalIdentifiers(assetIdentifiers)) {
        PHPickerResult result{NSItemProvider::forAsset(asset), std::nullopt};
        if (configuration_.hasLibrary)
            result.assetIdentifier = asset->localIdentifier();
        results.push_back(std::move(result));
    }
    return pickResults(std::move(results));
}

bool PHPickerViewController::pickResults(std::vector<PHPickerResult> results) {
    if (!isShown())
        return false;
    const auto limit = configuration_.selectionLimit;
    // A limit of 0 or less means no limit. An empty result passes any limit, so cancelling fails
    // only when the picker is not shown.
    if (limit > 0 && static_cast<std::int64_t>(results.size()) > limit)
        return false;
    // The delegate is held weakly. If it is gone the results go nowhere, yet the call still
    // returns true.
    if (auto delegate = this->delegate())
        delegate->pickerDidFinishPicking(*this, results);
    return true;
}

bool PHPickerViewController::tapCancel() {
    return pickResults({});
}

void PHPickerViewController::toggle(const std::string& identifier) {
    // With a limit of 1 a tap is the final answer, so selected_ is not touched.
    if (configuration_.selectionLimit == 1) {
        pick({identifier});
        return;
    }
    // With a limit of 3 and three assets chosen, tapping a fourth changes nothing, while tapping a
    // chosen one removes it and frees a place.
    if (auto found = std::find(selected_.begin(), selected_.end(), identifier);
        found != selected_.end())
        selected_.erase(found);
    else if (configuration_.selectionLimit <= 0 ||
             static_cast<std::int64_t>(selected_.size()) < configuration_.selectionLimit)
        selected_.push_back(identifier);
    // Comes last because identifier belongs to the action of the tapped row, and this call hands
    // the sheet new rows.
    showAssets();
}

void PHPickerViewController::showAssets() {
    // The controller owns the sheet and the sheet keeps these actions, so a strong reference here
    // would form a cycle and neither would be freed.
    std::weak_ptr<PHPickerViewController> weak = picker();
    std::vector<PickerSheetView::Row> rows;
    for (const auto& asset : PHPhotoLibrary::shared().assets()) {
        const bool movie = asset->mediaType() == PHAssetMediaType::video;
        if (!offers(movie ? "public.movie" : "public.image"))
            continue;
        auto row = libraryRow(asset);
        row.selected = std::find(selected_.begin(), selected_.end(), asset->localIdentifier()) !=
                       selected_.end();
        row.action = [weak, identifier = asset->localIdentifier()] {
            if (auto self = weak.lock())
                self->toggle(identifier);
        };
        rows.push_back(std::move(row));
    }
    sheet_->setRows(std::move(rows));
    if (configuration_.selectionLimit != 1) {
        sheet_->setRightButton(
            addTitle,
            [weak] {
                if (auto self = weak.lock())
                    self->pick(self->selected_);
            },
            !selected_.empty());
    }
}

void PHPickerViewController::loadView() {
    // Must exist before showAssets runs, which uses sheet_ without a check.
    sheet_ = PickerSheetView::make("Photos");
    std::weak_ptr<PHPickerViewController> weak = picker();
    sheet_->setLeftButton(cancelTitle, [weak] {
        if (auto self = weak.lock())
            self->tapCancel();
    });
    sheet_->setEmptyText("No Photos or Videos");
    showAssets();
    setView(sheet_);
}
