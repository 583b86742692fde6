#pragma once
// Reads the JSON fixtures beside these tests, wherever the build directory is.

#include <filesystem>
#include <string>

namespace orvane::test {

// A folder of the source tree, by its path from the root ("Orvane/Tests/Metadata/fixtures").
std::filesystem::path sourceDirectory(const std::string& relative);
// The folder Orvane/Tests/Model/fixtures of the source tree.
std::filesystem::path fixturesDirectory();
// The text of fixtures/<name>; an expected output has its final newline removed.
std::string readFixture(const std::string& name);
// The whole text of a file.
std::string readFile(const std::filesystem::path& path);

}  // namespace orvane::test
