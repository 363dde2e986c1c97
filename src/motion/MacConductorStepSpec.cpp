/*
 * Keeps one fixed set of transition clips, built on the first call.
 */
#include "motion/MacConductorStepSpec.hpp"

namespace nappaw {

const ClipIDSet& MacConductorStepSpec::wholeClipTransitionIDs() {
    static const ClipIDSet ids = {"tr.sitToLoaf", "tr.loafToCurl", "tr.curlToSit"};
    return ids;
}

}  // namespace nappaw
