#pragma once
// A fresh folder for one test, under the build's temporary folder, removed with its contents when
// the object goes away. A folder in which the process still holds a file open (the process-wide
// log database lives in the first test's or benchmark's home) is removed once the process has
// ended, by a process of its own; should that fail, the folders of processes that have ended are
// swept away when a later process makes its first folder.

#include <filesystem>
#include <string>

class TemporaryDirectory {
  public:
    // `prefix` names the folder ("<prefix>-<process id>-XXXXXX") so that leftovers are easy to
    // attribute.
    explicit TemporaryDirectory(const std::string& prefix = "test");
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Has the folder removed once the process has ended, however it ends: for a folder whose
    // object is never destroyed (a program's home kept to its end).
    void removeAtProcessEnd() const;

    // $VELTRA_TEST_BINARY_DIR/tmp when CTest runs the test, else the system's temporary folder.
    static std::filesystem::path base();

  private:
    std::filesystem::path path_;
};
