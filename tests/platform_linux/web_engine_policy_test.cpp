/*
 * Table-driven tests of three pure decisions. decide_web_engine_policy turns WebEngineFacts into
 * whether the sandbox and acceleration are on, and pages_drawn_without_gl must agree with it on
 * acceleration. decide_bus_environment turns the states of the session and accessibility buses
 * into the change to make. Each case changes only the fields under test and names itself in any
 * failure message.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/webkit_engine_policy.h"

using namespace brindova::platform::linux_gtk;

namespace {

// Only the GPU render node is set; every other field keeps its default, including an empty trial
// failure, which counts as a trial that ran.
WebEngineFacts gpu_machine_where_the_trial_ran() {
    WebEngineFacts facts;
    facts.gpu_render_node = true;
    return facts;
}

}  // namespace

TEST(WebEnginePolicy, SandboxFollowsTheTrialRunAndAStrayFlatpakInfo) {
    struct Case {
        const char* what;
        std::string trial_failure;
        bool stray_flatpak_info;
        bool sandbox;
        std::string reason_part;
    };
    // An empty trial_failure means the trial ran. When a failure and a stray /.flatpak-info are
    // both present, the reason must contain the trial's text.
    const Case cases[] = {
        {"trial ran", "", false, true, ""},
        {"namespaces blocked", "bwrap: setting up uid map: Permission denied", false, false,
         "bwrap: setting up uid map: Permission denied"},
        {"launcher missing", "bwrap not found", false, false, "bwrap not found"},
        {"leftover /.flatpak-info", "", true, false, "/.flatpak-info"},
        {"both: the trial's reason is given", "bwrap failed", true, false, "bwrap failed"},
    };
    for (const Case& c : cases) {
        WebEngineFacts facts = gpu_machine_where_the_trial_ran();
        facts.sandbox_trial_failure = c.trial_failure;
        facts.stray_flatpak_info = c.stray_flatpak_info;
        const WebEnginePolicy policy = decide_web_engine_policy(facts);
        EXPECT_EQ(policy.sandbox, c.sandbox) << c.what;
        if (c.sandbox) {
            EXPECT_EQ(policy.sandbox_off_reason, "") << c.what;
        } else {
            // Only a substring of the reason is checked, so the wording around the quoted cause
            // can change.
            EXPECT_NE(policy.sandbox_off_reason.find(c.reason_part), std::string::npos)
                << c.what << ": " << policy.sandbox_off_reason;
        }
    }
}

TEST(WebEnginePolicy, AccelerationOnlyWithAGpuThatIsNotForcedToSoftware) {
    struct Case {
        bool gpu;
        bool forced_software;
        bool acceleration_off;
    };
    // Rows are gpu, forced_software, acceleration_off; acceleration stays on only in the first
    // row, a GPU not forced to software.
    const Case cases[] = {{true, false, false}, {false, false, true}, {true, true, true}, {false, true, true}};
    for (const Case& c : cases) {
        WebEngineFacts facts;
        facts.gpu_render_node = c.gpu;
        facts.gl_forced_to_software = c.forced_software;
        EXPECT_EQ(decide_web_engine_policy(facts).acceleration_off, c.acceleration_off)
            << "gpu " << c.gpu << ", forced software " << c.forced_software;
        // The free function takes the same two inputs and must give the same answer as the policy
        // field.
        EXPECT_EQ(pages_drawn_without_gl(c.gpu, c.forced_software), c.acceleration_off);
        // The sandbox does not depend on the GPU.
        EXPECT_TRUE(decide_web_engine_policy(facts).sandbox);
    }
}

TEST(BusEnvironment, DeadOrMissingBusesAreReplacedAndWorkingOnesKept) {
    struct Case {
        const char* what;
        BusState session;
        bool runtime_dir_bus;
        BusState accessibility;
        SessionBusChange change;
        bool drop_accessibility;
    };
    // The runtime folder's bus matters only when the named session bus is missing or dead. Missing
    // with one there gives Keep, and dead with one there gives Unset. Either state with none there
    // gives NoBus.
    const Case cases[] = {
        {"a bus that answers", BusState::Answers, false, BusState::Unset, SessionBusChange::Keep, false},
        {"none named, one in the runtime folder", BusState::Unset, true, BusState::Unset, SessionBusChange::Keep,
         false},
        {"none at all: no autolaunch", BusState::Unset, false, BusState::Unset, SessionBusChange::NoBus, false},
        {"stale address", BusState::Dead, false, BusState::Unset, SessionBusChange::NoBus, false},
        {"stale address, one in the runtime folder", BusState::Dead, true, BusState::Unset,
         SessionBusChange::Unset, false},
        {"stale accessibility bus", BusState::Answers, false, BusState::Dead, SessionBusChange::Keep, true},
        {"accessibility bus that answers", BusState::Answers, false, BusState::Answers, SessionBusChange::Keep,
         false},
    };
    for (const Case& c : cases) {
        // BusFacts is built positionally as session, runtime_dir_bus, accessibility.
        const BusEnvironment change = decide_bus_environment(BusFacts{c.session, c.runtime_dir_bus, c.accessibility});
        EXPECT_EQ(change.session, c.change) << c.what;
        EXPECT_EQ(change.drop_accessibility_address, c.drop_accessibility) << c.what;
    }
}
