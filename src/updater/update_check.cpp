#include "updater/update_check.h"

#include <istream>

#include "updater/release_feed.h"

namespace brindova::updater {

UpdateCheckReport check_for_update(const CheckSetup& setup) {
    auto agent = build_http_agent(setup.timeout_secs,
                                  HttpAgentPolicy{.https_only = true,
                                                  .trusted_ca_file = setup.trusted_ca_file});
    if (!agent) return CheckFailed{agent.error().message};
    auto response = (*agent)->get(setup.feed_url);
    if (!response) {
        return CheckFailed{"Falha ao consultar atualizações: " + response.error().message};
    }
    HttpBodyStreambuf body(**response, setup.body_limit);
    std::istream stream(&body);
    UpdateCheckReport report = report_for_feed(stream, setup.asset_suffix);
    // A body cut short by the network reads as truncated JSON; the transfer's
    // own error says more.
    if (body.read_error()) {
        return CheckFailed{"Resposta inválida de releases: " + body.read_error()->message};
    }
    return report;
}

UpdateCheckReport report_for_feed(std::istream& body, std::string_view asset_suffix) {
    ReleaseChooser chooser(asset_suffix);
    const Status read = read_release_feed(body, [&chooser](GiteaRelease&& release) { chooser.consider(release); });
    // A fault anywhere rejects the whole feed, whatever was chosen before it.
    if (!read) return CheckFailed{"Resposta inválida de releases: " + read.error().message};
    if (const auto& chosen = chooser.best()) return CheckAvailable{*chosen};
    return CheckUpToDate{};
}

}  // namespace brindova::updater
