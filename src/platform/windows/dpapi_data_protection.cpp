/*
 * Seals secrets with the Windows data protection API under the current user's scope and stores
 * them as text. protect seals the bytes, encodes the sealed blob as base64 on a single line and
 * puts the shared protected-text prefix and this scheme's tag in front of it. unprotect checks for
 * that combined prefix, decodes the base64 and unseals the bytes. The factory ignores the path it
 * is given, because the system keeps the keys.
 */
#include <windows.h>
#include <wincrypt.h>
#include <dpapi.h>

#include "platform/data_protection.h"
#include "platform/windows/win32_error_text.h"

namespace brindova::platform {
namespace {

constexpr std::string_view SCHEME = "dpapi-v1:";

// Makes two calls. The first, with no buffer, reports the length needed, which counts the
// terminating null. The second writes the text and sets length to the characters written without
// the null, so the resize drops it.
Result<std::string> to_base64(const BYTE* data, DWORD size) {
    DWORD length = 0;
    constexpr DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    if (!CryptBinaryToStringA(data, size, flags, nullptr, &length)) return make_error(win32::error_text(GetLastError()));
    std::string text(length, '\0');
    if (!CryptBinaryToStringA(data, size, flags, text.data(), &length)) return make_error(win32::error_text(GetLastError()));
    text.resize(length);
    return text;
}

// Any decoding failure, in the sizing pass or in the copy, is reported as a damaged value rather
// than with the system's error text.
Result<std::string> from_base64(std::string_view text) {
    DWORD size = 0;
    const DWORD length = static_cast<DWORD>(text.size());
    if (!CryptStringToBinaryA(text.data(), length, CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr)) {
        return make_error("damaged protected value");
    }
    std::string bytes(size, '\0');
    if (!CryptStringToBinaryA(text.data(), length, CRYPT_STRING_BASE64, reinterpret_cast<BYTE*>(bytes.data()), &size,
                              nullptr, nullptr)) {
        return make_error("damaged protected value");
    }
    bytes.resize(size);
    return bytes;
}

// Lends the bytes without copying them: the blob points into `bytes`, which must outlive every use
// of the blob.
DATA_BLOB blob_of(std::string_view bytes) {
    DATA_BLOB blob{};
    blob.cbData = static_cast<DWORD>(bytes.size());
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
    return blob;
}

// The current user's DPAPI scope; the system keeps the keys, and with
// CRYPTPROTECT_UI_FORBIDDEN it never shows a prompt.
class DpapiDataProtector final : public DataProtector {
public:
    std::vector<std::string> key_notes() const override { return {}; }

    Result<std::string> protect(std::string_view secret) override {
        DATA_BLOB plain = blob_of(secret);
        DATA_BLOB sealed{};
        if (!CryptProtectData(&plain, L"Brindova", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed)) {
            return make_error(win32::error_text(GetLastError()));
        }
        Result<std::string> text = to_base64(sealed.pbData, sealed.cbData);
        // The sealed output was allocated by the system and is freed here whether or not the
        // encoding succeeded.
        LocalFree(sealed.pbData);
        if (!text) return text;
        return std::string(PROTECTED_TEXT_PREFIX) + std::string(SCHEME) + *text;
    }

    Result<std::string> unprotect(std::string_view stored) override {
        const std::string prefix = std::string(PROTECTED_TEXT_PREFIX) + std::string(SCHEME);
        // A stored value without the full prefix, an empty one included, is refused before any
        // decoding.
        if (stored.substr(0, prefix.size()) != prefix) return make_error("not a value of this protection scheme");
        Result<std::string> bytes = from_base64(stored.substr(prefix.size()));
        if (!bytes) return bytes;
        DATA_BLOB sealed = blob_of(*bytes);
        DATA_BLOB plain{};
        if (!CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &plain)) {
            return make_error(win32::error_text(GetLastError()));
        }
        std::string secret(reinterpret_cast<const char*>(plain.pbData), plain.cbData);
        // The plain bytes the system allocated are wiped before they are freed, so only `secret`
        // keeps the text.
        SecureZeroMemory(plain.pbData, plain.cbData);
        LocalFree(plain.pbData);
        return secret;
    }
};

}  // namespace

std::unique_ptr<DataProtector> create_user_data_protector(const std::filesystem::path&) {
    return std::make_unique<DpapiDataProtector>();
}

}  // namespace brindova::platform
