/*
 * Resolves the application's root folder and creates it and its subfolders on demand. The folder
 * methods build on root(), which takes the HomeRoot lock, picks the override or the environment's
 * answer and creates the result. They return a path even when creation fails; check() is where
 * such failures are reported.
 */
#include "Platform/Foundation/ApplicationHome.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/PrivateFiles.h"

namespace fs = std::filesystem;

namespace {

// Never destroyed: threads still find their folders while the process exits.
struct HomeRoot {
    veltra::Mutex mutex;
    // Empty means no override; the environment is then read again on each call to root().
    fs::path overridden GUARDED_BY(mutex);
};

HomeRoot& homeRoot() {
    static NoDestructor<HomeRoot> root;
    return *root;
}

// A variable set to an empty string counts as unset. VELTRA_HOME is used as it stands, while the
// others get a suffix: XDG_DATA_HOME=/data gives /data/veltra. With none set, the temporary
// directory serves.
fs::path rootFromEnvironment() {
    if (const char* home = std::getenv("VELTRA_HOME"); home && *home)
        return home;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return fs::path(xdg) / "veltra";
    if (const char* user = std::getenv("HOME"); user && *user)
        return fs::path(user) / ".local" / "share" / "veltra";
    return fs::temp_directory_path() / "veltra";
}

fs::path ensure(const fs::path& dir) {
    std::error_code ignored;
    createPrivateDirectories(dir, ignored);
    return dir;
}

constexpr fs::perms othersPermissions = fs::perms::group_all | fs::perms::others_all;

}  // namespace

fs::path ApplicationHome::root() {
    auto& home = homeRoot();
    veltra::MutexLock lock(home.mutex);
    return ensure(home.overridden.empty() ? rootFromEnvironment() : home.overridden);
}

void ApplicationHome::setRoot(fs::path root) {
    auto& home = homeRoot();
    veltra::MutexLock lock(home.mutex);
    home.overridden = std::move(root);
}

fs::path ApplicationHome::documentsDirectory() {
    return ensure(root() / "Documents");
}
fs::path ApplicationHome::libraryDirectory() {
    return ensure(root() / "Library");
}
fs::path ApplicationHome::applicationSupportDirectory() {
    return ensure(root() / "Library" / "Application Support");
}
fs::path ApplicationHome::cachesDirectory() {
    return ensure(root() / "Library" / "Caches");
}
fs::path ApplicationHome::preferencesDirectory() {
    return ensure(root() / "Library" / "Preferences");
}
fs::path ApplicationHome::temporaryDirectory() {
    return ensure(root() / "tmp");
}

std::optional<ApplicationHome::Problem> ApplicationHome::check() {
    const fs::path home = root();
    // The home comes first, so a root that cannot be made is reported itself and not as a failing
    // subfolder.
    for (const fs::path& folder :
         {home, home / "Documents", home / "Library" / "Application Support",
          home / "Library" / "Caches", home / "Library" / "Preferences", home / "tmp"}) {
        std::error_code error;
        if (!createPrivateDirectories(folder, error))
            return Problem{folder, error};
        // Adding entries to a folder takes both write and search permission, so an existing folder
        // can still fail here.
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            return Problem{folder, std::error_code(errno, std::generic_category())};
    }
    return std::nullopt;
}

std::optional<fs::perms> ApplicationHome::makePrivate() {
    // Must precede root(), which may create the home: a new one is then private from the start and
    // needs no closing.
    createEverythingPrivately();
    const fs::path home = root();
    std::error_code error;
    const fs::perms mode = fs::status(home, error).permissions();
    // A mode of 0755 shares the bits 055 with the mask, so the home is changed to 0700 and 0755 is
    // returned; 0700 shares none and is left alone.
    if (error || (mode & othersPermissions) == fs::perms::none)
        return std::nullopt;
    fs::permissions(home, othersPermissions, fs::perm_options::remove, error);
    if (error)
        return std::nullopt;
    return mode;
}
