/*
 * Makes a uniquely named folder below base() and deletes it with the object.
 */
#include "TestSupport/TemporaryDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

fs::path TemporaryDirectory::base() {
    // A variable that is set but empty counts as unset.
    if (const char* binaryDir = std::getenv("VELTRA_TEST_BINARY_DIR"); binaryDir && *binaryDir) {
        return fs::path(binaryDir) / "tmp";
    }
    return fs::temp_directory_path() / "veltra-tests";
}

TemporaryDirectory::TemporaryDirectory(const std::string& prefix) {
    fs::path parent = base();
    fs::create_directories(parent);
    // mkdtemp overwrites the six X's in this buffer, which then holds the real path.
    std::string pattern = (parent / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    // Taking the error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}
