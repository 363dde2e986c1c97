// Every test of this program runs under the secret watch: no log line or error text may
// hold a private key, an Authorization value or a download ticket it handled.
#include "support/SecretWatch.hpp"

namespace {
[[maybe_unused]] const auto* const kSecretWatch =
    ::testing::AddGlobalTestEnvironment(new nappaw::testing::SecretWatchEnvironment);
}  // namespace
