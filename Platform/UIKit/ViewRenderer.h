#pragma once
// Paints view trees with Cairo, in z-order (subviews in order, by layer z-position), each view
// clipped where it or its layer masks to bounds: shadow, background (with its corners), layer
// contents, the view's own content (text, images, controls, bars, separators), shape sublayers,
// subviews, border; alpha, hidden views and transforms as set. What cannot be drawn (a colour
// that is no number, an image without pixels) is left out and said once in the log. Main thread
// only; UIGraphicsImageRenderer is the entry point.

#include "Platform/UIKit/CGGeometry.h"

struct _cairo;
class UIView;
class UIWindow;

namespace ViewRenderer {

// Draws the view's bounds at the context's current origin, then its subtree.
void draw(_cairo* context, UIView& view);
// Where the window's picture changed since this was last asked (the window's coordinates, within
// its bounds; no area: nowhere): where each view that changed, moved, joined or left was drawn and
// is drawn now. The views keep where they are drawn for the next time. One caller per window.
CGRect measureChanges(UIWindow& window);
// Draws the views that the last measureChanges found reaching into the region (the window's
// coordinates), as draw() would; the caller clips the context to the region.
void drawRegion(_cairo* context, UIWindow& window, CGRect region);

}  // namespace ViewRenderer
