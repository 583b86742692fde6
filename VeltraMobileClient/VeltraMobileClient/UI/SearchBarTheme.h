#pragma once
// Dresses a search bar in the current theme's search input: no bar background, a pill-shaped
// field with the input's background, border, font and text colour, and a clear button while
// editing. Main thread only.

#include "Platform/UIKit/UISearchBar.h"

void applySearchTheme(UISearchBar& bar);
