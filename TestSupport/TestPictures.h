#pragma once
// Pictures of views in tests. A golden comparison allows each channel of each pixel a small
// difference and, when the pictures still differ, writes the actual picture and a difference
// image (differing pixels red over a faded copy) into the test's output folder and names them in
// the failure; with $VELTRA_UPDATE_PICTURES set it writes the golden instead. A guard writes a
// view's picture into the output folder when the test fails.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class UIView;

namespace TestPictures {

// The source tree's root, where golden pictures live.
std::filesystem::path sourceRoot();
// $VELTRA_TEST_BINARY_DIR/test-output/<suite>.<test> (else under the temporary folder), made on
// first use.
std::filesystem::path outputFolder();
// Writes PNG bytes into the output folder; returns the file's path.
std::filesystem::path write(const std::string& name, const std::vector<std::uint8_t>& png);
// The view's tree laid out and drawn at the screen's scale.
std::vector<std::uint8_t> picture(UIView& view);

struct Tolerance {
    int channel = 8;             // the largest difference of one channel, of 255
    double differingPixels = 0;  // the share of pixels allowed past it
};

// Whether the PNG bytes match the golden file, relative to the source root.
::testing::AssertionResult matchesGolden(const std::vector<std::uint8_t>& png,
                                         const std::filesystem::path& golden,
                                         Tolerance tolerance = {});

// Writes the view's picture ("<name>.png") into the output folder if the test has failed by the
// time the guard goes away.
class PictureOnFailure {
  public:
    PictureOnFailure(UIView& view, std::string name) : view_(view), name_(std::move(name)) {}
    ~PictureOnFailure();
    PictureOnFailure(const PictureOnFailure&) = delete;
    PictureOnFailure& operator=(const PictureOnFailure&) = delete;

  private:
    UIView& view_;
    std::string name_;
};

}  // namespace TestPictures
