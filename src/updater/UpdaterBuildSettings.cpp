/*
 * Fills the updater's settings from two macros that must be defined at compile time.
 */
#include "updater/MacDirectUpdater.hpp"

namespace nappaw {

UpdaterBuildSettings UpdaterBuildSettings::build() {
    return UpdaterBuildSettings{.releaseServiceURL = LUMARO_UPDATE_SERVER_URL_SETTING,
                                .releasePublicKey = LUMARO_UPDATE_PUBLIC_KEY_SETTING};
}

}  // namespace nappaw
