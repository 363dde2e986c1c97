#pragma once
// The builders of the eleven web plays that are not about running text: naps, rubs and
// sniffs on pictures, watching a video, pouncing on the selection, hopping along the tab
// bar, a startle at a click, waiting on an almost empty page, perching on a text field,
// teasing a link and watching the scroll bar. Same shared rules as the text builders.
#include <optional>
#include <span>

#include "webplay/WebPageModel.hpp"
#include "webplay/WebPlayKinds.hpp"
#include "webplay/WebPlayTextPlans.hpp"

namespace nappaw {

class RandomSource;
struct WebPlayConfig;
struct WebPlayVariantPicker;

namespace WebElementTargetPicker {
// A picture to nap on: uniform when none has a brightness hint, else weighted towards
// bright pictures (0.25 + 1.75 b², b = 0.5 without a hint). One draw; `pictures` is not
// empty.
const WebElementRect& pickNapImage(std::span<const WebElementRect> pictures, RandomSource& random);
}  // namespace WebElementTargetPicker

std::optional<WebPlayPlan> buildImageNapPlan(const WebPageSnapshot& snapshot, const WebPlayConfig& config,
                                             WebPlayVariantPicker& picker, RandomSource& random,
                                             WebPlayPlanDraws draws);
std::optional<WebPlayPlan> buildWatchPlan(const WebPageSnapshot& snapshot, const WebPlayConfig& config,
                                          WebPlayVariantPicker& picker, RandomSource& random,
                                          WebPlayPlanDraws draws);
std::optional<WebPlayPlan> buildPouncePlan(const WebPageSnapshot& snapshot, const WebPlayConfig& config,
                                           WebPlayVariantPicker& picker, RandomSource& random,
                                           WebPlayPlanDraws draws);
std::optional<WebPlayPlan> buildTabsPlan(const WebPageSnapshot& snapshot, const WebPlayConfig& config,
                                         WebPlayVariantPicker& picker, RandomSource& random,
                                         WebPlayPlanDraws draws);
std::optional<WebPlayPlan> buildStartlePlan(const WebPageSnapshot& snapshot, const WebPlayConfig& config,
                                            WebPlayVariantPicker& picker, RandomSource& random);
std::optional<WebPlayPlan> buildBlankWaitPlan(const WebPageSnapshot& snapshot, const WebPlayConfig& config,
                                              WebPlayVariantPicker& picker, RandomSource& random);
std::optional<WebPlayPlan> buildInputWatchPlan(const WebPageSnapshot& snapshot, const WebPlayConfig& config,
                                               WebPlayVariantPicker& picker, RandomSource& random,
                                               WebPlayPlanDraws draws);
std::optional<WebPlayPlan> buildCornerRubPlan(const WebPageSnapshot& snapshot, const WebPlayConfig& config,
                                              WebPlayVariantPicker& picker, RandomSource& random,
                                              WebPlayPlanDraws draws);
std::optional<WebPlayPlan> buildLinkTeasePlan(const WebPageSnapshot& snapshot, const WebPlayConfig& config,
                                              WebPlayVariantPicker& picker, RandomSource& random,
                                              WebPlayPlanDraws draws);
std::optional<WebPlayPlan> buildScrollTrackPlan(const WebPageSnapshot& snapshot, const WebPlayConfig& config,
                                                WebPlayVariantPicker& picker, RandomSource& random,
                                                WebPlayPlanDraws draws);
std::optional<WebPlayPlan> buildImageSniffPlan(const WebPageSnapshot& snapshot, const WebPlayConfig& config,
                                               WebPlayVariantPicker& picker, RandomSource& random,
                                               WebPlayPlanDraws draws);

}  // namespace nappaw
