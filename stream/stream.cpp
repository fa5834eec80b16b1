// The registered stream callbacks, the Stream operations over them, and the
// one memory stream this program registers.
#include "stream/stream.h"

#include <cstring>
#include <new>  // std::nothrow: a failed allocation is a failed open, never a throw

#include "stream/stream_internal.h"

// State ----------------------------------------------------------------------

struct StreamCallbacks {
    StreamOpenCallback open;
    StreamCloseCallback close;
    StreamReadCallback read;
    StreamSeekCallback seek;
    StreamTellCallback tell;
};

static StreamCallbacks callbacks;
static MemoryStream memory;

// Helpers ----------------------------------------------------------------------

// The registered set as StreamFunctions: each call looks the set up when it
// is made, so a set cleared since the open stops a Stream's reads.
static int32_t RegisteredOpen(void*, const char* name) {
    return callbacks.open ? callbacks.open(name) : 0;
}
static void RegisteredClose(void*, int32_t handle) {
    if (callbacks.close) callbacks.close(handle);
}
static int32_t RegisteredRead(void*, void* destination, int32_t count, int32_t handle) {
    return callbacks.read ? callbacks.read(destination, count, handle) : 0;
}
static void RegisteredSeek(void*, int32_t handle, int32_t offset, int32_t mode) {
    if (callbacks.seek) callbacks.seek(handle, offset, mode);
}
static int32_t RegisteredTell(void*, int32_t handle) {
    return callbacks.tell ? callbacks.tell(handle) : 0;
}
static const StreamFunctions kRegistered = {RegisteredOpen, RegisteredClose, RegisteredRead,
                                            RegisteredSeek, RegisteredTell,  nullptr};

// The memory stream's operations on one MemoryStream record.
static int32_t ReadMemory(MemoryStream* memory, void* destination, int32_t count) {
    if (count <= 0 || !destination) return 0;
    int32_t n = count;
    const int32_t left = memory->size - memory->position;
    if (n >= left) n = left;
    if (n > 0) std::memcpy(destination, memory->base + memory->position, size_t(n));
    memory->position += n;
    return n;
}

static void SeekMemory(MemoryStream* memory, int32_t offset, int32_t mode) {
    // 64-bit sums: an offset near the int32 limits must not wrap around.
    int64_t position = memory->position;
    switch (mode & 0xFF) {
        case kSeekSet:
            position = offset;
            break;
        case kSeekCurrent:
            position = int64_t(memory->position) + offset;
            break;
        case kSeekEnd:
            position = int64_t(memory->size) + offset;
            break;
        default:
            break;
    }
    if (position > memory->size) position = memory->size;
    if (position < 0) position = 0;
    memory->position = int32_t(position);
}

static int32_t MemoryValueOpen(void*, const char*) {
    return 1;
}
static void MemoryValueClose(void*, int32_t) {}
static int32_t MemoryValueRead(void* user, void* destination, int32_t count, int32_t) {
    return ReadMemory(static_cast<MemoryStream*>(user), destination, count);
}
static void MemoryValueSeek(void* user, int32_t, int32_t offset, int32_t mode) {
    SeekMemory(static_cast<MemoryStream*>(user), offset, mode);
}
static int32_t MemoryValueTell(void* user, int32_t) {
    return static_cast<MemoryStream*>(user)->position;
}

// Public functions: the Stream operations --------------------------------------

// Replaces the registered set when all five are given; clears it otherwise.
void RegisterStreamCallbacks(StreamOpenCallback open, StreamCloseCallback close, StreamReadCallback read,
                             StreamSeekCallback seek, StreamTellCallback tell) {
    if (open && close && read && seek && tell)
        callbacks = StreamCallbacks{open, close, read, seek, tell};
    else
        callbacks = StreamCallbacks{};
}

// True when a complete set is registered (sets are only ever stored whole).
bool StreamCallbacksRegistered() {
    return callbacks.open != nullptr;
}

// Opens a Stream; null when nothing is registered or the open callback returns 0.
Stream* StreamOpen(const char* name) {
    if (!StreamCallbacksRegistered()) return nullptr;
    return StreamOpenWith(&kRegistered, name);
}

Stream* StreamOpenWith(const StreamFunctions* functions, const char* name) {
    if (!functions || !functions->open || !functions->close || !functions->read || !functions->seek || !functions->tell)
        return nullptr;
    Stream* stream = new (std::nothrow) Stream{};
    if (!stream) return nullptr;
    stream->functions = *functions;
    stream->handle = functions->open(functions->user, name);
    if (stream->handle == 0) {
        delete stream;
        return nullptr;
    }
    return stream;
}

// Closes the handle and releases the record; does nothing without a Stream.
void StreamClose(Stream* stream) {
    if (!stream) return;
    // The set may have been cleared since the open; the record is released anyway.
    stream->functions.close(stream->functions.user, stream->handle);
    delete stream;
}

// Bytes delivered by the read callback; 0 without a Stream.
int32_t StreamRead(void* destination, int32_t count, Stream* stream) {
    if (!stream) return 0;
    return stream->functions.read(stream->functions.user, destination, count, stream->handle);
}

// Moves the position through the seek callback; does nothing without a Stream.
void StreamSeek(Stream* stream, int32_t offset, int32_t mode) {
    if (!stream) return;
    stream->functions.seek(stream->functions.user, stream->handle, offset, mode);
}

// The position reported by the tell callback; 0 without a Stream.
int32_t StreamTell(Stream* stream) {
    if (!stream) return 0;
    return stream->functions.tell(stream->functions.user, stream->handle);
}

// Public functions: the memory stream ------------------------------------------

// Attaches the memory stream to a block of bytes and rewinds it. A null base or
// a negative size attaches an empty block.
void MemoryAttach(const uint8_t* base, int32_t size) {
    MemoryStreamFunctions(&memory, base, size);
}

StreamFunctions MemoryStreamFunctions(MemoryStream* memory, const uint8_t* base, int32_t size) {
    memory->base = base;
    memory->size = (base && size > 0) ? size : 0;
    memory->position = 0;
    return StreamFunctions{MemoryValueOpen, MemoryValueClose, MemoryValueRead,
                           MemoryValueSeek, MemoryValueTell,  memory};
}

Stream* MemoryStreamOpen(MemoryStream* memory, const uint8_t* base, int32_t size) {
    const StreamFunctions functions = MemoryStreamFunctions(memory, base, size);
    return StreamOpenWith(&functions, "");
}

// Ignores the name; every handle is 1 and shares the one position.
int32_t MemoryOpen(const char* name) {
    (void)name;
    return 1;
}

void MemoryClose(int32_t handle) {
    (void)handle;
}

// Copies up to count bytes from the position on; bytes beyond what is delivered
// are left as they were. A negative count delivers nothing.
int32_t MemoryRead(void* destination, int32_t count, int32_t handle) {
    (void)handle;
    return ReadMemory(&memory, destination, count);
}

// Moves the position: mode 0 from the start, 1 from the current position, 2
// from the end; any other low byte leaves it. The result is held in
// 0..size: past the end stops at the end, before the start stops at 0.
void MemorySeek(int32_t handle, int32_t offset, int32_t mode) {
    (void)handle;
    SeekMemory(&memory, offset, mode);
}

int32_t MemoryTell(int32_t handle) {
    (void)handle;
    return memory.position;
}
