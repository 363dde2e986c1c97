/*
 * Moves the caller's handlers into the object, replacing the earlier set.
 */
#include "linux/LinuxAttitudeSource.hpp"

namespace nappaw {

void LinuxAttitudeSource::setHandlers(Handlers handlers) { handlers_ = std::move(handlers); }

}  // namespace nappaw
