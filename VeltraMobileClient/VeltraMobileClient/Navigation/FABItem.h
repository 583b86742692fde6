#pragma once
// The one floating action button's owner. The drawer switches the button off while it is shown;
// observers hear every change of the flag (not its current value). Main thread only.

#include <functional>

#include "Platform/Foundation/Observation.h"
#include "Platform/UIKit/ObserverList.h"

class FABItem {
  public:
    static FABItem& shared();

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    ObservationToken observeEnabled(std::function<void()> observer);

  private:
    bool enabled_ = true;
    ObserverList<int> observers_;
};
