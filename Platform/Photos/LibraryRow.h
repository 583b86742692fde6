#pragma once
// How the system's pickers show one asset of the photo library: its file name, its size (or
// "Movie") and a thumbnail of a picture.

#include <memory>

#include "Platform/UIKit/PickerSheetView.h"

class PHAsset;

// The row without its action and selection.
PickerSheetView::Row libraryRow(const std::shared_ptr<PHAsset>& asset);
