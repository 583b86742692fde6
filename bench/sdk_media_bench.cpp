// Processing a camera photo for the documents flow: ProcessImageOperation on a 4032 x 3024 JPEG
// limited to 1000 pixels at quality 0.8, beside the raw pipeline of the same work in the same
// run (TurboJPEG decoding the picture at the smallest of its scaled sizes that covers the limit,
// libswscale shrinking it, TurboJPEG encoding it), and with the picture decoded whole (a figure).
// Prints the ratio of the rates (goal: at least 0.8). Before that it picks ten such photos from
// the photo library through PhotosPickerOperation and prints the memory the pick took at its
// peak, in decoded full-size frames (goal: at most three).

extern "C" {
#include <libswscale/swscale.h>
}
#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Permissions/PHPhotoLibrary.h"
#include "Platform/Permissions/PermissionCenter.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/PhotosUI/PHPickerViewController.h"
#include "Platform/UIKit/ImageCodecs.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIWindow.h"
#include "SideBySide.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TemporaryHome.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/PhotoPickOperations.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/ProcessMediaOperation.h"
#include "bench/Listing.h"
#include "bench/ResidentMemory.h"

namespace {

constexpr std::size_t photoWidth = 4032, photoHeight = 3024;
constexpr std::size_t limit = 1000;
constexpr double frameBytes = photoWidth * photoHeight * 4.0;

// A photo-like picture: smooth light with grain, so the JPEG holds what a camera's does.
const std::vector<std::uint8_t>& photo() {
    static const std::vector<std::uint8_t> jpeg = [] {
        UIImageBitmap bitmap{photoWidth, photoHeight,
                             std::vector<UIImagePixel>(photoWidth * photoHeight)};
        std::minstd_rand noise(7);
        for (std::size_t y = 0; y < photoHeight; ++y) {
            for (std::size_t x = 0; x < photoWidth; ++x) {
                const int grain = static_cast<int>(noise() % 24);
                bitmap.pixels[y * photoWidth + x] = {
                    static_cast<std::uint8_t>(60 + x * 120 / photoWidth + grain),
                    static_cast<std::uint8_t>(90 + y * 100 / photoHeight + grain),
                    static_cast<std::uint8_t>(140 + grain), 255};
            }
        }
        return *ImageCodecs::encodeJPEG(bitmap, 0.9, UIImageOrientation::up);
    }();
    return jpeg;
}

void runOperation(const std::shared_ptr<Operation>& operation) {
    static const auto queue = VKTOperationQueue::make();
    auto done = std::make_shared<DispatchSemaphore>(0);
    operation->addCompletionBlock([done] { done->signal(); });
    queue->addOperation(operation);
    done->wait();
}

void BM_ProcessImageOperation(benchmark::State& state) {
    const auto& jpeg = photo();
    for (auto _ : state) {
        auto operation = std::make_shared<ProcessImageOperation>(
            ImagePickerMediaInfo{nullptr, "public.image", std::nullopt,
                                 UIImage::imageWithEncodedData(jpeg), std::nullopt});
        operation->setImageSize(limit);
        operation->setImageQuality(0.8);
        {
            sidebyside::CountedOnEveryThread counted;
            runOperation(operation);
        }
        if (!operation->errors().empty())
            state.SkipWithError("the photo was not processed");
        std::error_code ignored;
        std::filesystem::remove_all(operation->processedFileURL().parent_path(), ignored);
    }
}

// The same work with the libraries alone: decode the picture (whole, or at the smallest of
// TurboJPEG's scaling factors that still covers the limit, as an expert asks of the DCT), shrink
// it, encode it.
std::size_t rawPipeline(const std::vector<std::uint8_t>& jpeg, bool scaledDecode) {
    const int width = limit, height = limit * photoHeight / photoWidth;
    int decodedWidth = photoWidth, decodedHeight = photoHeight;
    if (scaledDecode) {
        int count = 0;
        const tjscalingfactor* factors = tjGetScalingFactors(&count);
        for (int i = 0; i < count; ++i) {
            const int w = TJSCALED(int(photoWidth), factors[i]);
            const int h = TJSCALED(int(photoHeight), factors[i]);
            if (w >= width && h >= height && w * h < decodedWidth * decodedHeight)
                decodedWidth = w, decodedHeight = h;
        }
    }
    tjhandle decoder = tjInitDecompress();
    std::vector<std::uint8_t> pixels(std::size_t(decodedWidth) * decodedHeight * 4);
    tjDecompress2(decoder, jpeg.data(), static_cast<unsigned long>(jpeg.size()), pixels.data(),
                  decodedWidth, 0, decodedHeight, TJPF_RGBA, TJFLAG_ACCURATEDCT);
    tjDestroy(decoder);
    std::vector<std::uint8_t> small(static_cast<std::size_t>(width) * height * 4);
    SwsContext* scale =
        sws_getContext(decodedWidth, decodedHeight, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_RGBA,
                       SWS_AREA | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    const std::uint8_t* sourcePlanes[] = {pixels.data()};
    const int sourceStrides[] = {decodedWidth * 4};
    std::uint8_t* targetPlanes[] = {small.data()};
    const int targetStrides[] = {width * 4};
    sws_scale(scale, sourcePlanes, sourceStrides, 0, decodedHeight, targetPlanes, targetStrides);
    sws_freeContext(scale);
    tjhandle encoder = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(encoder, small.data(), width, 0, height, TJPF_RGBA, &out, &size, TJSAMP_420, 80,
                TJFLAG_ACCURATEDCT);
    tjFree(out);
    tjDestroy(encoder);
    return size;
}

// The goal's baseline: decoded at the scaled size.
void BM_RawScaledDecodeScaleEncode(benchmark::State& state) {
    const auto& jpeg = photo();
    for (auto _ : state) {
        sidebyside::CountedOnEveryThread counted;
        benchmark::DoNotOptimize(rawPipeline(jpeg, true));
    }
}

// Decoded whole, as the baseline was first written: a figure.
void BM_RawDecodeScaleEncode(benchmark::State& state) {
    const auto& jpeg = photo();
    for (auto _ : state)
        benchmark::DoNotOptimize(rawPipeline(jpeg, false));
}

// Ten photos picked at once, each limited to the size; the memory the whole pick took at its
// peak, in full-size frames.
double pickTenPhotos() {
    auto& library = PHPhotoLibrary::shared();
    library.reset();
    PermissionCenter::shared().setStatus(Permission::photos, PermissionStatus::authorized);
    std::vector<std::string> identifiers;
    for (int i = 0; i < 10; ++i)
        identifiers.push_back(library.addPhoto(photo(), "IMG_" + std::to_string(1000 + i) + ".JPG")
                                  ->localIdentifier());
    auto window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    auto root = UIViewController::make();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    const std::size_t before = residentBytes();
    if (!resetPeakResident())
        return -1;
    auto pick = std::make_shared<PhotosPickerOperation>(root, VKTPickPresentationMode::defaultMode);
    pick->setImageSize(limit);
    pick->setImageQuality(0.8);
    auto queue = VKTOperationQueue::make();
    queue->addOperation(pick);
    std::shared_ptr<PHPickerViewController> picker;
    pumpMainQueueUntil(
        [&] {
            picker =
                std::dynamic_pointer_cast<PHPickerViewController>(root->presentedViewController());
            return picker && !picker->isBeingPresented();
        },
        std::chrono::seconds(30));
    if (!picker || !picker->pick(identifiers))
        return -1;
    pumpMainQueueUntilFinished(*pick, std::chrono::seconds(120));
    const auto result = pick->result();
    if (!result || !result->isSuccess() || result->value().size() != 10)
        return -1;
    window->setRootViewController(nullptr);
    const std::size_t peak = peakResidentBytes();
    return static_cast<double>(peak - std::min(before, peak)) / frameBytes;
}

}  // namespace

BENCHMARK(BM_RawScaledDecodeScaleEncode)
    ->Iterations(3)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RawDecodeScaleEncode)
    ->Iterations(3)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ProcessImageOperation)
    ->Iterations(3)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    TemporaryHome home;
    photo();
    // First, while nothing else has taken memory.
    const double frames = pickTenPhotos();
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    std::printf("\nPicking ten %zu x %zu photos limited to %zu pixels:\n", photoWidth, photoHeight,
                limit);
    sidebyside::printGoal("the pick's peak memory in decoded full-size frames",
                          frames >= 0 ? frames : 0, sidebyside::Goal::atMost(3), "frames");
    const double processed = sidebyside::seconds(reporter, "BM_ProcessImageOperation");
    const double raw = sidebyside::seconds(reporter, "BM_RawScaledDecodeScaleEncode");
    const double whole = sidebyside::seconds(reporter, "BM_RawDecodeScaleEncode");
    std::printf(
        "ProcessImageOperation %s; the libraries alone: decoded at the scaled size %s, decoded "
        "whole %s (%s ours; medians of interleaved repetitions)\n",
        sidebyside::figure(1 / processed, "%.1f photos/s").c_str(),
        sidebyside::figure(1 / raw, "%.1f photos/s").c_str(),
        sidebyside::figure(1 / whole, "%.1f photos/s").c_str(),
        sidebyside::times(processed / whole).c_str());
    sidebyside::printRatio(
        "ProcessImageOperation's rate against the libraries' with the scaled decode",
        raw / processed, sidebyside::Goal::atLeast(0.8));
    return 0;
}
