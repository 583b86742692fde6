#pragma once
// Whether the controls a person sees on the screen stand out from what lies under them: in a
// picture of the window and its view tree taken together, each enabled control that a finger
// reaches (the tree marks the others "covered") and that shows something (a text entry still
// empty does not) must show some pixel, its text, border or image, that contrasts with the
// colour most of its frame shows.

#include <string>
#include <vector>

// The contrast a control's ink needs against its ground to be made out at all: the faint grey
// border of an empty form field (about 1.24) passes, white on white (1) does not.
inline constexpr double controlContrast = 1.2;

// The contrast ratio of two sRGB colours (0xRRGGBB), from 1 to 21.
double contrastRatio(unsigned first, unsigned second);

// The controls of `tree` (the screen's answer to "tree") that do not stand out in `png` (its
// picture of the 390-point window), each named by its kind, identifier or text and frame with
// the contrast found; empty when every one does.
std::vector<std::string> faintControls(const std::string& tree, const std::string& png);
