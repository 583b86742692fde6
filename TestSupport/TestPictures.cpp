#include "TestSupport/TestPictures.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/UIKit/UIGraphicsImageRenderer.h"
#include "Platform/UIKit/UIView.h"

namespace fs = std::filesystem;

namespace TestPictures {

fs::path sourceRoot() {
    return fs::path(VELTRA_SOURCE_ROOT);
}

fs::path outputFolder() {
    std::string name = "test";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    const fs::path base = std::getenv("VELTRA_TEST_BINARY_DIR")
                              ? fs::path(std::getenv("VELTRA_TEST_BINARY_DIR")) / "test-output"
                              : TemporaryDirectory::base() / "test-output";
    const fs::path folder = base / name;
    fs::create_directories(folder);
    return folder;
}

namespace {

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

fs::path write(const std::string& name, const std::vector<std::uint8_t>& png) {
    const fs::path path = outputFolder() / name;
    writeFile(path, png);
    return path;
}

std::vector<std::uint8_t> picture(UIView& view) {
    return UIGraphicsImageRenderer(view.bounds().size).pngData(view);
}

::testing::AssertionResult matchesGolden(const std::vector<std::uint8_t>& png,
                                         const fs::path& golden, Tolerance tolerance) {
    const fs::path goldenPath = sourceRoot() / golden;
    const std::string stem = golden.stem().string();
    if (const char* update = std::getenv("VELTRA_UPDATE_PICTURES"); update && *update) {
        writeFile(goldenPath, png);
        return ::testing::AssertionSuccess() << "updated " << goldenPath;
    }
    const auto actual = UIImage::imageWithData(png);
    if (!actual)
        return ::testing::AssertionFailure() << "the picture is no PNG";
    const auto expected = UIImage::imageWithData(readFile(goldenPath));
    const fs::path actualPath = write(stem + "-actual.png", png);
    if (!expected) {
        return ::testing::AssertionFailure()
               << "no golden picture at " << goldenPath << "; the actual one is " << actualPath
               << " (VELTRA_UPDATE_PICTURES=1 writes it)";
    }
    const auto& a = *actual->bitmap();
    const auto& e = *expected->bitmap();
    if (a.width != e.width || a.height != e.height) {
        return ::testing::AssertionFailure()
               << "the picture is " << a.width << "x" << a.height << " pixels, the golden "
               << e.width << "x" << e.height << "; actual: " << actualPath;
    }
    UIImageBitmap difference{a.width, a.height, std::vector<UIImagePixel>(a.pixels.size())};
    std::size_t differing = 0;
    int largest = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const auto& p = a.pixels[i];
        const auto& q = e.pixels[i];
        const int delta = std::max({std::abs(p.red - q.red), std::abs(p.green - q.green),
                                    std::abs(p.blue - q.blue), std::abs(p.alpha - q.alpha)});
        largest = std::max(largest, delta);
        if (delta > tolerance.channel) {
            ++differing;
            difference.pixels[i] = {255, 0, 0, 255};
        } else {
            const auto faded = std::uint8_t(191 + (p.red + p.green + p.blue) / 12);
            difference.pixels[i] = {faded, faded, faded, 255};
        }
    }
    if (double(differing) <= tolerance.differingPixels * double(a.pixels.size())) {
        fs::remove(actualPath);
        return ::testing::AssertionSuccess();
    }
    const fs::path differencePath =
        write(stem + "-difference.png",
              UIGraphicsImageRenderer::pngData(*UIImage::make(std::move(difference), 1)));
    return ::testing::AssertionFailure()
           << differing << " pixels differ from " << goldenPath << " by up to " << largest
           << "; actual: " << actualPath << ", difference: " << differencePath;
}

PictureOnFailure::~PictureOnFailure() {
    if (!::testing::Test::HasFailure())
        return;
    const auto path = write(name_ + ".png", picture(view_));
    std::fprintf(stderr, "The picture of the failing test is %s\n", path.c_str());
}

}  // namespace TestPictures
