/*
 * Answers a page's requests from files in the application bundle and leaves the rest to URLCache.
 * cachedResponse asks bundleResponse first, which maps the request's path to a file in the bundle
 * folder, reads it and wraps it in a response built on the spot; a null from it sends the request
 * on to the ordinary cache. The constructor settles the folder once, and without one the bundle is
 * skipped. settingsCache shares one instance through the SDK's settings.
 */
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPCache.h"

#include <fmt/format.h>

#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <iomanip>
#include <locale>
#include <mutex>
#include <sstream>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTURLAdditions.h"

namespace {

std::optional<std::filesystem::path> executablePath(const Bundle& bundle) {
    if (const auto* name = bundle.infoDictionary().find("CFBundleExecutable")) {
        if (const auto* text = name->stringValue()) {
            const auto candidate = bundle.bundlePath() / *text;
            if (std::filesystem::is_regular_file(candidate))
                return candidate;
        }
    }
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::nullopt;
    return self;
}

// Compares whole path components, so /a/bc is not inside /a/b, which a string prefix test would
// accept. Both paths must be canonical already, because .. and links are not resolved here.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto pathIt = path.begin();
    for (auto folderIt = folder.begin(); folderIt != folder.end(); ++folderIt, ++pathIt) {
        if (folderIt->empty())
            continue;  // a trailing separator
        if (pathIt == path.end() || *pathIt != *folderIt)
            return false;
    }
    return true;
}

// Returns the whole content, or nothing with the reason in failure. An empty file gives an empty
// string and so counts as found, while a directory is refused, which is how a request for the
// bundle folder itself ends.
std::optional<std::string> readFile(const std::filesystem::path& path, std::string& failure) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        failure = ec ? ec.message() : "The file doesn't exist or is not a file.";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        failure = "The file couldn't be opened.";
        return std::nullopt;
    }
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        failure = "The file couldn't be read.";
        return std::nullopt;
    }
    return content;
}

}  // namespace

VKTHTTPCache::VKTHTTPCache(std::int64_t memoryCapacity, std::int64_t diskCapacity,
                           std::string diskPath, std::string bundleCachePath,
                           std::shared_ptr<Bundle> bundle)
    : URLCache(memoryCapacity, diskCapacity, std::move(diskPath)), bundle_(std::move(bundle)) {
    if (bundle_) {
        // Kept in canonical form because bundleResponse compares canonical file paths with it; an
        // unresolved link in it would make the files look outside the folder.
        const auto folder = bundle_->bundlePath() / bundleCachePath;
        std::error_code ec;
        if (std::filesystem::is_directory(folder, ec))
            bundleCacheURL_ = URL::fileURL(std::filesystem::weakly_canonical(folder, ec), true);
    }
}

std::shared_ptr<VKTHTTPCache> VKTHTTPCache::makeDefault() {
    return std::make_shared<VKTHTTPCache>(25'000'000, 250'000'000, "HTTPCache", "HTTPCache",
                                          Bundle::main());
}

std::shared_ptr<VKTHTTPCache> VKTHTTPCache::settingsCache() {
    // Held across the look-up and the store, so two threads calling at once cannot each make a
    // default cache.
    static veltra::Mutex mutex;
    veltra::MutexLock lock(mutex);
    const auto& settings = VKTVeltra::shared();
    if (auto cache = settings->httpCache())
        return cache;
    auto cache = makeDefault();
    settings->setHTTPCache(cache);
    return cache;
}

CachedURLResponsePtr VKTHTTPCache::cachedResponse(const URLRequest& request) {
    if (auto bundled = bundleResponse(request))
        return bundled;
    return URLCache::cachedResponse(request);
}

// The test mirrors the first one in bundleResponse and must stay in step with it, or a stored
// response could be given here where cachedResponse would give the bundled one.
std::optional<CachedURLResponsePtr> VKTHTTPCache::responseAtHand(const URLRequest& request) {
    // Only a page's requests can be answered from the bundle, and telling needs the disk.
    if (bundleCacheURL_ && request.url() && request.mainDocumentURL())
        return std::nullopt;
    return URLCache::responseAtHand(request);
}

CachedURLResponsePtr VKTHTTPCache::bundleResponse(const URLRequest& request) const {
    if (!bundleCacheURL_ || !request.url() || !request.mainDocumentURL())
        return nullptr;
    const std::string requestPath = request.url()->path();
    // For the directory /app the prefix is 5, so /app/js/a.js becomes js/a.js; for / it is 1, so
    // /a.js becomes a.js.
    std::string directory = request.mainDocumentURL()->deletingLastPathComponent().path();
    // The separator after the page's directory goes too (there is none to add after "/").
    const std::size_t prefix = directory == "/" ? 1 : directory.size() + 1;
    const std::string relative = requestPath.size() > prefix ? requestPath.substr(prefix) : "";
    if (relative.find('\0') != std::string::npos)
        return nullptr;

    const std::filesystem::path folder = bundleCacheURL_->path();
    std::error_code ec;
    // Resolves .. and links before the check below. The check also covers a relative part that
    // starts with a slash: /app//x leaves /x, and joining that drops the folder.
    const auto file = std::filesystem::weakly_canonical(folder / relative, ec);
    if (ec || !isInside(file, folder))
        return nullptr;

    std::string failure;
    auto content = readFile(file, failure);
    if (!content) {
        VKTLogVerbose([&] { return "Could not read bundled resource, error: " + failure; });
        return nullptr;
    }
    HTTPHeaderFields headers{
        {"Cache-Control", "max-age=315360000"},
        {"Connection", "keep-alive"},
        {"Content-Length", std::to_string(content->size())},
        {"Date", httpDate()},
        {"Server", "VKA 8 Bundle"},
    };
    if (auto type = preferredMIMEType(URL::fileURL(file).pathExtension()))
        headers["Content-Type"] = *type;
    auto response = HTTPURLResponse::make(*request.url(), 200, "HTTP/1.1", headers);
    if (!response) {
        VKTLogVerbose([] {
            return "Could not read bundled resource, error: " +
                   URLError::localizedDescription(URLError::cannotParseResponse);
        });
        return nullptr;
    }
    return std::make_shared<const CachedURLResponse>(response,
                                                     Bytes(content->begin(), content->end()));
}

// Starts from the current time and replaces it with the executable's creation date when that can
// be found, so without a bundle, an executable or the attribute the answer is dated now.
std::string VKTHTTPCache::httpDate() const {
    std::time_t seconds = std::chrono::system_clock::to_time_t(Clock::current()->date());
    if (bundle_) {
        if (auto executable = executablePath(*bundle_)) {
            const auto attributes = fileAttributes(URL::fileURL(*executable));
            if (auto found = attributes.find(NSFileCreationDate); found != attributes.end()) {
                if (const auto* date = std::any_cast<Clock::Date>(&found->second))
                    seconds = std::chrono::system_clock::to_time_t(*date);
            }
        }
    }
    std::tm local{};
    localtime_r(&seconds, &local);
    // English day and month names whatever locale the process runs in.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::put_time(&local, "%a, %d %b %Y %H:%M:%S %Z");
    return text.str();
}
