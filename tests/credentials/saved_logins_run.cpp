// One run of the program as far as its saved logins go, for tests that need a
// process of its own (a private session bus, a keyring daemon): the keys are
// taken and the list loaded as at start-up, each entry is printed, and an
// optional login is added and saved.
//   saved_logins_run [--pause-until FILE] [SLOT ORIGIN USER PASSWORD]
// With --pause-until it writes FILE.loaded after loading and waits for FILE
// before it saves, so a test can change the world in between.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "credentials/credential_storage.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::filesystem::path pause_until;
    if (args.size() >= 2 && args[0] == "--pause-until") {
        pause_until = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    brindova::CredentialStorage storage;
    std::vector<brindova::SavedCredential> list = storage.load();
    for (const auto& entry : list) {
        std::cout << entry.slot_id << ' ' << entry.origin << ' ' << entry.username << ' '
                  << (entry.password.empty() ? "(sealed)" : entry.password) << '\n';
    }
    std::cout.flush();
    if (!pause_until.empty()) {
        std::ofstream(pause_until.string() + ".loaded") << "loaded";
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!std::filesystem::exists(pause_until)) {
            if (std::chrono::steady_clock::now() > give_up) return 3;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (args.size() == 4) {
        list.push_back({std::stoull(args[0]), args[1], args[2], args[3]});
        storage.save(list);
    } else if (!args.empty()) {
        std::cerr << "usage: saved_logins_run [--pause-until FILE] [SLOT ORIGIN USER PASSWORD]\n";
        return 2;
    }
    return 0;
}
