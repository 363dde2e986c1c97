#pragma once
// The custom-pet preview of the future act: its three sample pets, the badge over the
// picture as the photo turns into pet art, and the custom-pet web page by language.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nappaw {

struct CustomPreviewSample {
    std::string name;  // shown, localized where it is a nickname
    std::string photoImage;
    std::optional<std::string> petArtImage;
    std::optional<std::string> companionSkinId;
};

// "Zodu", "11" and the corgi, in this order; built once, localized then.
std::span<const CustomPreviewSample> customPreviewSamples();
// The sample shown for an index, taken modulo the number of samples.
const CustomPreviewSample& customPreviewSample(int index);

// "真实照片" up to progress 0.5, then "变成桌宠".
std::string customPreviewBadge(double morphProgress);
// The small photo in the corner shows once the art covers most of it.
inline bool customPreviewShowsThumbnail(double morphProgress) { return morphProgress > 0.85; }

// The page path on the product's web site for the first preferred language (lower-cased
// here; empty means none, taken as "en"): "/zh-hk/custom/", "/zh-hant/custom/",
// "/zh/custom/" or "/custom/".
std::string_view customPagePath(std::string_view firstPreferredLanguage);

}  // namespace nappaw
