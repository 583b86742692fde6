/*
 * Shows a picker sheet for the camera or the photo library and reports the outcome to the
 * delegate. loadView() builds the sheet; the shutter and the library rows each put together an
 * info dictionary that ends in finishPicking(), while the cancel button goes to tapCancel(). Both
 * of those do nothing unless the picker is shown. The camera's picture is shared by all pickers
 * behind a mutex and can be replaced with setCameraPicture().
 */
#include "Platform/UIKit/UIImagePickerController.h"

#include <fstream>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Permissions/PHPhotoLibrary.h"
#include "Platform/Photos/LibraryRow.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/UIKit/PickerSheetView.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UniformTypeIdentifiers/UTType.h"

namespace {

struct CameraPicture {
    veltra::Mutex mutex;
    std::shared_ptr<UIImage> picture GUARDED_BY(mutex);
};

// Created on first use, so it does not depend on the order in which static objects are
// initialized.
CameraPicture& cameraState() {
    static NoDestructor<CameraPicture> state;
    return *state;
}

// Grey with coloured corners, so a test sees how the photo was turned.
std::shared_ptr<UIImage> defaultCameraPicture() {
    constexpr std::size_t width = 4032, height = 3024;
    UIImageBitmap card{width, height,
                       std::vector<UIImagePixel>(width * height, {128, 128, 128, 255})};
    // Blocks of 672 by 504 pixels: red at the top left, green at the top right, blue at the bottom
    // left, while the bottom right stays grey. With four different corners, each quarter turn and
    // each mirroring gives its own arrangement.
    for (std::size_t y = 0; y < height / 6; ++y) {
        for (std::size_t x = 0; x < width / 6; ++x) {
            card.pixels[y * width + x] = {220, 30, 30, 255};
            card.pixels[y * width + width - 1 - x] = {30, 200, 30, 255};
            card.pixels[(height - 1 - y) * width + x] = {30, 30, 220, 255};
        }
    }
    return UIImage::make(std::move(card), 1);
}

}  // namespace

std::filesystem::path UIImagePickerController::copiesFolder() {
    return ApplicationHome::temporaryDirectory() / "ImagePicker";
}

namespace {

// A copy of the resource's bytes that the picker hands over, in a folder of its own.
std::optional<std::filesystem::path> temporaryCopy(const PHAssetResource& resource) {
    // A fresh folder for each copy lets the file keep its original name without overwriting an
    // earlier copy of the same name.
    const auto folder = UIImagePickerController::copiesFolder() / UUIDString();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Only the last part of the name is used, so "a/b.jpg" becomes "b.jpg" and the copy stays
    // inside its folder.
    const auto path = folder / std::filesystem::path(resource.originalFilename()).filename();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // The resource must have data, which firstResource() has checked for the one caller.
    file.write(reinterpret_cast<const char*>(resource.data()->data()),
               static_cast<std::streamsize>(resource.data()->size()));
    // The folder's error is looked at only here: without a folder the file does not open and the
    // write does nothing, so one test covers both failures.
    if (error || !file)
        return std::nullopt;
    return path;
}

// Takes the first resource that has bytes and is not adjustment data, which describes edits and is
// no picture or movie itself; null when there is none.
std::shared_ptr<PHAssetResource> firstResource(const PHAsset& asset) {
    for (const auto& resource : asset.resources()) {
        if (resource->type() != PHAssetResourceType::adjustmentData && resource->data())
            return resource;
    }
    return nullptr;
}

}  // namespace

void UIImagePickerController::setCameraPicture(std::shared_ptr<UIImage> picture) {
    auto& state = cameraState();
    veltra::MutexLock lock(state.mutex);
    // Setting null brings the default card back, since cameraPicture() makes it again when it
    // finds nothing.
    state.picture = std::move(picture);
}

std::shared_ptr<UIImage> UIImagePickerController::cameraPicture() {
    auto& state = cameraState();
    veltra::MutexLock lock(state.mutex);
    // Made under the lock and then stored, so the large card is built once and later calls return
    // the same image.
    if (!state.picture)
        state.picture = defaultCameraPicture();
    return state.picture;
}

// True means that the picker was shown, even if there was no delegate to tell.
bool UIImagePickerController::finishPicking(const UserInfo& info) {
    if (!isShown())
        return false;
    if (auto delegate = this->delegate())
        delegate->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
    return true;
}

