// The scenes: each a world, a walk and what the game does over time.
#include <string.h>

#include "scene_parts.h"

namespace scenes {
namespace {

Scene demoScene() {
    Scene s;
    s.name = "demo";
    s.title = "a ride out of Valentine to a camp in the wilderness, on to a ridge and back";
    s.towns = {{0, 0, 200}, {0, -380, 140}};
    s.townNames = {"Valentine", "Emerald Ranch"};
    // At speed 400 the ride leaves at 2.5 s, reaches the camp 700 away at 4.25 s, stays until 5.75
    // s, is at the ridge at 7.5 s and back at the start at 11 s.
    s.path = {{{0, 0, 0}, 2500}, {{700, 0, 0}, 1500}, {{1400, 0, 0}, 0}, {{0, 0, 0}, 0}};
    s.speed = 400;
    // The rate falls to 20 just as the ride ends, so a change of speed, path or stops must move
    // this time too.
    s.frameRates = {{0, 60}, {11000, 20}};
    s.durationMs = 17000;
    s.cleanupDistance = 80;
    s.cleanupMs = 250;
    s.streamIn = 150;
    s.things = {
        // Valentine's main street, around the player's first stop
        {ThingKind::Weapon, 20, 10, "town"},
        {ThingKind::Weapon, -15, 25, "town"},
        {ThingKind::Corpse, 30, -20, "town"},
        {ThingKind::LooseObject, -25, -30, "town"},
        {ThingKind::LooseObject, 10, 40, "town"},
        {ThingKind::Landmark, 45, 5, "town", "p_sign01x"},
        {ThingKind::Landmark, -40, 10, "town", "p_chalksign01x"},
        {ThingKind::Wagon, -10, -45, "town"},
        {ThingKind::Horse, 25, 20, "town"}, // at the hitching rail
        {ThingKind::Person, -20, 0, "town"},
        // the road east
        {ThingKind::Weapon, 350, 15, "road"},
        {ThingKind::Corpse, 500, -10, "road"},
        // the camp, the second stop
        {ThingKind::Weapon, 720, 15, "camp"},
        {ThingKind::Corpse, 690, -25, "camp"},
        {ThingKind::LooseObject, 710, 30, "camp"},
        {ThingKind::Landmark, 740, -20, "camp", "p_gre_p_01_signpost_01x"},
        {ThingKind::Wagon, 680, 35, "camp"},
        {ThingKind::Horse, 705, -12, "camp"},
        {ThingKind::Horse, 725, 10, "camp"},
        {ThingKind::Person, 695, 20, "camp"},
        // the ridge, where the player turns back
        {ThingKind::Weapon, 1390, -10, "ridge"},
        {ThingKind::Landmark, 1410, 20, "ridge", "p_roa_rd_sign_1"},
    };
    s.playersHorse = true;
    s.playersHorseHeldAtStart = true; // the game holds its own
    // One probe just after the frame rate falls, one shortly before the scene ends at 17000.
    s.probesAt = {11100, 16900};
    // Emerald Ranch, centred at y -380 with radius 140, begins at y -240, so a ladder from 250 to
    // 350 in that direction lies inside it. The wilderness ladder goes the other way and starts
    // beyond Valentine's edge at 200.
    s.townLadder = {0, -1, 250, 350}; // into Emerald Ranch
    s.wildLadder = {0, 1, 250, 650};
    return s;
}

Scene probeScene() {
    Scene s;
    s.name = "probe";
    s.title = "the player stands in the wilderness; the settings are read back from what is held";
    s.towns = {{0, -300, 170}};
    s.townNames = {"a town south of the player"};
    s.frameRates = {{0, 60}};
    s.durationMs = 4500;
    // The two ladders run in opposite directions from the player, so pickups and horses do not
    // share places.
    s.pickupAddLadder = {1, 0, 1, 100};
    s.horseAddLadder = {-1, 0, 1, 60};
    s.probesAt = {4000};
    // Something for each tracker to look at.
    s.things = {{ThingKind::Wagon, 30, 40, "near"},
                {ThingKind::LooseObject, -30, 40, "near"},
                {ThingKind::Corpse, 20, 45, "near"}};
    // The town spans y -130 to -470, so the steps from 150 to 450 stay within it.
    s.townLadder = {0, -1, 150, 450};
    s.wildLadder = {0, 1, 150, 750};
    return s;
}

Scene loadingScene() {
    Scene s;
    s.name = "loading";
    s.title = "the game loads for 3 s, then the guard query is up for 3 s without readiness";
    s.frameRates = {{0, 60}};
    s.durationMs = 20000;
    // Each phase is a start, an end and the states that hold between them: loading in the first,
    // the guard query in the second.
    s.phases = {{0, 3000, 1, 0, 0}, {12000, 15000, 0, 1, 0}};
    // The windows cover the 20 s without a gap and share their edges with the phases; change the
    // two together.
    s.windows = {
        {"loading", 0, 3000}, {"loaded", 3000, 12000}, {"guard", 12000, 15000}, {"ready", 15000, 20000}};
    s.things = {{ThingKind::Weapon, 10, 0, "near"},
                {ThingKind::Corpse, 0, 10, "near"},
                {ThingKind::LooseObject, -10, 0, "near"},
                {ThingKind::Wagon, 0, -10, "near"},
                {ThingKind::Horse, 20, 5, "near"}};
    return s;
}

Scene sleepScene() {
    Scene s;
    s.name = "sleep";
    s.title = "from 0.5 s the game loads and pauses; at 1 s, with every script asleep, the plugin unloads";
    s.frameRates = {{0, 60}};
    s.durationMs = 13000;
    // The end lies far past the scene's 13 s, so the loading and the pause never lift.
    s.phases = {{500, 1000000, 1, 1, 1}};
    s.things = {{ThingKind::Weapon, 10, 0, "near"},
                {ThingKind::Corpse, 0, 10, "near"},
                {ThingKind::Wagon, 0, -10, "near"}};
    // The governor sleeps 10000 ms at a time while the game loads, so a sleep begun before this
    // unload would be over by 11 s, within the scene.
    s.unloadAtMs = 1000;
    return s;
}

Scene fpsScene() {
    Scene s;
    s.name = "fps";
    s.title = "3.5 s at 60 frames per second, then 3.5 s at 20";
    s.frameRates = {{0, 60}, {3500, 20}};
    s.durationMs = 7000;
    return s;
}

struct SceneEntry {
    const char* name;
    Scene (*make)();
};
// A new scene needs its function and a row here. The row's name is what findScene compares, while
// listScenes prints the name inside the scene, so the two must be the same.
const SceneEntry sceneList[] = {
    {"demo", demoScene},   {"probe", probeScene}, {"loading", loadingScene},
    {"sleep", sleepScene}, {"fps", fpsScene},
};

} // namespace

// The name must match exactly, case included. Each call builds a fresh scene; when no name
// matches, *scene is left untouched.
bool findScene(const char* name, Scene* scene) {
    for (const SceneEntry& entry : sceneList) {
        if (strcmp(entry.name, name) != 0) continue;
        *scene = entry.make();
        return true;
    }
    return false;
}

void listScenes(FILE* out) {
    for (const SceneEntry& entry : sceneList) {
        Scene scene = entry.make();
        fprintf(out, "  %-8s %s\n", scene.name, scene.title);
    }
}

} // namespace scenes
