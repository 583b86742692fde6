#pragma once
// Reads the JSON fixtures beside these tests, wherever the build directory is.

#include <filesystem>
#include <string>

namespace orvane::test {

// The folder Orvane/Tests/Model/fixtures of the source tree.
std::filesystem::path fixturesDirectory();
// The text of fixtures/<name>; an expected output has its final newline removed.
std::string readFixture(const std::string& name);

}  // namespace orvane::test
