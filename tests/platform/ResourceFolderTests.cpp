/*
 * Checks folder lookup and the support folder against real directories under the system temp path,
 * which each test clears before use and removes at its end; the process id in their names keeps
 * parallel runs apart.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/ApplicationSupport.hpp"
#include "platform/ResourceFolder.hpp"

using namespace nappaw;
namespace fs = std::filesystem;

TEST(ResourceFolder, FindsFilesInsideAndRefusesEscapes) {
    const fs::path root = fs::temp_directory_path() / ("lumaro-res-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Props");
    std::ofstream(root / "params.json") << "{\"petSizePt\": 104}";
    std::ofstream(root / "Props" / "index.json") << "[]";
    // Placed beside the root, this file really exists, so the lookups of "outside" below must fail
    // because of where it lies, not because it is missing.
    std::ofstream(root.parent_path() / "outside.json") << "{}";

    DirectoryResourceFolder folder(root);
    EXPECT_EQ(folder.readText("params", "json"), "{\"petSizePt\": 104}");
    EXPECT_TRUE(folder.find("index", "json", "Props"));
    EXPECT_TRUE(folder.find("params.json", ""));
    EXPECT_FALSE(folder.find("missing", "json"));
    EXPECT_FALSE(folder.find("Props", "")) << "a folder is not a resource file";
    for (auto [name, sub] : {std::pair{"../outside", ""}, {"outside", ".."}, {"/etc/passwd", ""}})
        EXPECT_FALSE(folder.find(name, "json", sub)) << name << " in " << sub;
    fs::remove_all(root);
}

TEST(ApplicationSupport, FolderIsCreatedOnDemand) {
    const fs::path base = fs::temp_directory_path() / ("lumaro-support-" + std::to_string(::getpid()));
    fs::remove_all(base);
    // Neither the base nor the folder inside it exists here, so folder() has two levels to create.
    DirectoryApplicationSupport support(base / "Lumaro");
    auto folder = support.folder();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(fs::is_directory(*folder));
    fs::remove_all(base);
}
