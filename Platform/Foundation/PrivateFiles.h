#pragma once
// The application's files are its owner's alone, as a phone keeps each app's files from the
// others: folders 0700, files 0600. Every store makes its folders and files through these, and
// the program makes the process create everything that way (whatever mode a library asks for).

#include <filesystem>
#include <system_error>

inline constexpr std::filesystem::perms privateFolderPermissions =
    std::filesystem::perms::owner_all;
inline constexpr std::filesystem::perms privateFilePermissions =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

// Makes `folder` and every missing folder above it with privateFolderPermissions; folders that
// exist keep their mode. False, with the reason in `error`, when one cannot be made.
bool createPrivateDirectories(const std::filesystem::path& folder, std::error_code& error);

// Makes an empty file with privateFilePermissions unless one is there (a file that exists keeps
// its mode and content). False, with the reason in `error`, when it cannot be made.
bool createPrivateFile(const std::filesystem::path& file, std::error_code& error);

// Copies `from` to `to` (replacing a file there when `replace`) with privateFilePermissions: a
// plain copy keeps the mode of its source, which may be anybody's. False, with the reason in
// `error`, when the copy fails.
bool copyFilePrivately(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::error_code& error, bool replace = false);

// Gives a file that the application takes in (moved from elsewhere, so keeping its mode)
// privateFilePermissions. False, with the reason in `error`, when its mode cannot be changed.
bool makeFilePrivate(const std::filesystem::path& file, std::error_code& error);

// From now on the process makes every file and folder for its owner alone (umask 077), also
// those that code of others (SQLite, FFmpeg, the browser) makes.
void createEverythingPrivately();
