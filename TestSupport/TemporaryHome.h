#pragma once
// A fresh application home for one test: ApplicationHome points at a new folder, and the
// environment (VELTRA_HOME, VELTRA_KEYCHAIN_KEY) follows so that child processes share it. The
// previous state comes back and the folder is removed when the object goes away.

#include <filesystem>
#include <optional>
#include <string>

#include "LoopbackServer/TemporaryDirectory.h"

class TemporaryHome {
  public:
    // The keychain key every test home uses, so stores stay readable across a test's processes.
    static constexpr const char* testKeychainKey =
        "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::filesystem::path& root() const { return directory_.path(); }
    // See TemporaryDirectory::removeAtProcessEnd.
    void removeAtProcessEnd() const { directory_.removeAtProcessEnd(); }

  private:
    // Restores one environment variable to what it was before.
    class SavedVariable {
      public:
        explicit SavedVariable(const char* name);
        ~SavedVariable();
        SavedVariable(const SavedVariable&) = delete;
        SavedVariable& operator=(const SavedVariable&) = delete;

      private:
        const char* name_;
        std::optional<std::string> value_;
    };

    TemporaryDirectory directory_{"home"};
    SavedVariable savedHome_{"VELTRA_HOME"};
    SavedVariable savedKey_{"VELTRA_KEYCHAIN_KEY"};
};
