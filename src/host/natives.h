// Every game native the plugin calls, named once by its role, and the game's constants that go with
// them. This list is the only one: the stand-in host builds its table of roles from it.
//
// X(name, hash, arguments and result). Arguments are in push order; h is an entity handle pushed
// zero-extended unless the list says sign-extended. Where the game's own meaning of a native is not
// known, the name says what the plugin does with the answer and the note says "meaning unknown".
#pragma once
#include <stdint.h>

#define TARROW_NATIVES(X)                                                                                    \
    /* ---- shared by the governor and the trackers ---- */                                                  \
    X(playerCharacterQuery, 0x096275889B8E0EE0, "() -> the player's character")                              \
    X(playerIdQuery, 0x217E9DC48139933D, "() -> the player identifier")                                      \
    X(readinessTest, 0x2E9C3FCB6798F397, "(player id) -> int")                                               \
    X(guardQuery, 0xB15CD1CF58771DE1, "() -> nonzero forbids hold and release")                              \
    X(positionQuery, 0xA86D5F069399F44D, "(h, 1, 1) -> Vector3")                                             \
    X(heldQuery, 0x138190F64DB4BBD1, "(h) -> nonzero while held")                                            \
    X(holdCall, 0xDC19C288082E586E, "(h, 1, 1)")                                                             \
    X(exclusionQuery, 0xA7E51B53309EAC97, "(h sign-extended) -> 64-bit, nonzero keeps")                      \
    X(objectRelease, 0x3AE22DEB5BA5A3E6, "(address of h): objects and pickups")                              \
    X(pedRelease, 0x2595DD4236549CE3, "(address of h): corpses and horses")                                  \
    X(vehicleRelease, 0x629BFA74418D6239, "(address of h)")                                                  \
    X(distanceQuery, 0x2A488C176D52CCA5, "(x1, y1, z1, x2, y2, z2) -> float")                                \
    X(townTest, 0x43AD8FC02B429D33, "(x, y, z, 1) -> nonzero in a town")                                     \
    X(modelQuery, 0xDA76A9F39210D365, "(h) -> model hash")                                                   \
    X(entityOptionCall, 0x1913FE4CBF41C463, "(h, option number, 1): see the options below")                  \
    X(corpseTest, 0x3317DEDB88C95038, "(ped, 1) -> nonzero for a corpse")                                    \
    /* ---- governor ---- */                                                                                 \
    X(gameTimer, 0x4F67E8ECA7D3F667, "() -> game time in ms")                                                \
    X(loadingTest, 0xB54ADBE65D528FCB, "() -> nonzero while loading")                                        \
    X(loadingNoticeBegin, 0x823BF7B1DF613A21, "() before the loading message")                               \
    X(loadingNoticeText, 0x7F78CD75CC4539E4, "(address of a C string)")                                      \
    X(loadingNoticeClear, 0x58F441B90EA84D06, "() on every pass outside loading")                            \
    /* ---- object tracker ---- */                                                                           \
    X(excludedModelEntityQuery, 0x1F714E7A9DADFC42, "(player's character sign-extended) -> entity")          \
    X(objectFilterFirst, 0x0378C08504160D0D, "(h) -> nonzero skips; meaning unknown")                        \
    X(objectFilterSecond, 0xC841153DED2CA89A, "(h) -> nonzero skips; meaning unknown")                       \
    X(objectPassFirst, 0x73BB763880CD23A6, "(h) -> nonzero lets through; meaning unknown")                   \
    X(objectPassSecond, 0x9934E9C42D52D87E, "(h) -> nonzero lets through; meaning unknown")                  \
    X(objectPassThird, 0x695D7C26DE65C423, "(h) -> nonzero lets through; meaning unknown")                   \
    X(objectSkipLast, 0x86468ADFA0F6B861, "(h) -> nonzero skips, after the three; meaning unknown")          \
    X(nameHash, 0xFD340785ADF8CFB7, "(address of a model name) -> hash")                                     \
    /* ---- vehicle tracker ---- */                                                                          \
    X(vehicleQuery, 0xA19447D83294E29F, "(v, &first, &second); meaning unknown")                             \
    X(vehicleModelExcluded, 0xFC08C8F8C1EDF174, "(model) -> nonzero: never hold")                            \
    X(markerQuery, 0xB417689857646F61, "(v or player's character) -> int, compared with wagonMarker")        \
    X(vehicleTermTest, 0xE052C1B1CAA4ECE4, "(v, -1) -> truth, in the hold condition; meaning unknown")       \
    X(vehiclePedQuery, 0x2963B5C1637E8A27, "(v) -> ped handle")                                              \
    X(vehicleIndexGuard, 0xEA44E97849E9F3DD, "(v) -> truth: hold condition, guards the index block")         \
    X(namedAssetTest, 0x552B171E3F69E5AE, "(address of a name) -> truth")                                    \
    X(playerVehicleQuery, 0x9A9112A0FE9A4713, "(player's character, 1) -> vehicle")                          \
    X(vehicleIndexedEntity, 0xA8BA0BAE0173457B, "(v, index 0..3) -> handle; meaning unknown")                \
    /* ---- living-horse tracker ---- */                                                                     \
    X(playerHorseQuery, 0xAE663DDD99C8A670, "(player id, &playerHorseHandle)")                               \
    X(pedKindQuery, 0x7DBDD04862D95F04, "(ped) -> int, compared with horsePedKind")                          \
    X(horseBlockTest, 0xB980061DA992779D, "(ped) -> truth: must be zero to hold; meaning unknown")           \
    X(horseModelTest, 0x772A1969F649E902, "(model) -> truth")                                                \
    X(horseFreeTest, 0xAAB0FE202E9FC9F0, "(ped, -1) -> truth; meaning unknown")

namespace native {

#define TARROW_NATIVE_CONSTANT(name, hash, note) constexpr uint64_t name = hash;
TARROW_NATIVES(TARROW_NATIVE_CONSTANT)
#undef TARROW_NATIVE_CONSTANT

} // namespace native

// ---- the game's constants ----
namespace game {

constexpr int32_t horsePedKind = static_cast<int32_t>(0x9BA3F8C6); // pedKindQuery's answer for a horse
constexpr int32_t wagonMarker = 14594;      // markerQuery's answer: never held; the wagon-fence release
constexpr int32_t heldPedOption = 211;      // entityOptionCall right after a ped is held
constexpr int32_t vehicleIndexOption = 287; // entityOptionCall on each indexed entity of a vehicle
constexpr int32_t vehicleIndexCount = 4;    // vehicleIndexedEntity is asked for 0, 1, 2, 3
constexpr char wagonFenceName[] = "generic_wagon_fence_core"; // namedAssetTest in the wagon-fence release

} // namespace game
