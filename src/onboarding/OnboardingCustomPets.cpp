/*
 * Supplies the sample pets, the badge text for the morph and the language-dependent page path. The
 * samples sit in a function-local static, so the returned references and spans stay valid until
 * program exit.
 */
#include "onboarding/OnboardingCustomPets.hpp"

#include <array>

#include "base/Text.hpp"

namespace nappaw {

std::span<const CustomPreviewSample> customPreviewSamples() {
    static const std::array<CustomPreviewSample, 3> samples{{
        {"Zodu", "CustomPhotoZoduReal", "ZoduPhotoArtHappy", "builtin.zodu"},
        {"11", "CustomPhoto11Real", "ElevenPhotoArtHappy", "builtin.11"},
        {localized("蛋塔", "开箱引导幕5定制演示柯基犬昵称"), "CustomPhotoCorgiReal", "CustomPhotoCorgiPet", std::nullopt},
    }};
    return samples;
}

const CustomPreviewSample& customPreviewSample(int index) {
    const auto samples = customPreviewSamples();
    const int count = static_cast<int>(samples.size());
    // C++ remainders keep the sign of the index, so the count is added before the second modulo:
    // -1 gives -1, then 2, the corgi.
    return samples[static_cast<std::size_t>(((index % count) + count) % count)];
}

std::string customPreviewBadge(double morphProgress) {
    return morphProgress < 0.5 ? localized("真实照片", "开箱引导幕5定制卡片角标：真宠照片")
                               : localized("变成桌宠", "开箱引导幕5定制卡片角标：桌宠成品");
}

std::string_view customPagePath(std::string_view firstPreferredLanguage) {
    std::string lang = firstPreferredLanguage.empty() ? std::string("en") : std::string(firstPreferredLanguage);
    for (char& c : lang) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    const std::string_view l = lang;
    // Order matters: "zh-Hant-HK" must match here before the zh-hant test, and plain "zh" has to
    // come last because it would match them all.
    if (l.starts_with("zh-hk") || l.find("-hk") != std::string_view::npos) return "/zh-hk/custom/";
    if (l.starts_with("zh-hant") || l.starts_with("zh-tw")) return "/zh-hant/custom/";
    if (l.starts_with("zh")) return "/zh/custom/";
    return "/custom/";
}

}  // namespace nappaw
