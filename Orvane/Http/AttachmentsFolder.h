#pragma once
// Where the engine keeps the attachments it downloads: a folder of their own in the caches
// folder (made on first use, the owner's alone), so that what opens attachments by their path
// reaches them and nothing else the application keeps there.

#include <filesystem>

namespace orvane {

std::filesystem::path attachmentsFolder();

}  // namespace orvane
