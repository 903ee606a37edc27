// Typed calls into the game's natives over the host's nativeInit / nativePush64 / nativeCall.
// Every argument type says how it is encoded in its 64-bit slot; every reader says which part
// of the result slots it takes.
#pragma once
#include <stdint.h>
#include <string.h>

#include "script_host.h"

typedef int32_t EntityHandle;

struct Vector3 {
    float x, y, z;
};

// A handle pushed sign-extended to 64 bits. Every other 32-bit argument is zero-extended, so
// this is spelled out at each call site that needs it: signExtended(h).
struct SignExtendedHandle {
    EntityHandle handle;
};
inline SignExtendedHandle signExtended(EntityHandle handle) {
    return SignExtendedHandle{handle};
}

// ---- argument slots ----

// 32-bit integers, hashes, booleans and handles: low 32 bits, high 32 bits zero (-1 -> 0xFFFFFFFF).
inline void pushArgument(int32_t value) {
    nativePush64(static_cast<uint32_t>(value));
}
inline void pushArgument(uint32_t value) {
    nativePush64(value);
}
inline void pushArgument(bool value) {
    nativePush64(value ? 1u : 0u);
}
inline void pushArgument(SignExtendedHandle value) {
    nativePush64(static_cast<uint64_t>(static_cast<int64_t>(value.handle)));
}
// Floats: the bit pattern in the low 32 bits.
inline void pushArgument(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    nativePush64(bits);
}
// Pointers (a C string, or a place the native writes to): the address.
inline void pushArgument(const void* address) {
    nativePush64(reinterpret_cast<uintptr_t>(address));
}

inline void pushArguments() {}
template <typename First, typename... Rest> inline void pushArguments(First first, Rest... rest) {
    pushArgument(first);
    pushArguments(rest...);
}

template <typename... Arguments> inline const uint64_t* invokeNative(uint64_t hash, Arguments... arguments) {
    nativeInit(hash);
    pushArguments(arguments...);
    return nativeCall();
}

// ---- results ----

inline int32_t readInt(const uint64_t* slots) {
    return static_cast<int32_t>(static_cast<uint32_t>(slots[0]));
}
inline uint64_t readWord64(const uint64_t* slots) {
    return slots[0];
}
inline float readFloatSlot(uint64_t slot) {
    uint32_t bits = static_cast<uint32_t>(slot);
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}
inline float readFloat(const uint64_t* slots) {
    return readFloatSlot(slots[0]);
}
inline Vector3 readVector3(const uint64_t* slots) {
    return Vector3{readFloatSlot(slots[0]), readFloatSlot(slots[1]), readFloatSlot(slots[2])};
}

// ---- calls by result form ----

template <typename... Arguments> inline void callVoid(uint64_t hash, Arguments... arguments) {
    invokeNative(hash, arguments...);
}
template <typename... Arguments> inline int32_t callInt(uint64_t hash, Arguments... arguments) {
    return readInt(invokeNative(hash, arguments...));
}
template <typename... Arguments> inline float callFloat(uint64_t hash, Arguments... arguments) {
    return readFloat(invokeNative(hash, arguments...));
}
template <typename... Arguments> inline uint64_t callWord64(uint64_t hash, Arguments... arguments) {
    return readWord64(invokeNative(hash, arguments...));
}
template <typename... Arguments> inline Vector3 callVector3(uint64_t hash, Arguments... arguments) {
    return readVector3(invokeNative(hash, arguments...));
}
