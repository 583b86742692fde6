/*
 * Locates folders of the source tree at run time and reads test files from them as raw text. The
 * path compiled into this source is tried first, then the source tree named by the build directory
 * around the running executable. If both fail, the lookup throws. Nothing is cached, so each
 * fixture read repeats the search.
 */
#include "Orvane/Tests/Model/Fixtures.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvane::test {

namespace {

constexpr const char* kRelative = "Orvane/Tests/Model/fixtures";

// The source tree that configured the build: CMakeCache.txt names it.
std::filesystem::path sourceTreeOfBuild() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    // Climbs from the executable's folder, so /b/out/bin is tried before /b/out. If the link can't
    // be read, the path is empty and the loop is skipped.
    for (; !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
        std::ifstream cache(dir / "CMakeCache.txt");
        std::string line;
        while (std::getline(cache, line)) {
            constexpr std::string_view kKey = "CMAKE_HOME_DIRECTORY:INTERNAL=";
            if (line.rfind(kKey, 0) == 0) {
                return line.substr(kKey.size());
            }
        }
    }
    return {};
}

}  // namespace

std::filesystem::path sourceDirectory(const std::string& relative) {
    // This file lies at Orvane/Tests/Model/Fixtures.cpp, four levels below the root.
    std::filesystem::path root = std::filesystem::path(__FILE__).parent_path();
    // The file name is already off, so three more steps remove Model, Tests and Orvane.
    for (int i = 0; i < 3; ++i) {
        root = root.parent_path();
    }
    // A relative compiled path would depend on the working directory, so it isn't used.
    if (root.is_absolute() && std::filesystem::is_directory(root / relative)) {
        return root / relative;
    }
    std::filesystem::path fromBuild = sourceTreeOfBuild() / relative;
    if (std::filesystem::is_directory(fromBuild)) {
        return fromBuild;
    }
    throw std::runtime_error("source folder " + relative + " not found");
}

std::filesystem::path fixturesDirectory() {
    return sourceDirectory(kRelative);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string readFixture(const std::string& name) {
    std::string out = readFile(fixturesDirectory() / name);
    // Encoded JSON ends without a newline, so one left by an editor would break exact comparison.
    if (name.ends_with(".expected.json") && !out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

}  // namespace orvane::test
