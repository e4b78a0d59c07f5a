// "credentials.json" loader, with a stand-in protection so that no key is
// looked up: any text gives a list that a save and load give back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "credentials/credentials_file.h"
#include "credentials/saved_credential.h"

namespace {

class StandInProtector final : public brindova::platform::DataProtector {
public:
    static constexpr std::string_view prefix = "brindova-protected:fuzz:";

    brindova::Result<std::string> protect(std::string_view secret) override {
        return std::string(prefix) + std::string(secret);
    }
    brindova::Result<std::string> unprotect(std::string_view stored) override {
        if (!stored.starts_with(prefix)) return brindova::make_error("other scheme");
        return std::string(stored.substr(prefix.size()));
    }
    std::vector<std::string> key_notes() const override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    StandInProtector protector;
    const auto loaded = brindova::parse_credentials(text, protector);
    for (const auto& entry : loaded) {
        // A password that the stand-in cannot open (another scheme) stays sealed.
        if (entry.origin.empty() || entry.password.empty() == entry.sealed_password.empty()) std::abort();
    }
    const auto saved = brindova::serialize_credentials(loaded, protector);
    if (!saved.ok()) std::abort();
    // A loaded list is what the next start loads again, entry for entry.
    const auto reloaded = brindova::parse_credentials(*saved, protector);
    if (reloaded != loaded) std::abort();
    for (const auto& entry : loaded) {
        if (brindova::normalize_origin(entry.origin) != entry.origin) std::abort();
    }
    return 0;
}
