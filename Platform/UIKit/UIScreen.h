#pragma once
// The device's screen: its scale (device pixels per point), which bitmap images are drawn at.
// Main thread only; tests may set the scale.

#include "Platform/UIKit/CGGeometry.h"

class UIScreen {
  public:
    static CGFloat mainScreenScale() { return scaleStorage(); }
    static void setMainScreenScale(CGFloat scale) { scaleStorage() = scale; }

  private:
    static CGFloat& scaleStorage() {
        static CGFloat scale = 2;
        return scale;
    }
};
