#pragma once
// A fresh folder for one test, under the build's temporary folder, removed with its contents when
// the object goes away.

#include <filesystem>
#include <string>

class TemporaryDirectory {
  public:
    // `prefix` names the folder ("<prefix>-XXXXXX") so that leftovers are easy to attribute.
    explicit TemporaryDirectory(const std::string& prefix = "test");
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // $VELTRA_TEST_BINARY_DIR/tmp when CTest runs the test, else the system's temporary folder.
    static std::filesystem::path base();

  private:
    std::filesystem::path path_;
};
