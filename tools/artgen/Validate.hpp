#pragma once
// Checks the written manifests against their file formats before they are kept: a single
// missing or ill-typed key would make the loaders drop a whole file.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace artgen {

enum class ClipFile { main, v5 };

std::vector<std::string> validateClipManifest(const nlohmann::ordered_json& root, const std::filesystem::path& folder,
                                              ClipFile which);
std::vector<std::string> validateTypingManifest(const nlohmann::ordered_json& root, const std::filesystem::path& folder);
std::vector<std::string> validateLayersManifest(const nlohmann::ordered_json& root, const std::filesystem::path& folder);

}  // namespace artgen
