/*
 * Turns a library asset into a picker row, fetching a thumbnail unless it is a movie.
 */
#include "Platform/Photos/LibraryRow.h"

#include "Platform/Photos/PHAsset.h"
#include "Platform/Photos/PHImageManager.h"

PickerSheetView::Row libraryRow(const std::shared_ptr<PHAsset>& asset) {
    const bool movie = asset->mediaType() == PHAssetMediaType::video;
    PickerSheetView::Row row;
    // An asset without resources has no file name, so its identifier stands in.
    row.title = asset->resources().empty() ? asset->localIdentifier()
                                           : asset->resources().front()->originalFilename();
    row.detail = movie ? "Movie"
                       : std::to_string(asset->pixelWidth()) + " \u00d7 " +
                             std::to_string(asset->pixelHeight());
    if (!movie) {
        PHImageRequestOptions options;
        // The handler writes to the local row by reference, so it must finish before this function
        // returns.
        options.synchronous = true;
        PHImageManager::defaultManager().requestImage(
            asset, {96, 96}, PHImageContentMode::aspectFill, options,
            [&row](std::shared_ptr<UIImage> image, const UserInfo&) {
                row.thumbnail = std::move(image);
            });
    }
    return row;
}
