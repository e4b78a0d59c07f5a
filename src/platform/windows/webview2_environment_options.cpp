/*
 * Builds the options object that the WebView2 environment is created with. It is a
 * reference-counted COM object that holds extra browser arguments, a language, a target runtime
 * version and a single-sign-on flag. make_environment_options fills in the first two, while the
 * version starts at the built-in minimum and the flag starts off. Each getter hands out a fresh
 * CoTaskMemAlloc copy. user_interface_language supplies a locale name for the language field.
 */
#include "platform/windows/webview2_environment_options.h"

#include <cstring>

namespace brindova::platform::webview2 {
namespace {

// The runtime version the declared interfaces need at the least; newer
// interfaces are asked for at run time and skipped when missing.
constexpr wchar_t TARGET_COMPATIBLE_BROWSER_VERSION[] = L"86.0.616.0";

// Strings handed out through the interface belong to the caller, who frees
// them with CoTaskMemFree.
HRESULT copy_out(const std::wstring& text, LPWSTR* value) {
    // A null out-pointer fails with E_POINTER and writes nothing.
    if (value == nullptr) return E_POINTER;
    // The extra unit holds the terminator that c_str guarantees, so memcpy copies it too. With a
    // 2-byte wchar_t, "en" gives (2 + 1) * 2 = 6 bytes.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    *value = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    // On failure the caller is left holding a null pointer and has nothing to free.
    if (*value == nullptr) return E_OUTOFMEMORY;
    std::memcpy(*value, text.c_str(), bytes);
    return S_OK;
}

// Ends through Release alone (see ComObject).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class EnvironmentOptions final : public ComObject<EnvironmentOptions, ICoreWebView2EnvironmentOptions> {
public:
    EnvironmentOptions(std::wstring arguments, std::wstring language)
        : arguments_(std::move(arguments)), language_(std::move(language)) {}

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return copy_out(arguments_, value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
        // A null argument resets the field to empty rather than keeping the old value; the same
        // holds for each setter below.
        arguments_ = value != nullptr ? value : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return copy_out(language_, value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
        language_ = value != nullptr ? value : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return copy_out(target_version_, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
        target_version_ = value != nullptr ? value : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        if (allow == nullptr) return E_POINTER;
        *allow = single_sign_on_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
        single_sign_on_ = allow;
        return S_OK;
    }

private:
    // With the destructor private, no outside code can delete the object or create it on the
    // stack. Destruction goes through ComObject alone.
    friend class ComObject<EnvironmentOptions, ICoreWebView2EnvironmentOptions>;
    ~EnvironmentOptions() = default;

    std::wstring arguments_;
    std::wstring language_;
    // The runtime reads this minimum unless a caller overrides it through the setter.
    std::wstring target_version_ = TARGET_COMPATIBLE_BROWSER_VERSION;
    BOOL single_sign_on_ = FALSE;
};
#pragma GCC diagnostic pop

}  // namespace

ComRef<ICoreWebView2EnvironmentOptions> make_environment_options(std::wstring additional_browser_arguments,
                                                                 std::wstring language) {
    ComRef<ICoreWebView2EnvironmentOptions> options;
    *options.put() = new EnvironmentOptions(std::move(additional_browser_arguments), std::move(language));
    return options;
}

// The buffer holds 32 characters. A name that does not fit makes LCIDToLocaleName fail and return
// 0, which leads to an empty result.
std::wstring user_interface_language() {
    wchar_t name[32];
    // Combines the user's UI language identifier with the default sort order into the LCID that
    // the conversion takes.
    const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    const int length = LCIDToLocaleName(locale, name, 32, LOCALE_ALLOW_NEUTRAL_NAMES);
    // The returned length counts the terminator. A result of 0 means failure and 1 means an empty
    // name, and both give an empty string.
    if (length <= 1) return {};
    // Drops the terminator from the count: for "pt-BR" the call returns 6, and 5 characters are
    // kept.
    return std::wstring(name, static_cast<std::size_t>(length - 1));
}

}  // namespace brindova::platform::webview2
