#pragma once
// The sheet of a user's details in the bottom drawer: the name as title with an initials avatar
// beside it, and rows for position, organisation, manager, phone and e-mail; a spinner while the
// engine fetches the details. And the round avatar of initials (or of a work basket). Main thread
// only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "Orvane/Runtime/Subscription.h"
#include "Orvane/Widgets/Model/FieldStates.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIViewController.h"

class GadgetContext;
namespace orvane::view {
class Subscriber;
}

class UserDetailsController : public UIViewController {
  public:
    struct Loading {};
    struct Loaded {
        orvane::view::OperatorDetails details;
        std::weak_ptr<GadgetContext> context;
    };
    using State = std::variant<Loading, Loaded>;

    static std::shared_ptr<UserDetailsController> make();
    UserDetailsController();

    const State& state() const { return state_; }
    // Redraws: the spinner while loading, the details when loaded.
    void setState(State state);
    const std::shared_ptr<UIActivityIndicatorView>& loadingIndicator() const {
        return loadingIndicator_;
    }
    // Shows the sheet in the shared drawer: pushed over the form inside a form, else as the
    // drawer's screen; `completion` hears whether it is shown, on a later turn.
    void present(bool inFormContext, std::function<void(bool)> completion);
    // The registration that brings the details, ended with the sheet.
    void setDetailsSubscription(std::shared_ptr<orvane::view::Subscriber> subscription);

  protected:
    void viewDidLoad() override;

  private:
    void render(const Loaded& loaded);

    State state_ = Loading{};
    std::shared_ptr<UIActivityIndicatorView> loadingIndicator_;
    orvane::Subscription detailsSubscription_;
};

class InitialView : public UIView {
  public:
    struct Initial {
        std::string initialString;
        // The first letters of the first and the last word, in capitals; none for a name
        // without words.
        static std::optional<Initial> make(const std::string& name);
    };
    static std::shared_ptr<InitialView> make();
    InitialView();
    std::string kind() const override { return "InitialView"; }

    std::optional<Initial> initial;
    bool fromWorkbasket = false;
    const std::shared_ptr<UILabel>& label() const { return label_; }
    void rebuildContent();
    void showInitial();
    void layoutSubviews() override;

  private:
    std::shared_ptr<UILabel> label_;
};
