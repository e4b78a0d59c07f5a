/*
 * Checks the JavaScript text the app builds for its pages. One script sets a page's performance
 * mode and eco flag. The other hands over saved logins, guarded by a test on the page's origin,
 * with the list written as compact JSON. Every call in these scripts is first checked to exist on
 * `window`, so a page without the hook does nothing.
 */
#include "app/page_scripts.h"

#include <gtest/gtest.h>

namespace brindova {
namespace {

// The mode names appear in lower case with an underscore, as in 'grid_eco', and the eco flag is a
// bare JavaScript boolean.
TEST(PageScripts, PerfScriptNamesModeAndEcoFlag) {
    EXPECT_EQ(set_perf_script(PerfMode::GridEco, true),
              "window.__brindovaSetPerf && window.__brindovaSetPerf('grid_eco', true);");
    EXPECT_EQ(set_perf_script(PerfMode::Hidden, false),
              "window.__brindovaSetPerf && window.__brindovaSetPerf('hidden', false);");
    EXPECT_EQ(set_perf_script(PerfMode::Full, false),
              "window.__brindovaSetPerf && window.__brindovaSetPerf('full', false);");
}

TEST(PageScripts, SavedLoginsAreCompactJsonInStoreOrder) {
    // The origin guard is a JSON string, so no origin text can end it early.
    EXPECT_EQ(set_saved_creds_script("https://a.example", {}),
              "window.location.origin === \"https://a.example\" && "
              "window.__brindovaSetSavedCreds && window.__brindovaSetSavedCreds([]);");
    // An origin that holds quotes is escaped as a JSON string, giving \" inside the literal, so
    // the text after the quote stays part of the compared string instead of becoming code.
    EXPECT_EQ(set_saved_creds_script("https://a\" || \"x", {}),
              "window.location.origin === \"https://a\\\" || \\\"x\" && "
              "window.__brindovaSetSavedCreds && window.__brindovaSetSavedCreds([]);");
    // The second password mixes a tab, a newline, the control bytes 0x01 and 0x1f and non-ASCII
    // letters; the leading number of each entry never shows up in the JSON.
    const std::vector<SavedCredential> logins{
        {1, "https://a.example", "ana", "p\"w\\"},
        {1, "https://a.example", "bia", "tab\there\nnl\x01\x1f" "ção"},
    };
    EXPECT_EQ(saved_logins_json(logins),
              "[{\"origin\":\"https://a.example\",\"username\":\"ana\",\"password\":\"p\\\"w\\\\\"},"
              "{\"origin\":\"https://a.example\",\"username\":\"bia\","
              "\"password\":\"tab\\there\\nnl\\u0001\\u001fção\"}]");
}

}  // namespace
}  // namespace brindova
