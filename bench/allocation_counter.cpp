// The replacements forward to glibc's own allocator, so memory from either side frees on the other.
#include "allocation_counter.h"

#include <errno.h>
#include <stddef.h>

#include <new>

// glibc's names for its own allocator.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)

namespace {

// Both are constant-initialised, so allocations made by constructors that run before main already
// find them valid. Neither is atomic: the figure is exact when a single thread allocates while
// counting is on.
bool counting = false;
int64_t counted = 0;

// Runs inside malloc itself, so it must not allocate. Callers run it ahead of the allocator, which
// means a request that then fails is counted too.
inline void count() {
    if (counting) ++counted;
}

// Body of the throwing, unaligned forms of new. It goes to __libc_malloc because the malloc below
// would count the same request a second time.
void* newBlock(size_t size) {
    count();
    // A successful new may not return null even for size 0, while malloc(0) is allowed to; asking
    // for one byte keeps null meaning failure.
    void* block = __libc_malloc(size != 0 ? size : 1);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* newAlignedBlock(size_t size, std::align_val_t alignment) {
    count();
    void* block = __libc_memalign(static_cast<size_t>(alignment), size != 0 ? size : 1);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

} // namespace

namespace allocations {

// Pairs do not nest: a second begin drops the running count and starts again from zero.
void begin() {
    counted = 0;
    counting = true;
}

// The total stays in place until the next begin. For example begin, two mallocs, a free and end
// give 2, because frees do not lower it.
int64_t end() {
    counting = false;
    return counted;
}

} // namespace allocations

// ---- the C allocator ----

extern "C" {

void* malloc(size_t size) noexcept {
    count();
    return __libc_malloc(size);
}
void* calloc(size_t elements, size_t size) noexcept {
    count();
    return __libc_calloc(elements, size);
}
// One call counts as one allocation, whether the block grows where it is or moves.
void* realloc(void* pointer, size_t size) noexcept {
    count();
    return __libc_realloc(pointer, size);
}
void free(void* pointer) noexcept {
    __libc_free(pointer);
}
void* memalign(size_t alignment, size_t size) noexcept {
    count();
    return __libc_memalign(alignment, size);
}
// NOLINTNEXTLINE(readability-identifier-naming): the C library's name, which this replaces
void* aligned_alloc(size_t alignment, size_t size) noexcept {
    count();
    return __libc_memalign(alignment, size);
}
// NOLINTNEXTLINE(readability-identifier-naming): the C library's name, which this replaces
int posix_memalign(void** result, size_t alignment, size_t size) noexcept {
    // The power-of-two test clears the lowest set bit: 16 & 15 is 0 and passes, 24 & 23 is 16 and
    // is refused. Zero fails the size comparison. A refused request is not counted.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    count();
    void* block = __libc_memalign(alignment, size);
    // Failure is told by the return value, and *result is left as it was.
    if (block == nullptr) return ENOMEM;
    *result = block;
    return 0;
}

} // extern "C"

// ---- operator new and delete ----

void* operator new(size_t size) {
    return newBlock(size);
}
void* operator new[](size_t size) {
    return newBlock(size);
}
// Reports failure as null. It cannot share newBlock, whose exception would end the program on
// leaving a noexcept function.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    count();
    return __libc_malloc(size != 0 ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    count();
    return __libc_malloc(size != 0 ? size : 1);
}
void* operator new(size_t size, std::align_val_t alignment) {
    return newAlignedBlock(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment) {
    return newAlignedBlock(size, alignment);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    count();
    return __libc_memalign(static_cast<size_t>(alignment), size != 0 ? size : 1);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    count();
    return __libc_memalign(static_cast<size_t>(alignment), size != 0 ? size : 1);
}

// This and the forms below come down to the same call: glibc finds a block's extent from the
// pointer, so size and alignment are dropped, and null does nothing.
void operator delete(void* block) noexcept {
    __libc_free(block);
}
void operator delete[](void* block) noexcept {
    __libc_free(block);
}
void operator delete(void* block, size_t) noexcept {
    __libc_free(block);
}
void operator delete[](void* block, size_t) noexcept {
    __libc_free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    __libc_free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    __libc_free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    __libc_free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    __libc_free(block);
}
void operator delete(void* block, size_t, std::align_val_t) noexcept {
    __libc_free(block);
}
void operator delete[](void* block, size_t, std::align_val_t) noexcept {
    __libc_free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    __libc_free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    __libc_free(block);
}
