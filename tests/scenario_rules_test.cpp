// The release rules over a whole ride: the demo played by the scenario player with the plugin's
// code linked in, and every thing it placed judged by what the run found (the machine report's
// data). The end-to-end tests under Wine only show that the real DLL holds and releases at all.
#include <algorithm>
#include <string>

#include "core/shared_state.h"
#include "player/linked_plugin.h"
#include "sim/categories.h"
#include "support.h"
#include "trackers/landmark_models.h"
using player::Scenario;
using player::ThingRun;
using sim::ThingKind;

namespace {

Scenario demo() {
    Scenario scenario;
    std::string error;
    EXPECT_TRUE(player::builtInByName("demo", &scenario, &error)) << error;
    return scenario;
}

// The demo with the plugin (on the settings of iniText, as from the game folder), or without it.
player::Run playDemo(const Scenario& scenario, bool withPlugin, const std::string& iniText) {
    player::Run run;
    test::withSettingsFile(iniText, [&](const char* path) {
        player::LinkedPlugin plugin{iniText.empty() ? nullptr : path};
        player::PlayOptions options;
        options.plugin = withPlugin;
        run = player::play(scenario, options, player::linkedPluginHooks(&plugin));
    });
    return run;
}

struct Rule {
    float addRange;
    float releaseRange;
    uint64_t release;
    bool keepable;
};

// What the plugin's settings and facts say of a thing of this kind in this zone: no tracker keeps
// a person, and the horse tracker keeps no horse in a town.
Rule ruleFor(ThingKind kind, bool inTown) {
    const SharedState& s = sharedState;
    Rule rule{0, 0, 0, false};
    int category = sim::categoryOf(kind);
    if (category == sim::categoryCount || (kind == ThingKind::Horse && inTown)) return rule;
    const sim::CategoryRow& row = sim::categoryRows[category];
    rule.keepable = true;
    rule.addRange = static_cast<float>(row.horseAddRange ? s.horseAddRange : s.addRange);
    rule.releaseRange = kind == ThingKind::Landmark ? landmarkReleaseDistance
                        : kind == ThingKind::Horse || !inTown
                            ? static_cast<float>(s.wildernessDeletionCeiling)
                            : static_cast<float>(s.townDeletionCeiling);
    rule.release = row.release;
    return rule;
}

// Without the governor the ranges stay at their ceilings, so every release is decided by the rules
// alone.
TEST(ScenarioRules, EveryThingOfTheDemoIsHeldAndReleasedByItsKindsRules) {
    const Scenario scenario = demo();
    const player::Run run = playDemo(scenario, true, "[PERFORMANCE]\nShould_Use_Lowest_Acceptable_FPS=0\n");
    ASSERT_TRUE(run.loaded);
    int released[sim::thingKindCount] = {};
    for (size_t i = 0; i < scenario.placements.size(); ++i) {
        const player::Placement& placed = scenario.placements[i];
        const ThingRun& t = run.things[i];
        SCOPED_TRACE(testing::Message() << sim::thingKey(placed.kind) << " at (" << placed.x << ", "
                                        << placed.y << ") in the " << (t.inTown ? "town" : "wilderness"));
        ASSERT_TRUE(t.appeared);
        const Rule rule = ruleFor(placed.kind, t.inTown);
        if (!rule.keepable) {
            EXPECT_EQ(t.holds, 0) << "held, though never to be kept";
            continue;
        }
        EXPECT_EQ(t.holds, t.minDistance <= rule.addRange ? 1 : 0) << "nearest " << t.minDistance;
        if (t.holds == 0) continue;
        EXPECT_LE(t.heldDistance, rule.addRange);
        if (t.releases > 0) {
            ++released[static_cast<int>(placed.kind)];
            EXPECT_GT(t.releasedDistance, rule.releaseRange);
            EXPECT_LE(t.releasedDistance, rule.releaseRange + run.step + 0.01f)
                << "not just beyond its range";
            EXPECT_EQ(t.releasedBy, rule.release) << sim::nativeName(t.releasedBy);
            if (t.cleared) {
                EXPECT_GE(t.clearedAt, t.releasedAt) << "cleared before its release";
            }
        } else {
            EXPECT_TRUE(t.heldAtEnd) << "neither released nor held at the end";
            EXPECT_LE(t.maxHeldDistance, rule.releaseRange);
        }
    }
    for (ThingKind kind : {ThingKind::Weapon, ThingKind::Corpse, ThingKind::LooseObject, ThingKind::Landmark,
                           ThingKind::Wagon, ThingKind::Horse})
        EXPECT_GT(released[static_cast<int>(kind)], 0)
            << sim::thingKey(kind) << ": none held and later released";

    // The camp's sign, held beyond the wilderness range to the end.
    auto camp =
        std::find_if(scenario.placements.begin(), scenario.placements.end(), [](const player::Placement& p) {
            return p.kind == ThingKind::Landmark && p.place == "camp";
        });
    ASSERT_NE(camp, scenario.placements.end());
    const ThingRun& campSign = run.things[static_cast<size_t>(camp - scenario.placements.begin())];
    EXPECT_GT(campSign.maxHeldDistance, static_cast<float>(sharedState.wildernessDeletionCeiling));
    EXPECT_TRUE(campSign.heldAtEnd);

    // The player's horse: the game holds it at the start; the plugin releases it at once and never
    // holds it.
    EXPECT_EQ(run.playersHorse.holds, 0);
    EXPECT_GE(run.playersHorse.firstReleaseAt, 0);
    EXPECT_LE(run.playersHorse.firstReleaseAt, 50);
    EXPECT_FALSE(run.playersHorse.heldAtEnd);
}

// What the plugin changes: without it the game clears what the player rides past; with it nothing
// is cleared while held, and what it hands back goes once the player is beyond the town range.
TEST(ScenarioRules, TheDemoWithAndWithoutThePlugin) {
    const Scenario scenario = demo();
    const player::Run without = playDemo(scenario, false, "");
    const player::Run with = playDemo(scenario, true, "");
    const float townRange = static_cast<float>(sharedState.townDeletionCeiling);
    for (size_t i = 0; i < scenario.placements.size(); ++i) {
        const player::Placement& placed = scenario.placements[i];
        SCOPED_TRACE(testing::Message()
                     << sim::thingKey(placed.kind) << " at (" << placed.x << ", " << placed.y << ")");
        if (ruleFor(placed.kind, without.things[i].inTown).keepable) {
            EXPECT_TRUE(without.things[i].cleared);
            EXPECT_LT(without.things[i].clearedDistance, townRange);
        }
        const ThingRun& t = with.things[i];
        if (t.cleared && t.holds > 0) {
            EXPECT_GT(t.releases, 0) << "cleared while held";
        }
        if (t.cleared && t.releases > 0) {
            EXPECT_GE(t.clearedDistance, townRange);
        }
    }
    // The poor stretch from 11 s shrinks the wilderness range, never below the floor; the town
    // range stays at its floor, which is its default ceiling.
    ASSERT_EQ(with.probes.size(), 2u);
    EXPECT_GE(with.probes[0].wild, sharedState.wildernessDeletionCeiling - 15);
    EXPECT_LT(with.probes[1].wild, with.probes[0].wild);
    EXPECT_GE(with.probes[1].wild, deletionRangeFloor);
    for (const player::ProbeResult& probe : with.probes) {
        EXPECT_TRUE(probe.observed);
        EXPECT_EQ(probe.town, deletionRangeFloor);
        EXPECT_TRUE(probe.townMonotone && probe.wildMonotone);
    }
}

} // namespace
