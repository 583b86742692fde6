#pragma once
// The system's camera and photo picker. As a camera it shows the simulated camera's picture with a
// shutter and takes that picture as a photo; as a photo picker it lists the photo library's
// assets of its media types, and choosing one answers with the asset, the picture (kept as the
// library's bytes, decoded when needed) and a copy of the file in the temporary directory. The
// delegate hears of the choice or of the cancel on the main thread, while the picker is still
// shown: it dismisses the picker. Tests answer for the user with finishPicking() or tapCancel().

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/UIKit/UIViewController.h"

class UIImage;
class UIImagePickerController;
class PickerSheetView;

// Keys of the info dictionary: the media type (std::string), the library asset
// (std::shared_ptr<PHAsset>), the movie's file (std::filesystem::path), the picture
// (std::shared_ptr<UIImage>) and a file holding it (std::filesystem::path).
inline constexpr const char* UIImagePickerControllerMediaType = "UIImagePickerControllerMediaType";
inline constexpr const char* UIImagePickerControllerPHAsset = "UIImagePickerControllerPHAsset";
inline constexpr const char* UIImagePickerControllerMediaURL = "UIImagePickerControllerMediaURL";
inline constexpr const char* UIImagePickerControllerOriginalImage =
    "UIImagePickerControllerOriginalImage";
inline constexpr const char* UIImagePickerControllerImageURL = "UIImagePickerControllerImageURL";

class UIImagePickerControllerDelegate {
  public:
    virtual ~UIImagePickerControllerDelegate() = default;
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                                    const UserInfo& info) = 0;
    virtual void imagePickerControllerDidCancel(UIImagePickerController& picker) = 0;
};

class UIImagePickerController : public UIViewController {
  public:
    enum class SourceType { photoLibrary = 0, camera = 1, savedPhotosAlbum = 2 };
    // Where the picker puts the copies of the files it hands over: the application's, which
    // clears them with its data.
    static std::filesystem::path copiesFolder();
    enum class QualityType { high = 0, medium = 1, low = 2 };
    enum class ImageURLExportPreset { compatible = 0, current = 1 };

    static constexpr const char* shutterIdentifier = "Take Photo";
    static constexpr const char* cancelTitle = "Cancel";

    static std::shared_ptr<UIImagePickerController> make() {
        return std::make_shared<UIImagePickerController>();
    }

    std::shared_ptr<UIImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIImagePickerControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    SourceType sourceType() const { return sourceType_; }
    void setSourceType(SourceType type) { sourceType_ = type; }
    const std::vector<std::string>& mediaTypes() const { return mediaTypes_; }
    void setMediaTypes(std::vector<std::string> types) { mediaTypes_ = std::move(types); }
    ImageURLExportPreset imageExportPreset() const { return imageExportPreset_; }
    void setImageExportPreset(ImageURLExportPreset preset) { imageExportPreset_ = preset; }
    const std::string& videoExportPreset() const { return videoExportPreset_; }
    void setVideoExportPreset(std::string preset) { videoExportPreset_ = std::move(preset); }
    double videoMaximumDuration() const { return videoMaximumDuration_; }
    void setVideoMaximumDuration(double seconds) { videoMaximumDuration_ = seconds; }
    QualityType videoQuality() const { return videoQuality_; }
    void setVideoQuality(QualityType quality) { videoQuality_ = quality; }

    // The picture the camera sees; a test card of 4032 x 3024 pixels unless set (null brings it
    // back).
    static void setCameraPicture(std::shared_ptr<UIImage> picture);
    static std::shared_ptr<UIImage> cameraPicture();

    // Test drivers, as the user takes or chooses an item, or cancels; false when the picker is not
    // shown.
    bool finishPicking(const UserInfo& info);
    bool tapCancel();

  protected:
    void loadView() override;

  private:
    std::shared_ptr<UIImagePickerController> picker() {
        return std::static_pointer_cast<UIImagePickerController>(shared_from_this());
    }
    bool isShown() const { return presentingViewController() && !isBeingDismissed(); }
    void chooseAsset(const std::string& identifier);

    std::weak_ptr<UIImagePickerControllerDelegate> delegate_;
    SourceType sourceType_ = SourceType::photoLibrary;
    std::vector<std::string> mediaTypes_{"public.image"};
    ImageURLExportPreset imageExportPreset_ = ImageURLExportPreset::compatible;
    std::string videoExportPreset_;
    double videoMaximumDuration_ = 600;
    QualityType videoQuality_ = QualityType::medium;
};
