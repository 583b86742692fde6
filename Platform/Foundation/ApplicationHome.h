#pragma once
// The application's own folder: documents, library, caches, preferences and temporary files.
// Its root is $VELTRA_HOME, else $XDG_DATA_HOME/veltra, else ~/.local/share/veltra.

#include <filesystem>
#include <optional>
#include <system_error>

class ApplicationHome {
  public:
    static std::filesystem::path root();
    // Tests point the process at a fresh folder; an empty path goes back to the environment.
    static void setRoot(std::filesystem::path root);

    // Each folder is created (mode 0700, as every folder above it that is missing) on first use.
    static std::filesystem::path documentsDirectory();
    static std::filesystem::path libraryDirectory();
    static std::filesystem::path applicationSupportDirectory();
    static std::filesystem::path cachesDirectory();
    static std::filesystem::path preferencesDirectory();
    static std::filesystem::path temporaryDirectory();

    // Why the application cannot keep its files: the first folder that cannot be made or
    // written, and the reason (permission denied, read-only file system, ...).
    struct Problem {
        std::filesystem::path folder;
        std::error_code error;
    };
    // Makes every folder; nothing when all of them can be written.
    static std::optional<Problem> check();

    // What the program does first: from now on every file and folder the process makes is its
    // owner's alone (PrivateFiles.h), and a home that others could read or enter is closed to
    // them. The mode the home had when it was closed; nothing when it was private already (or
    // its mode cannot be changed).
    static std::optional<std::filesystem::perms> makePrivate();
};
