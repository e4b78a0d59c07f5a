// The WinHTTP client against the loopback HTTPS server that
// with_https_server.py starts beside this program. The server's certificate
// names localhost, as Wine matches DNS names only, and its authority is put
// into the user's root store for the life of the fixture (Windows asks the
// user first; Wine does not).

#include "platform/http_client.h"

#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/file_bytes.h"

namespace brindova::platform {
namespace {

using testing::file_bytes;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Wine says who it is through an export of its ntdll.
bool running_under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The test authority in the root store until destruction, which also runs
// when a check fails. Wine writes a registry store back when it is closed,
// and its chain engine reads the store once per process, so the authority is
// put there before the first request and each change is closed at once.
class TrustedTestAuthority {
public:
    explicit TrustedTestAuthority(const std::filesystem::path& pem_file) {
        const std::string pem = file_bytes(pem_file);
        DWORD size = 0;
        if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                                  &size, nullptr, nullptr)) {
            return;
        }
        der_.resize(size);
        if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der_.data(),
                                  &size, nullptr, nullptr)) {
            return;
        }
        const HCERTSTORE store = open_root_store();
        if (store == nullptr) return;
        // (A run that was killed may have left it there.)
        added_ = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der_.data(), size,
                                                  CERT_STORE_ADD_USE_EXISTING, nullptr) != FALSE;
        CertCloseStore(store, 0);
    }
    ~TrustedTestAuthority() {
        if (!added_) return;
        const HCERTSTORE store = open_root_store();
        if (store == nullptr) return;
        PCCERT_CONTEXT wanted = CertCreateCertificateContext(X509_ASN_ENCODING, der_.data(),
                                                             static_cast<DWORD>(der_.size()));
        PCCERT_CONTEXT found = wanted == nullptr ? nullptr
                                                 : CertFindCertificateInStore(store, X509_ASN_ENCODING, 0,
                                                                              CERT_FIND_EXISTING, wanted, nullptr);
        if (found != nullptr) CertDeleteCertificateFromStore(found);  // also frees `found`
        if (wanted != nullptr) CertFreeCertificateContext(wanted);
        CertCloseStore(store, 0);
    }
    TrustedTestAuthority(const TrustedTestAuthority&) = delete;
    TrustedTestAuthority& operator=(const TrustedTestAuthority&) = delete;

    bool added() const { return added_; }

private:
    static HCERTSTORE open_root_store() {
        return CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    }

    std::vector<BYTE> der_;
    bool added_ = false;
};

struct Fetched {
    long status = 0;
    std::string body;
};

Result<Fetched> fetch(HttpAgent& agent, const std::string& url) {
    auto response = agent.get(url);
    if (!response) return response.error();
    Fetched fetched{(*response)->status(), {}};
    char buffer[4096];
    for (;;) {
        auto got = (*response)->read(buffer);
        if (!got) return got.error();
        if (*got == 0) return fetched;
        fetched.body.append(buffer, *got);
    }
}

class WinHttpClient : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(port_.empty()) << "run through with_https_server.py (BRINDOVA_TEST_HTTPS_PORT is not set)";
    }

    std::string url(const std::string& path) const { return "https://localhost:" + port_ + path; }

    void serve(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(folder_ / "www");
        std::ofstream(folder_ / "www" / name, std::ios::binary) << bytes;
    }

    std::unique_ptr<HttpAgent> agent(HttpAgentOptions options = {}) const {
        if (options.user_agent.empty()) options.user_agent = "Brindova-Teste/1.0";
        auto created = create_http_agent(options);
        EXPECT_TRUE(created.ok());
        return created ? std::move(created).value() : nullptr;
    }

    std::string port_ = environment("BRINDOVA_TEST_HTTPS_PORT");
    std::filesystem::path folder_ = environment("BRINDOVA_TEST_HTTPS_FOLDER");
};

using WinHttpClientUntrusted = WinHttpClient;

// Run as a program of its own, without the test authority: Wine's chain
// engine reads the root store once per process.
TEST_F(WinHttpClientUntrusted, RefusesAServerNoTrustedAuthoritySigned) {
    serve("hello.txt", "hello");
    const auto fetched = fetch(*agent(), url("/hello.txt"));
    ASSERT_FALSE(fetched.ok()) << "body: " << fetched->body;
    EXPECT_NE(fetched.error().message.find(url("/hello.txt")), std::string::npos) << fetched.error().message;
}

class WinHttpClientTrusted : public WinHttpClient {
protected:
    static void SetUpTestSuite() {
        authority_ = std::make_unique<TrustedTestAuthority>(
            std::filesystem::path(environment("BRINDOVA_TEST_HTTPS_FOLDER")) / "ca.pem");
    }
    static void TearDownTestSuite() { authority_.reset(); }