bool UIImagePickerController::tapCancel() {
    if (!isShown())
        return false;
    if (auto delegate = this->delegate())
        delegate->imagePickerControllerDidCancel(*this);
    return true;
}

void UIImagePickerController::chooseAsset(const std::string& identifier) {
    // Looked up again when the row is tapped, so an asset that has left the library since the list
    // was built ends the call without telling the delegate.
    const auto asset = PHPhotoLibrary::shared().asset(identifier);
    const auto resource = asset ? firstResource(*asset) : nullptr;
    if (!resource)
        return;
    UserInfo info{{UIImagePickerControllerPHAsset, asset}};
    // A failed copy does not stop the choice: the info then simply lacks the URL, and a delegate
    // must be ready for that.
    const auto copy = temporaryCopy(*resource);
    if (asset->mediaType() == PHAssetMediaType::video) {
        info[UIImagePickerControllerMediaType] = std::string(kUTTypeMovie);
        if (copy)
            info[UIImagePickerControllerMediaURL] = *copy;
    } else {
        info[UIImagePickerControllerMediaType] = std::string(kUTTypeImage);
        // Keeps the encoded bytes and leaves the decoding until the pixels are needed. Bytes with
        // no readable header leave the original image out of the info, but the choice is still
        // reported.
        if (auto image = UIImage::imageWithEncodedData(*resource->data()))
            info[UIImagePickerControllerOriginalImage] = image;
        if (copy)
            info[UIImagePickerControllerImageURL] = *copy;
    }
    finishPicking(info);
}

void UIImagePickerController::loadView() {
    const bool camera = sourceType_ == SourceType::camera;
    auto sheet = PickerSheetView::make(camera ? "Camera" : "Photos");
    // The closures below are held by the sheet, which this controller holds as its view. A strong
    // pointer in them would form a cycle and keep the controller alive.
    std::weak_ptr<UIImagePickerController> weak = picker();
    sheet->setLeftButton(cancelTitle, [weak] {
        if (auto self = weak.lock())
            self->tapCancel();
    });
    if (camera) {
        auto preview = UIImageView::make();
        preview->setImage(cameraPicture());
        preview->setBackgroundColor(UIColor::blackColor());
        auto shutter = UIButton::make();
        shutter->setAccessibilityIdentifier(shutterIdentifier);
        shutter->setAccessibilityLabel(std::string(shutterIdentifier));
        shutter->setBackgroundColor(UIColor::whiteColor());
        shutter->layer().cornerRadius = 36;
        shutter->layer().borderWidth = 6;
        shutter->layer().borderColor = UIColor::white(0.6);
        // The picture is fetched at the tap, so one set after the view was loaded is handed over
        // even though the preview still shows the earlier one. This info has no asset and no file
        // URL, unlike one from the library.
        shutter->addTarget(weak, "takePicture", UIControlEvent::touchUpInside, [weak](UIControl&) {
            if (auto self = weak.lock())
                self->finishPicking({{UIImagePickerControllerMediaType, std::string(kUTTypeImage)},
                                     {UIImagePickerControllerOriginalImage, cameraPicture()}});
        });
        sheet->setBackgroundColor(UIColor::blackColor());
        sheet->setContent(preview, shutter);
        setView(sheet);
        return;
    }
    std::vector<PickerSheetView::Row> rows;
    for (const auto& asset : PHPhotoLibrary::shared().assets()) {
        const bool movie = asset->mediaType() == PHAssetMediaType::video;
        const std::string type = movie ? kUTTypeMovie : kUTTypeImage;
        // Anything that is not a video counts as an image. An asset whose type is not in
        // mediaTypes_ gets no row, so an empty mediaTypes_ gives an empty list.
        if (std::find(mediaTypes_.begin(), mediaTypes_.end(), type) == mediaTypes_.end())
            continue;
        auto row = libraryRow(asset);
        // The row's action keeps a copy of the identifier, not the asset, and leaves finding the
        // asset to chooseAsset().
        row.action = [weak, identifier = asset->localIdentifier()] {
            if (auto self = weak.lock())
                self->chooseAsset(identifier);
        };
        rows.push_back(std::move(row));
    }
    sheet->setRows(std::move(rows));
    // Set whether or not there are rows; the sheet is given both.
    sheet->setEmptyText("No Photos or Videos");
    setView(sheet);
}
