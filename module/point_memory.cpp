// Point memory: bump allocation in blocks (see point_memory.h).
#include "module/point_memory.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>  // mmap, madvise
#endif

// A block: this header, then the points of one sample after another, each
// run a whole number of cache lines from the block's start.
struct PointBlock {
    PointBlock* next;  // the block made before this one
    size_t bytes;      // the whole block, header included
    size_t used;       // bytes taken, header included
    bool mapped;       // a mapping of huge-page units rather than from malloc
};

// Constants ------------------------------------------------------------------

// Under AddressSanitizer every sample's points are a block of their own,
// exactly as long as asked, so that a read past them is caught.
#if defined(__SANITIZE_ADDRESS__)
static const bool kBlockPerRun = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
static const bool kBlockPerRun = true;
#else
static const bool kBlockPerRun = false;
#endif
#else
static const bool kBlockPerRun = false;
#endif

static const size_t kRunAlignment = 64;
static const size_t kHeaderBytes = (sizeof(PointBlock) + kRunAlignment - 1) / kRunAlignment * kRunAlignment;
#if defined(__linux__)
static const size_t kHugePage = size_t(2) << 20;
static const size_t kSmallestMappedBlock = size_t(1) << 20;
#endif
static const size_t kLargestBlock = (SIZE_MAX >> 2) & ~(size_t(4 << 20) - 1);

// Helpers --------------------------------------------------------------------

static size_t RoundUp(size_t value, size_t unit) {
    return (value + unit - 1) / unit * unit;
}

#if defined(__linux__)
// A mapping of `bytes` (whole huge pages) starting on a huge-page boundary,
// offered for huge pages; null when memory runs out.
static void* MapHugePages(size_t bytes) {
    // Mapped one huge page larger and trimmed to the boundaries at both ends.
    size_t mapped = bytes + kHugePage;
    void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    uintptr_t address = reinterpret_cast<uintptr_t>(memory);
    uintptr_t start = (address + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (start > address) munmap(memory, start - address);
    if (start + bytes < address + mapped)
        munmap(reinterpret_cast<void*>(start + bytes), address + mapped - start - bytes);
    madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);  // a hint: without huge pages it still works
    return reinterpret_cast<void*>(start);
}
#endif

// A new block with room for `bytes` after its header; null when memory runs out.
static PointBlock* MakeBlock(size_t bytes) {
    size_t total = kHeaderBytes + bytes;
    PointBlock* block = nullptr;
    bool mapped = false;
#if defined(__linux__)
    if (total >= kSmallestMappedBlock && !kBlockPerRun) {
        total = RoundUp(total, kHugePage);
        block = static_cast<PointBlock*>(MapHugePages(total));
        mapped = true;
    }
#endif
    if (!mapped) block = static_cast<PointBlock*>(std::malloc(total));
    if (!block) return nullptr;
    block->next = nullptr;
    block->bytes = total;
    block->used = kHeaderBytes;
    block->mapped = mapped;
    return block;
}

static void FreeBlock(PointBlock* block) {
#if defined(__linux__)
    if (block->mapped) {
        munmap(block, block->bytes);
        return;
    }
#endif
    std::free(block);
}

// Public functions -------------------------------------------------------------

int16_t* TakePoints(PointBlock** blocks, size_t count, size_t expected) {
    if (!blocks || count > kLargestBlock / sizeof(int16_t)) return nullptr;
    size_t run = kBlockPerRun ? count * sizeof(int16_t) : RoundUp(count * sizeof(int16_t), kRunAlignment);
    PointBlock* block = *blocks;
    if (kBlockPerRun || !block || block->bytes - block->used < run) {
        size_t room = !kBlockPerRun && expected > count && expected <= kLargestBlock / sizeof(int16_t)
                          ? RoundUp(expected * sizeof(int16_t), kRunAlignment)
                          : run;
        block = MakeBlock(room);
        if (!block) return nullptr;
        block->next = *blocks;
        *blocks = block;
    }
    int16_t* points = reinterpret_cast<int16_t*>(reinterpret_cast<char*>(block) + block->used);
    block->used += run;
    return points;
}

void ReleasePointBlocks(PointBlock* blocks) {
    while (blocks) {
        PointBlock* next = blocks->next;
        FreeBlock(blocks);
        blocks = next;
    }
}
