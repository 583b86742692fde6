/*
 * Answers requests for an asset's picture, either as a UIImage scaled to a target size or as raw
 * bytes with their type and orientation. Both request methods take a number from nextRequest, wrap
 * their work in a lambda and pass it to answer, which runs it at once or queues it. The work asks
 * PHPhotoLibrary for a set failure first, then lets pictureResource choose the bytes. Each path
 * through the work ends in one handler call, with null or empty values when there is nothing to
 * give.
 */
#include "Platform/Photos/PHImageManager.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Permissions/PHPhotoLibrary.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/UIKit/ImageCodecs.h"
#include "Platform/UIKit/UIGraphicsImageContext.h"

namespace {

// The resource that holds the asset's picture as shown now.
std::shared_ptr<PHAssetResource> pictureResource(const PHAsset& asset) {
    // Fallback for assets where no resource is marked current: the first one with bytes that is
    // not adjustment data.
    std::shared_ptr<PHAssetResource> first;
    for (const auto& resource : asset.resources()) {
        if (resource->type() == PHAssetResourceType::adjustmentData || !resource->data())
            continue;
        const std::any current = resource->valueForIsCurrent();
        // The pointer form of any_cast yields null for an empty value or another type instead of
        // throwing, so such a resource counts as not current.
        if (const auto* flag = std::any_cast<bool>(&current); flag && *flag)
            return resource;
        if (!first)
            first = resource;
    }
    return first;
}

// In the synchronous case the handler has already run by the time the caller receives the request
// number.
void answer(bool synchronous, UniqueFunction<void()> work) {
    if (synchronous)
        work();
    else
        DispatchQueue::global()->async(std::move(work));
}

}  // namespace

PHImageManager& PHImageManager::defaultManager() {
    static NoDestructor<PHImageManager> manager;
    return *manager;
}

std::int32_t PHImageManager::nextRequest() {
    // Guards lastRequest_, since requests may come from several threads at once and must not share
    // a number.
    static veltra::Mutex mutex;
    veltra::MutexLock lock(mutex);
    return ++lastRequest_;
}

std::int32_t PHImageManager::requestImage(const std::shared_ptr<PHAsset>& asset, CGSize targetSize,
                                          PHImageContentMode contentMode,
                                          const PHImageRequestOptions& options,
                                          ImageHandler handler) {
    const auto request = nextRequest();
    answer(options.synchronous, [asset, targetSize, contentMode, handler = std::move(handler)] {
        // Read when the work runs, so a failure set after a background request was queued can
        // still reach it.
        if (auto failure = PHPhotoLibrary::shared().imageRequestFailure())
            return handler(nullptr, UserInfo{{PHImageErrorKey, failure}});
        const auto resource = asset ? pictureResource(*asset) : nullptr;
        auto image = resource ? UIImage::imageWithEncodedData(*resource->data()) : nullptr;
        if (!image)
            return handler(nullptr, UserInfo{});
        const CGSize size = image->size();
        // The negated comparisons catch NaN as well as zero and negative sides. The image then
        // goes out as it was loaded, with no redraw.
        if (targetSize == PHImageManagerMaximumSize || !(targetSize.width > 0) ||
            !(targetSize.height > 0))
            return handler(image, UserInfo{});
        // For a 4000x2000 image and a 1000x1000 target, across is 0.25 and down is 0.5: fit takes
        // 0.25 and gives 1000x500, fill takes 0.5 and gives 2000x1000. Fill does not crop the
        // overhang. The cap of 1.0 keeps a 400x300 image at its own size.
        const double across = targetSize.width / size.width, down = targetSize.height / size.height;
        const double scale =
            std::min(1.0, contentMode == PHImageContentMode::aspectFit ? std::min(across, down)
                                                                       : std::max(across, down));
        // Rounding down keeps a fitted image within the target, and the minimum of 1 keeps very
        // thin images drawable: 1000x1 at scale 0.1 becomes 100x1, not 100x0.
        const CGSize fitted{std::max<CGFloat>(1, std::floor(size.width * scale)),
                            std::max<CGFloat>(1, std::floor(size.height * scale))};
        // An image that already has the right size still needs drawing if it is not upright.
        if (fitted == size && image->imageOrientation() == UIImageOrientation::up)
            return handler(image, UserInfo{});
        auto context = UIGraphicsImageContext::begin(fitted, false, 1);
        if (!context)
            return handler(nullptr, UserInfo{});
        context->drawImage(*image, CGRect{{0, 0}, fitted});
        handler(context->image(), UserInfo{});
    });
    return request;
}

std::int32_t PHImageManager::requestImageData(const std::shared_ptr<PHAsset>& asset,
                                              const PHImageRequestOptions& options,
                                              DataHandler handler) {
    const auto request = nextRequest();
    answer(options.synchronous, [asset, handler = std::move(handler)] {
        if (auto failure = PHPhotoLibrary::shared().imageRequestFailure())
            return handler(std::nullopt, std::nullopt, UIImageOrientation::up,
                           UserInfo{{PHImageErrorKey, failure}});
        const auto resource = asset ? pictureResource(*asset) : nullptr;
        if (!resource)
            return handler(std::nullopt, std::nullopt, UIImageOrientation::up, UserInfo{});
        // The header is read just for the orientation. Bytes without a readable header are still
        // delivered, reported as up.
        const auto header = ImageCodecs::readHeader(*resource->data());
        handler(*resource->data(), resource->uniformTypeIdentifier(),
                header ? header->orientation : UIImageOrientation::up, UserInfo{});
    });
    return request;
}
