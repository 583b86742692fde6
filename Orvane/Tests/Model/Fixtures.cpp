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

std::filesystem::path fixturesDirectory() {
    std::filesystem::path here = std::filesystem::path(__FILE__).parent_path() / "fixtures";
    if (here.is_absolute() && std::filesystem::is_directory(here)) {
        return here;
    }
    std::filesystem::path fromBuild = sourceTreeOfBuild() / kRelative;
    if (std::filesystem::is_directory(fromBuild)) {
        return fromBuild;
    }
    throw std::runtime_error("fixtures folder not found");
}

std::string readFixture(const std::string& name) {
    std::ifstream in(fixturesDirectory() / name, std::ios::binary);
    if (!in) {
        throw std::runtime_error("no fixture " + name);
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string out = text.str();
    if (name.ends_with(".expected.json") && !out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

}  // namespace orvane::test
