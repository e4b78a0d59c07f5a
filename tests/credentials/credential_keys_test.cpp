// Saved logins across runs of the program when the key is missing, damaged
// or loosely kept: no entry is lost, no password reaches a file in plain text.
// These run without a session bus, so the key lives in a key file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "config/isolated_folders.h"
#include "credentials/credential_printing.h"
#include "credentials/credential_storage.h"
#include "credentials/credentials_file.h"

namespace brindova {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One run of the program as far as its saved logins go: the keys taken, the
// list loaded, and an optional change saved. Returns what the run said.
struct ProgramRun {
    std::vector<SavedCredential> loaded;
    std::string said;
};

ProgramRun run_program(const std::function<void(CredentialStorage&, std::vector<SavedCredential>&)>& change = nullptr) {
    ProgramRun run;
    ::testing::internal::CaptureStderr();
    {
        CredentialStorage storage;
        run.loaded = storage.load();
        std::vector<SavedCredential> list = run.loaded;
        if (change) change(storage, list);
    }
    run.said = ::testing::internal::GetCapturedStderr();
    return run;
}

const std::vector<SavedCredential> FIRST_LOGINS = {{1, "https://a.example", "ana", "senha-da-ana"},
                                                   {2, "https://b.example", "bia", "senha-da-bia"}};
const SavedCredential NEW_LOGIN{3, "https://c.example", "cai", "senha-do-cai"};

class SavedLoginsAcrossRuns : public ::testing::Test {
protected:
    // The first run saves two logins under a new key.
    void first_run() {
        std::filesystem::remove_all(folder_);
        const ProgramRun first = run_program([](CredentialStorage& storage, std::vector<SavedCredential>&) {
            storage.save(FIRST_LOGINS);
        });
        EXPECT_EQ(first.said, "");
        first_stored_ = stored_passwords();
        ASSERT_EQ(first_stored_.size(), 2u);
        ASSERT_TRUE(std::filesystem::is_regular_file(key_));
    }

    // The passwords as "credentials.json" holds them.
    std::vector<std::string> stored_passwords() const {
        auto entries = read_credentials(read_file(file_));
        EXPECT_TRUE(entries.ok());
        std::vector<std::string> stored;
        if (entries.ok()) {
            for (const SavedCredential& entry : *entries) stored.push_back(entry.password);
        }
        return stored;
    }

    void expect_no_plain_password_in_any_file() const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
            if (entry.is_symlink() || !entry.is_regular_file()) continue;
            const std::string text = read_file(entry.path());
            for (const char* password : {"senha-da-ana", "senha-da-bia", "senha-do-cai"}) {
                EXPECT_EQ(text.find(password), std::string::npos) << entry.path();
            }
        }
    }

    testing::IsolatedFolders folders_;
    std::filesystem::path folder_ = folders_.data_home / "brindova";
    std::filesystem::path file_ = folder_ / "credentials.json";
    std::filesystem::path key_ = folder_ / "data-protection.key";
    std::vector<std::string> first_stored_;
};

struct KeyDamage {
    const char* name;
    std::function<void(const std::filesystem::path&)> apply;
    const char* said;  // part of what the next run says about the key
};

TEST_F(SavedLoginsAcrossRuns, UnusableKeyKeepsEveryEntrySealed) {
    const KeyDamage damages[] = {
        {"missing", [](const std::filesystem::path& key) { std::filesystem::remove(key); }, ""},
        {"truncated", [](const std::filesystem::path& key) { std::filesystem::resize_file(key, 16); },
         "foi recusada: tem 16 bytes em vez de 32"},
        {"link to a device",
         [](const std::filesystem::path& key) {
             std::filesystem::remove(key);
             std::filesystem::create_symlink("/dev/zero", key);
         },
         "foi recusada: é um link"},
        {"named pipe",
         [](const std::filesystem::path& key) {
             std::filesystem::remove(key);
             ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0);
         },
         "foi recusada: não é um arquivo comum"},
    };
    for (const KeyDamage& damage : damages) {
        SCOPED_TRACE(damage.name);
        first_run();
        damage.apply(key_);

        // The next run loads both entries sealed, pushes nothing into pages,
        // says so once, and saves a new login beside them.
        const ProgramRun second = run_program([](CredentialStorage& storage, std::vector<SavedCredential>& list) {
            list.push_back(NEW_LOGIN);
            storage.save(list);
        });
        ASSERT_EQ(second.loaded.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(second.loaded[i].username, FIRST_LOGINS[i].username);
            EXPECT_EQ(second.loaded[i].password, "");
            EXPECT_EQ(second.loaded[i].sealed_password, first_stored_[i]);
        }
        EXPECT_TRUE(credentials_for_slot(second.loaded, 1).empty());
        EXPECT_NE(second.said.find("Senhas salvas que não abrem com as chaves disponíveis agora: 2;"), std::string::npos)
            << second.said;
        EXPECT_NE(second.said.find(damage.said), std::string::npos) << second.said;
        EXPECT_EQ(second.said.find("Falha"), std::string::npos) << second.said;

        const std::vector<std::string> stored = stored_passwords();
        ASSERT_EQ(stored.size(), 3u);
        EXPECT_EQ(stored[0], first_stored_[0]);
        EXPECT_EQ(stored[1], first_stored_[1]);
        expect_no_plain_password_in_any_file();

        // The run after: the new login opens with the new key, the first two
        // are still there, sealed, and the set-aside key is not read again.
        const ProgramRun third = run_program();
        ASSERT_EQ(third.loaded.size(), 3u);
        EXPECT_EQ(third.loaded[2], NEW_LOGIN);
        EXPECT_EQ(third.loaded[0].sealed_password, first_stored_[0]);
        EXPECT_EQ(third.loaded[1].sealed_password, first_stored_[1]);
        EXPECT_EQ(third.said.find("recusada"), std::string::npos) << third.said;
    }
}

TEST_F(SavedLoginsAcrossRuns, KeyThatComesBackOpensTheEntries) {
    first_run();
    const std::filesystem::path away = folders_.root / "key-elsewhere";
    std::filesystem::rename(key_, away);

    // A run without the key that saves (another slot's logins cleared)
    // writes the sealed entries back as they were and makes no key.
    const ProgramRun without_key = run_program([](CredentialStorage& storage, std::vector<SavedCredential>& list) {
        storage.save(list);
    });
    EXPECT_EQ(without_key.loaded.size(), 2u);
    EXPECT_EQ(stored_passwords(), first_stored_);
    EXPECT_FALSE(std::filesystem::exists(key_));

    std::filesystem::rename(away, key_);
    const ProgramRun with_key = run_program();
    EXPECT_EQ(with_key.loaded, FIRST_LOGINS);
    EXPECT_EQ(with_key.said, "");
}

TEST_F(SavedLoginsAcrossRuns, LooseKeyFileIsNarrowedToItsOwner) {
    first_run();
    ASSERT_EQ(::chmod(key_.c_str(), 0644), 0);
    const ProgramRun run = run_program();
    EXPECT_EQ(run.loaded, FIRST_LOGINS);
    EXPECT_NE(run.said.find("podia ser lida por outros usuários; agora só o dono pode lê-la"), std::string::npos)
        << run.said;
    struct stat info {};
    ASSERT_EQ(::stat(key_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777u, 0600u);
    EXPECT_EQ(run_program().said, "");
}

}  // namespace
}  // namespace brindova
