// The call layer: how each kind of argument is pushed and each kind of result read.
#include "host/native_call.h"
#include "support.h"

using namespace test;

namespace {

constexpr uint64_t probe = 0x1234567890ABCDEFull; // a hash the world does not know

struct NativeCallTest : HostTest {};

TEST_F(NativeCallTest, ArgumentsAreEncodedInTheirSlots) {
    int32_t place = 0;
    callVoid(probe, static_cast<EntityHandle>(-1), signExtended(-1), 1.5f, -2.0f, &place, true, 0xA1B2C3D4u);
    ASSERT_EQ(sim::record().size(), 1u);
    const std::vector<uint64_t> expected = {0x00000000FFFFFFFFull,
                                            0xFFFFFFFFFFFFFFFFull,
                                            0x3FC00000ull,
                                            0xC0000000ull,
                                            reinterpret_cast<uintptr_t>(&place),
                                            1ull,
                                            0xA1B2C3D4ull};
    EXPECT_EQ(sim::record()[0].arguments, expected);
    EXPECT_EQ(sim::record()[0].hash, probe);
}

TEST_F(NativeCallTest, ResultsAreReadFromTheirSlots) {
    sim::Answer answer;
    answer.slots[0] = 0xDEADBEEF00000000ull | 0xC0490FDBull; // high half must be ignored for 32-bit reads
    answer.slots[1] = 0x12345678'3F800000ull;
    answer.slots[2] = 0x40400000ull;
    sim::answer(probe, answer);
    EXPECT_EQ(callInt(probe), static_cast<int32_t>(0xC0490FDB));
    EXPECT_EQ(callWord64(probe), answer.slots[0]);
    EXPECT_FLOAT_EQ(callFloat(probe), -3.14159265f);
    Vector3 v = callVector3(probe);
    EXPECT_FLOAT_EQ(v.x, -3.14159265f);
    EXPECT_FLOAT_EQ(v.y, 1.0f);
    EXPECT_FLOAT_EQ(v.z, 3.0f);
}

} // namespace
