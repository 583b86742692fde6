#pragma once
// The native screen of one form, shown in the application's bottom drawer: the form's
// instructions at the top and, under them, a scroll view holding the root cell of the form's
// widget tree, with the form-level error banner above it while the engine reports an error. Each
// ready state rebuilds the whole content. It shows a spinner while the form loads, keeps the
// scroll view clear of the keyboard and of the picker board, closes the board when another kind of
// cell starts editing, owns the additional-information popup, and is the drawer's delegate: the
// drawer's title and header buttons are the form's title and actions. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UniqueFunction.h"
#include "Platform/UIKit/UIControl.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneViewController.h"

class FormActivityIndicator;
class FormAdditionalInfoView;
class FormCell;
class FormCellFactory;
class FormErrorCell;
class FormPickerBoard;
class FormScrollHandler;
class FormViewController;
class UIScrollView;
namespace orvane {
class FormModelReady;
struct OrvaneError;
namespace view {
class HeaderWidget;
}
}  // namespace orvane

class FormViewControllerDelegate {
  public:
    virtual ~FormViewControllerDelegate() = default;
    virtual void formViewControllerDidTapPrimaryAction(FormViewController& controller) = 0;
    virtual void formViewControllerDidTapSecondaryAction(FormViewController& controller,
                                                         DrawerActionButton& button) = 0;
    // The drawer waits for `decision`, called once, possibly later.
    virtual void formViewControllerShouldDismiss(FormViewController& controller,
                                                 UniqueFunction<void(bool)> decision) = 0;
    // The error banner's action button of a processing error.
    virtual void formViewControllerDidTapButtonOf(FormViewController& controller,
                                                  const orvane::OrvaneError& error) = 0;
};

class FormViewController : public OrvaneViewController, public DrawerViewControllerDelegate {
  public:
    // The form's instructions above its fields.
    class InstructionsView : public UILabel {
      public:
        std::string kind() const override { return "FormViewController.InstructionsView"; }
    };

    // The user-information key of "FormPickerBoardWillShowNotification": the board's height.
    static constexpr const char* pickerBoardHeightKey = "FormPickerBoardHeight";

    static std::shared_ptr<FormViewController> make();
    FormViewController();
    ~FormViewController() override;

    std::shared_ptr<FormViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<FormViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    std::shared_ptr<DrawerViewController> drawerViewController() const {
        return drawerViewController_.lock();
    }
    void setDrawerViewController(std::weak_ptr<DrawerViewController> drawer) {
        drawerViewController_ = std::move(drawer);
    }
    bool isLoading() const { return isLoading_; }
    void setLoading(bool loading) { isLoading_ = loading; }
    const std::shared_ptr<FormErrorCell>& errorCell() const { return errorCell_; }
    // Made on first use, for this screen.
    const std::shared_ptr<FormCellFactory>& cellFactory();
    const std::shared_ptr<InstructionsView>& instructionsView() const { return instructionsView_; }
    std::shared_ptr<UIScrollView> scrollView() const { return scrollView_.lock(); }
    const std::shared_ptr<FormScrollHandler>& scrollHandler() const { return scrollHandler_; }
    FormActivityIndicator& activityIndicator();
    // Over the drawer's view; stops the process when the screen is in no drawer.
    FormAdditionalInfoView& additionalInfoPopup();
    bool isKeyboardShown() const { return isKeyboardShown_; }
    const std::shared_ptr<FormPickerBoard>& pickerBoard() const { return pickerBoard_; }
    void setPickerBoard(std::shared_ptr<FormPickerBoard> board) { pickerBoard_ = std::move(board); }
    // The root cell of the last rendering.
    const std::shared_ptr<FormCell>& rootCell() const { return rootCell_; }

    // Also the drawer's title.
    void setTitle(std::optional<std::string> title) override;
    // Rebuilds the content from a ready state; stops the process off the main thread.
    void render(const orvane::FormModelReady& state);
    // The spinner and the drawer's title and buttons after the loading flag changed.
    void updateLoadingState();
    // Fills the banner from a processing or validation error and shows it above the form.
    void showError(const orvane::OrvaneError& error);
    // Told by a cell that starts editing.
    void cellDidBeginEditing(FormCell& cell);
    // Ends editing in the view and hides the picker board.
    void endEditing();

    // The drawer's delegate.
    void drawerStateWillChange(DrawerViewController& drawer, State from, State to) override;
    void drawerDidTapHeader(DrawerViewController& drawer) override;
    void drawerDidTapPrimaryAction(DrawerViewController& drawer) override;
    void drawerDidTapSecondaryAction(DrawerViewController& drawer,
                                     DrawerActionButton& button) override;
    void drawerShouldDismiss(DrawerViewController& drawer,
                             UniqueFunction<void(bool)> decision) override;

    // The drawer title of a ready state; the header's first icon action's label; the secondary
    // button of the actions after it, when they are all icon actions.
    static std::string formTitle(const orvane::FormModelReady& state);
    static std::optional<std::string> primaryActionTitle(const orvane::view::HeaderWidget& header);
    static std::optional<DrawerHeader::SecondaryActionConfiguration> secondaryActionConfiguration(
        const orvane::view::HeaderWidget& header);

  protected:
    void viewDidLoad() override;

  private:
    void keyboardWillShow(const Notification& notification);
    void keyboardWillHide();
    void keyboardDidHide();
    void pickerWillShow(const Notification& notification);
    void pickerWillHide();
    void setScrollInsets(UIEdgeInsets insets);
    void setInstructions(const std::optional<std::string>& instructions);
    void buildForm(const std::shared_ptr<orvane::view::Widget>& rootWidget);
    void hideActivityIndicator();
    void hidePickerBoard();
    void enableHeaderButtons(bool enabled);

    std::weak_ptr<FormViewControllerDelegate> delegate_;
    std::weak_ptr<DrawerViewController> drawerViewController_;
    bool isLoading_ = false;
    std::shared_ptr<FormErrorCell> errorCell_;
    std::shared_ptr<FormCellFactory> cellFactory_;
    std::shared_ptr<InstructionsView> instructionsView_;
    std::weak_ptr<UIScrollView> scrollView_;
    std::shared_ptr<FormScrollHandler> scrollHandler_;
    std::unique_ptr<FormActivityIndicator> activityIndicator_;
    std::unique_ptr<FormAdditionalInfoView> additionalInfoPopup_;
    bool isKeyboardShown_ = false;
    std::shared_ptr<FormPickerBoard> pickerBoard_;
    std::shared_ptr<FormCell> rootCell_;
    std::vector<ObservationToken> observations_;
};

// The form's loading spinner: a large animating indicator laid over the whole parent view, at
// most one at a time; its owner hides it by removing the view.
class FormActivityIndicator {
  public:
    explicit FormActivityIndicator(std::weak_ptr<UIView> parent) : parent_(std::move(parent)) {}
    void show();
    void hide();
    const std::shared_ptr<UIView>& activityIndicator() const { return activityIndicator_; }

  private:
    std::weak_ptr<UIView> parent_;
    std::shared_ptr<UIView> activityIndicator_;
};
