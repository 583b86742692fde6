#pragma once
// The device's screen: its scale (device pixels per point), which bitmap images are drawn at.
// Main thread only; tests may set the scale.

#include "Platform/UIKit/CGGeometry.h"

class UIScreen {
  public:
    static CGFloat mainScreenScale() { return scaleStorage(); }
    static void setMainScreenScale(CGFloat scale) { scaleStorage() = scale; }
    // A phone's portrait screen until a test sets another.
    static CGRect mainScreenBounds() { return boundsStorage(); }
    static void setMainScreenBounds(CGRect bounds) { boundsStorage() = bounds; }

  private:
    static CGRect& boundsStorage() {
        static CGRect bounds = CGRect::make(0, 0, 390, 844);
        return bounds;
    }
    static CGFloat& scaleStorage() {
        static CGFloat scale = 2;
        return scale;
    }
};
