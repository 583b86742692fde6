#pragma once
// Paints view trees with Cairo, in z-order (subviews in order, by layer z-position), each view
// clipped where it or its layer masks to bounds: shadow, background (with its corners), layer
// contents, the view's own content (text, images, controls, bars, separators), shape sublayers,
// subviews, border; alpha, hidden views and transforms as set. What cannot be drawn (a colour
// that is no number, an image without pixels) is left out and said once in the log. Main thread
// only; UIGraphicsImageRenderer is the entry point.

struct _cairo;
class UIView;

namespace ViewRenderer {

// Draws the view's bounds at the context's current origin, then its subtree.
void draw(_cairo* context, UIView& view);

}  // namespace ViewRenderer
