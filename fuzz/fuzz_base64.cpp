// The strict base64 decoders: any bytes encode and decode back; text that decodes is
// exactly the canonical encoding of what it decodes to (base64url after its documented
// mapping and padding); the clip manifests' own decoder agrees wherever both accept.
#include <cstdint>
#include <string>

#include "clips/Diz77ClipManifestFile.hpp"
#include "crypto/Base64.hpp"
#include "fuzz/FuzzCheck.hpp"

using namespace nappaw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView bytes(data, size);
    const Bytes original(data, data + size);

    // encode, then decode: the same bytes, with either alphabet.
    const std::string standard = Base64::encode(bytes);
    const std::string url = Base64::encodeUrl(bytes);
    FUZZ_CHECK(standard.size() == (size + 2) / 3 * 4);
    FUZZ_CHECK(Base64::decode(standard) == original);
    FUZZ_CHECK(Base64::decodeUrl(url) == original);
    FUZZ_CHECK(Base64::decodeUrl(standard) == original);
    FUZZ_CHECK(decodeStrictBase64(standard) == original);
    FUZZ_CHECK(url.find('=') == std::string::npos);

    // decode, then encode: only canonical text decodes.
    const auto text = fuzz::text(data, size);
    const auto decoded = Base64::decode(text);
    if (decoded) FUZZ_CHECK(Base64::encode(*decoded) == text);

    const auto decodedUrl = Base64::decodeUrl(text);
    if (decodedUrl) {
        std::string normal(text);
        for (auto& c : normal) {
            if (c == '-') c = '+';
            else if (c == '_') c = '/';
        }
        while (normal.size() % 4 != 0) normal += '=';
        FUZZ_CHECK(Base64::encode(*decodedUrl) == normal);
        std::string unpadded = Base64::encodeUrl(*decodedUrl);
        FUZZ_CHECK(Base64::decodeUrl(unpadded) == *decodedUrl);
    }
    // Standard text that decodes strictly decodes the same through the url reader.
    if (decoded) FUZZ_CHECK(decodedUrl && *decodedUrl == *decoded);

    // The manifests' decoder accepts all canonical text, with the same bytes.
    const auto manifestBytes = decodeStrictBase64(text);
    if (decoded) FUZZ_CHECK(manifestBytes && *manifestBytes == *decoded);
    if (manifestBytes) FUZZ_CHECK(decodeStrictBase64(Base64::encode(*manifestBytes)) == *manifestBytes);
    return 0;
}
