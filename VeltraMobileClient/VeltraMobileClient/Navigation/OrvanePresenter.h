#pragma once
// What the native layout shares with the engine's screens: the engine's own names for screens,
// navigation items and the application facade, the client's screen presenter (its native screen
// and the view it presents), and the shell that takes tab selections.

#include <memory>

#include "Orvane/Application/Facade/OrvaneApplication.h"
#include "Orvane/Engine/Contract/Export.h"

class OrvaneLayoutPresenter;
class UIViewController;

// A screen presenter of the engine: its native screen and the id of the view it presents. It
// refers to the layout presenter that made it without owning it.
class OrvanePresenter {
  public:
    virtual ~OrvanePresenter() = default;
    virtual std::shared_ptr<UIViewController> rootController() = 0;
    virtual OrvaneViewId presentedId() const = 0;
    OrvaneNavigationItemId navigationId() const { return presentedId().navigationId(); }

    std::shared_ptr<OrvaneLayoutPresenter> layoutPresenter() const {
        return layoutPresenter_.lock();
    }
    void setLayoutPresenter(std::weak_ptr<OrvaneLayoutPresenter> presenter) {
        layoutPresenter_ = std::move(presenter);
    }

  private:
    std::weak_ptr<OrvaneLayoutPresenter> layoutPresenter_;
};

// The engine's application shell as the layout sees it: a tab selection goes to the engine, which
// selects the item in turn.
class OrvaneLayoutDelegate {
  public:
    virtual ~OrvaneLayoutDelegate() = default;
    virtual void selectNavigationId(const OrvaneNavigationItemId& id) = 0;
};
