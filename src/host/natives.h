// Every game native the plugin calls, named once by its role. Arguments are in push order.
#pragma once
#include <stdint.h>

namespace native {

// ---- shared by the governor and the trackers ----
constexpr uint64_t playerCharacterQuery = 0x096275889B8E0EE0; // () -> the player's character
constexpr uint64_t playerIdQuery = 0x217E9DC48139933D;        // () -> the player identifier
constexpr uint64_t readinessTest = 0x2E9C3FCB6798F397;        // (player id) -> int
constexpr uint64_t guardQuery = 0xB15CD1CF58771DE1;           // () -> nonzero forbids hold and release
constexpr uint64_t positionQuery = 0xA86D5F069399F44D;        // (h, 1, 1) -> Vector3
constexpr uint64_t heldQuery = 0x138190F64DB4BBD1;            // (h) -> nonzero while held
constexpr uint64_t holdCall = 0xDC19C288082E586E;             // (h, 1, 1)
constexpr uint64_t exclusionQuery = 0xA7E51B53309EAC97;       // (h sign-extended) -> 64-bit, nonzero keeps
constexpr uint64_t objectRelease = 0x3AE22DEB5BA5A3E6;        // (address of h): objects and pickups
constexpr uint64_t pedRelease = 0x2595DD4236549CE3;           // (address of h): corpses and horses
constexpr uint64_t vehicleRelease = 0x629BFA74418D6239;       // (address of h)
constexpr uint64_t distanceQuery = 0x2A488C176D52CCA5;        // (x1, y1, z1, x2, y2, z2) -> float
constexpr uint64_t townTest = 0x43AD8FC02B429D33;             // (x, y, z, 1) -> nonzero in a town
constexpr uint64_t modelQuery = 0xDA76A9F39210D365;           // (h) -> model hash
constexpr uint64_t entityOptionCall = 0x1913FE4CBF41C463;     // (h, option number, 1)
constexpr uint64_t corpseTest = 0x3317DEDB88C95038;           // (ped, 1) -> nonzero for a corpse

// ---- governor ----
constexpr uint64_t gameTimer = 0x4F67E8ECA7D3F667;          // () -> game time in ms
constexpr uint64_t loadingTest = 0xB54ADBE65D528FCB;        // () -> nonzero while loading
constexpr uint64_t loadingNoticeBegin = 0x823BF7B1DF613A21; // () before the loading message
constexpr uint64_t loadingNoticeText = 0x7F78CD75CC4539E4;  // (address of a C string)
constexpr uint64_t loadingNoticeClear = 0x58F441B90EA84D06; // () on every pass outside loading

// ---- object tracker ----
constexpr uint64_t excludedModelEntityQuery = 0x1F714E7A9DADFC42; // (player's character sign-extended)
constexpr uint64_t objectFilterFirst = 0x0378C08504160D0D;        // first filter group, with exclusionQuery
constexpr uint64_t objectFilterSecond = 0xC841153DED2CA89A;
constexpr uint64_t objectPassFirst = 0x73BB763880CD23A6; // second group: nonzero lets the object through
constexpr uint64_t objectPassSecond = 0x9934E9C42D52D87E;
constexpr uint64_t objectPassThird = 0x695D7C26DE65C423;
constexpr uint64_t objectSkipLast = 0x86468ADFA0F6B861; // second group: nonzero skips the object
constexpr uint64_t nameHash = 0xFD340785ADF8CFB7;       // (address of a model name) -> hash

// ---- vehicle tracker ----
constexpr uint64_t vehicleQuery = 0xA19447D83294E29F;         // (v, &first, &second)
constexpr uint64_t vehicleModelExcluded = 0xFC08C8F8C1EDF174; // (model) -> nonzero: never hold
constexpr uint64_t markerQuery = 0xB417689857646F61;          // (v or player's character) -> int
constexpr uint64_t vehicleTermTest = 0xE052C1B1CAA4ECE4;      // (v, -1) -> truth
constexpr uint64_t vehiclePedQuery = 0x2963B5C1637E8A27;      // (v) -> ped handle
constexpr uint64_t vehicleIndexGuard = 0xEA44E97849E9F3DD;    // (v) -> truth
constexpr uint64_t namedAssetTest = 0x552B171E3F69E5AE;       // (address of a name) -> truth
constexpr uint64_t playerVehicleQuery = 0x9A9112A0FE9A4713;   // (player's character, 1) -> vehicle
constexpr uint64_t vehicleIndexedEntity = 0xA8BA0BAE0173457B; // (v, index) -> handle

// ---- living-horse tracker ----
constexpr uint64_t playerHorseQuery = 0xAE663DDD99C8A670; // (player id, &playerHorseHandle)
constexpr uint64_t pedKindQuery = 0x7DBDD04862D95F04;     // (ped) -> int, compared with horsePedKind
constexpr uint64_t horseBlockTest = 0xB980061DA992779D;   // (ped) -> truth: must be zero to hold
constexpr uint64_t horseModelTest = 0x772A1969F649E902;   // (model) -> truth
constexpr uint64_t horseFreeTest = 0xAAB0FE202E9FC9F0;    // (ped, -1) -> truth

} // namespace native
