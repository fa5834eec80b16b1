// Point memory (for module/'s own files and its tests, not for the layers
// above): the memory of a Song's sample points, carved from a few
// blocks instead of one allocation per sample. On Linux a block of 1 MiB or
// more is aligned to 2 MiB and offered to the kernel for transparent huge
// pages: a large module's points then fill a handful of pages, each cleared
// once when first written, instead of hundreds of 4 KiB pages (on a virtual
// machine each such page fault costs microseconds).
// Threads: a Song's blocks belong to whoever loads and releases it.
#pragma once

#include <cstddef>
#include <cstdint>

struct PointBlock;

// Room for count points from the chain of blocks at *blocks (null: none
// yet). When the newest block lacks the room, a new one is added with room
// for `expected` points (the caller's guess of all it will still take, these
// included; at least count). Null when memory runs out. Not cleared.
int16_t* TakePoints(PointBlock** blocks, size_t count, size_t expected);

// Releases every block of the chain (null: nothing).
void ReleasePointBlocks(PointBlock* blocks);