    void SetUp() override {
        WinHttpClient::SetUp();
        ASSERT_TRUE(authority_->added()) << "the test authority could not be put into the root store";
    }

    static inline std::unique_ptr<TrustedTestAuthority> authority_;
};

TEST_F(WinHttpClientTrusted, ReadsBodiesFollowsRedirectsAndSendsItsUserAgent) {
    const std::string large(300000, 'z');
    serve("hello.txt", "hello");
    serve("large.bin", large);
    HttpAgentOptions options;
    options.user_agent = "Brindova/9.9 (teste; Windows)";
    const auto client = agent(options);

    const auto hello = fetch(*client, url("/hello.txt"));
    ASSERT_TRUE(hello.ok()) << hello.error().message;
    EXPECT_EQ(hello->status, 200);
    EXPECT_EQ(hello->body, "hello");

    const auto big = fetch(*client, url("/large.bin"));
    ASSERT_TRUE(big.ok()) << big.error().message;
    EXPECT_EQ(big->body, large);

    const auto moved = fetch(*client, url("/redirect?to=" + url("/hello.txt")));
    ASSERT_TRUE(moved.ok()) << moved.error().message;
    EXPECT_EQ(moved->body, "hello");

    const auto user_agent = fetch(*client, url("/user-agent"));
    ASSERT_TRUE(user_agent.ok()) << user_agent.error().message;
    EXPECT_EQ(user_agent->body, "Brindova/9.9 (teste; Windows)");
}

TEST_F(WinHttpClientTrusted, ErrorsNameTheAddressAndTheStatus) {
    const auto client = agent();
    for (const char* code : {"404", "500"}) {
        const auto fetched = fetch(*client, url(std::string("/status/") + code));
        ASSERT_FALSE(fetched.ok());
        EXPECT_EQ(fetched.error().message, url(std::string("/status/") + code) + ": status code " + code);
    }
    const auto missing = fetch(*client, url("/missing.txt"));
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("404"), std::string::npos);
}

TEST_F(WinHttpClientTrusted, HttpsOnlyRefusesPlainAddressesAndDowngrades) {
    HttpAgentOptions options;
    options.https_only = true;
    const auto client = agent(options);
    const auto plain = fetch(*client, "http://127.0.0.1:9/x");
    ASSERT_FALSE(plain.ok());
    EXPECT_NE(plain.error().message.find("não https"), std::string::npos) << plain.error().message;
    // The downgrade policy stops the redirect: Windows hands the 302 back
    // (which the client refuses in its own words), Wine fails the request.
    const std::string downgrade = url("/redirect?to=http://127.0.0.1:9/x");
    const auto downgraded = fetch(*client, downgrade);
    ASSERT_FALSE(downgraded.ok());
    EXPECT_NE(downgraded.error().message.find(downgrade), std::string::npos) << downgraded.error().message;
}

TEST_F(WinHttpClientTrusted, AStalledServerRunsIntoTheLimit) {
    HttpAgentOptions options;
    options.timeout_secs = 2;
    const auto client = agent(options);
    for (const char* path : {"/stall-head", "/stall-body"}) {
        SCOPED_TRACE(path);
        const auto started = std::chrono::steady_clock::now();
        const auto fetched = fetch(*client, url(path));
        EXPECT_FALSE(fetched.ok());
        // It waited for the limit, and ended far below the server's own
        // 60 s stall.
        const auto waited = std::chrono::steady_clock::now() - started;
        EXPECT_GE(waited, std::chrono::milliseconds(1500));
        EXPECT_LT(waited, std::chrono::seconds(30));
    }
}

TEST_F(WinHttpClientTrusted, TestAuthorityFilesAreRefused) {
    HttpAgentOptions options;
    options.trusted_ca_file = folder_ / "ca.pem";
    EXPECT_FALSE(create_http_agent(options).ok());
}

// Wine's WinHTTP lacks the decompression option, so gzip is never offered
// there; this check runs on Windows.
TEST_F(WinHttpClientTrusted, OffersGzipAndExpandsIt) {
    if (running_under_wine()) GTEST_SKIP() << "Wine's WinHTTP has no WINHTTP_OPTION_DECOMPRESSION";
    const std::string feed = R"([{"tag_name": "v9.9.9", "assets": []}])";
    serve("feed.json", feed);
    const auto fetched = fetch(*agent(), url("/gzip/feed.json"));
    ASSERT_TRUE(fetched.ok()) << fetched.error().message;
    EXPECT_EQ(fetched->body, feed);
}

}  // namespace
}  // namespace brindova::platform
