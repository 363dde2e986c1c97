#pragma once
// Writes the whole art bundle (movies, stills, furniture pictures, manifests) into a resource
// folder, and the contact sheet of the art.
#include <filesystem>
#include <string>

namespace artgen {

struct BundleOptions {
    std::filesystem::path out;
    int jobs = 2;
    bool verbose = false;
};

// 0 on success; problems are printed to stderr.
int writeBundle(const BundleOptions& options);
// The contact sheet; `fixedScale` draws every cell at one scale over a shared floor line.
int writeSheet(const std::filesystem::path& png, int jobs, bool fixedScale = false);

}  // namespace artgen
