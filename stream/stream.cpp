// The registered stream callbacks, the Stream operations over them, and the
// one memory stream this program registers.
#include "stream/stream.h"

#include <cstring>
#include <new>  // std::nothrow: a failed allocation is a failed open, never a throw

// State ----------------------------------------------------------------------

struct StreamCallbacks {
    StreamOpenCallback open;
    StreamCloseCallback close;
    StreamReadCallback read;
    StreamSeekCallback seek;
    StreamTellCallback tell;
};

struct MemoryStream {
    const uint8_t* memoryBase;
    int32_t memorySize;
    int32_t memoryPosition;  // always 0..memorySize
};

static StreamCallbacks callbacks;
static MemoryStream memory;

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
    Stream* stream = new (std::nothrow) Stream{};
    if (!stream) return nullptr;
    stream->handle = callbacks.open(name);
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
    if (callbacks.close) callbacks.close(stream->handle);
    delete stream;
}

// Bytes delivered by the read callback; 0 without a Stream.
int32_t StreamRead(void* destination, int32_t count, Stream* stream) {
    if (!stream || !callbacks.read) return 0;
    return callbacks.read(destination, count, stream->handle);
}

// Moves the position through the seek callback; does nothing without a Stream.
void StreamSeek(Stream* stream, int32_t offset, int32_t mode) {
    if (!stream || !callbacks.seek) return;
    callbacks.seek(stream->handle, offset, mode);
}

// The position reported by the tell callback; 0 without a Stream.
int32_t StreamTell(Stream* stream) {
    if (!stream || !callbacks.tell) return 0;
    return callbacks.tell(stream->handle);
}

// Public functions: the memory stream ------------------------------------------

// Attaches the memory stream to a block of bytes and rewinds it. A null base or
// a negative size attaches an empty block.
void MemoryAttach(const uint8_t* base, int32_t size) {
    memory.memoryBase = base;
    memory.memorySize = (base && size > 0) ? size : 0;
    memory.memoryPosition = 0;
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
    if (count <= 0 || !destination) return 0;
    int32_t n = count;
    const int32_t left = memory.memorySize - memory.memoryPosition;
    if (n >= left) n = left;
    if (n > 0) std::memcpy(destination, memory.memoryBase + memory.memoryPosition, size_t(n));
    memory.memoryPosition += n;
    return n;
}

// Moves the position: mode 0 from the start, 1 from the current position, 2
// from the end; any other low byte leaves it. The result is held in
// 0..memorySize: past the end stops at the end, before the start stops at 0.
void MemorySeek(int32_t handle, int32_t offset, int32_t mode) {
    (void)handle;
    // 64-bit sums: an offset near the int32 limits must not wrap around.
    int64_t position = memory.memoryPosition;
    switch (mode & 0xFF) {
        case kSeekSet:
            position = offset;
            break;
        case kSeekCurrent:
            position = int64_t(memory.memoryPosition) + offset;
            break;
        case kSeekEnd:
            position = int64_t(memory.memorySize) + offset;
            break;
        default:
            break;
    }
    if (position > memory.memorySize) position = memory.memorySize;
    if (position < 0) position = 0;
    memory.memoryPosition = int32_t(position);
}

int32_t MemoryTell(int32_t handle) {
    (void)handle;
    return memory.memoryPosition;
}
