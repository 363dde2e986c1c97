/*
 * Lays out on disk the frame files a session looks up, left empty because the hand-driven decoder
 * goes by file name and does not open them.
 */
#include "StretchSessionSupport.hpp"

#include <unistd.h>

#include <fstream>

#include "stretch/FollowClipMeta.hpp"
#include "stretch/MacFollowFrames.hpp"

namespace nappaw::test {

std::filesystem::path makeFrameBundle(const std::string& name, const std::vector<std::pair<std::string, int>>& clips) {
    const auto root = std::filesystem::temp_directory_path() /
                      ("lumaro-stretch-session-" + name + "-" + std::to_string(::getpid()));
    // A folder left under the same name and process id would add stale frames, so it goes first.
    std::filesystem::remove_all(root);
    const auto folder = root / std::string(kFollowFrameFolder);
    std::filesystem::create_directories(folder);
    for (const auto& [prefix, count] : clips) {
        for (int i = 0; i < count; ++i) {
            // The unnamed stream creates the file and closes it within this statement.
            std::ofstream(folder / (FollowClipMeta::frameResourceName(prefix, i) + "." +
                                    std::string(kFollowFrameExtension)));
        }
    }
    return root;
}

std::vector<std::pair<std::string, int>> allFollowClips() {
    std::vector<std::pair<std::string, int>> clips;
    for (const auto& descriptor : FollowClipMeta::allDescriptors())
        clips.emplace_back(descriptor.resourcePrefix, descriptor.frameCount);
    return clips;
}

}  // namespace nappaw::test
