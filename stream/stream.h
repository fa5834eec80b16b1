// stream: the only way the module loader reaches module bytes.
//
// Five callbacks (open, close, read, seek, tell) are registered once; a Stream
// wraps one handle that the open callback returned. The memory stream is the
// one implementation this program registers: it reads from a block of bytes
// attached with MemoryAttach (an embedded resource, or a file a tool has read).
//
// Call order: RegisterStreamCallbacks(Memory...) -> MemoryAttach -> StreamOpen ->
// StreamRead/Seek/Tell ... -> StreamClose.
// Threads: main thread only (start-up and loading); nothing here is locked.
// Not done here: files, buffering, error reporting. Short reads return fewer
// bytes; seeks past the end stop at the end.
#pragma once

#include <cstdint>

typedef int32_t (*StreamOpenCallback)(const char* name);
typedef void (*StreamCloseCallback)(int32_t handle);
typedef int32_t (*StreamReadCallback)(void* destination, int32_t count, int32_t handle);
typedef void (*StreamSeekCallback)(int32_t handle, int32_t offset, int32_t mode);
typedef int32_t (*StreamTellCallback)(int32_t handle);

// Seek modes.
enum : int32_t { kSeekSet = 0, kSeekCurrent = 1, kSeekEnd = 2 };

struct Stream {
    int32_t handle;  // what the open callback returned; never 0 in a live Stream
};

// All five present: they replace the registered set. Any one missing: all are cleared.
void RegisterStreamCallbacks(StreamOpenCallback open, StreamCloseCallback close, StreamReadCallback read,
                             StreamSeekCallback seek, StreamTellCallback tell);
// True when a complete set is registered.
bool StreamCallbacksRegistered();

// Opens a Stream through the open callback; null when it returns 0 or nothing is registered.
Stream* StreamOpen(const char* name);
void StreamClose(Stream* stream);
int32_t StreamRead(void* destination, int32_t count, Stream* stream);
void StreamSeek(Stream* stream, int32_t offset, int32_t mode);
int32_t StreamTell(Stream* stream);

// The memory stream: one instance, every handle shares its position.
void MemoryAttach(const uint8_t* base, int32_t size);
int32_t MemoryOpen(const char* name);
void MemoryClose(int32_t handle);
int32_t MemoryRead(void* destination, int32_t count, int32_t handle);
void MemorySeek(int32_t handle, int32_t offset, int32_t mode);
int32_t MemoryTell(int32_t handle);
