#pragma once
// The system's photo picker over the photo library: it lists the library's pictures and movies,
// the user chooses up to the selection limit (0: any number) and taps "Add", or chooses one when
// the limit is 1, or cancels (an empty result). It works without library access, as the
// platform's does. The delegate hears of the results on the main thread while the picker is still
// shown; it dismisses the picker. Tests answer for the user with pick() or tapCancel().

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIViewController.h"

class NSItemProvider;
class PHPickerViewController;
class PHPhotoLibrary;
class PickerSheetView;

struct PHPickerFilter {
    // Kinds of items, by type identifier ("public.image", "public.movie", "com.apple.live-photo").
    std::vector<std::string> kinds;
    static PHPickerFilter anyFilter(std::vector<PHPickerFilter> filters);
    static PHPickerFilter imagesFilter() { return {{"public.image"}}; }
    static PHPickerFilter videosFilter() { return {{"public.movie"}}; }
    static PHPickerFilter livePhotosFilter() { return {{"com.apple.live-photo"}}; }
};

struct PHPickerConfiguration {
    PHPickerConfiguration() = default;
    // Results carry asset identifiers only for a configuration of the library.
    explicit PHPickerConfiguration(PHPhotoLibrary& library) : hasLibrary(true) { (void)library; }
    bool hasLibrary = false;
    std::int64_t selectionLimit = 1;
    std::optional<PHPickerFilter> filter;
};

struct PHPickerResult {
    std::shared_ptr<NSItemProvider> itemProvider;
    std::optional<std::string> assetIdentifier;
};

class PHPickerViewControllerDelegate {
  public:
    virtual ~PHPickerViewControllerDelegate() = default;
    virtual void pickerDidFinishPicking(PHPickerViewController& picker,
                                        const std::vector<PHPickerResult>& results) = 0;
};

class PHPickerViewController : public UIViewController {
  public:
    static constexpr const char* addTitle = "Add";
    static constexpr const char* cancelTitle = "Cancel";

    explicit PHPickerViewController(PHPickerConfiguration configuration)
        : configuration_(std::move(configuration)) {}
    static std::shared_ptr<PHPickerViewController> make(PHPickerConfiguration configuration) {
        return std::make_shared<PHPickerViewController>(std::move(configuration));
    }

    const PHPickerConfiguration& configuration() const { return configuration_; }
    std::shared_ptr<PHPickerViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PHPickerViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Test drivers: the user chooses the library's assets of these identifiers, or hands over
    // these results, or cancels; false when the picker is not shown or the choice exceeds the
    // selection limit.
    bool pick(const std::vector<std::string>& assetIdentifiers);
    bool pickResults(std::vector<PHPickerResult> results);
    bool tapCancel();

  protected:
    void loadView() override;

  private:
    std::shared_ptr<PHPickerViewController> picker() {
        return std::static_pointer_cast<PHPickerViewController>(shared_from_this());
    }
    bool isShown() const { return presentingViewController() && !isBeingDismissed(); }
    bool offers(const std::string& kind) const;
    void showAssets();
    void toggle(const std::string& identifier);

    PHPickerConfiguration configuration_;
    std::weak_ptr<PHPickerViewControllerDelegate> delegate_;
    std::shared_ptr<PickerSheetView> sheet_;
    std::vector<std::string> selected_;
};
