// stream: the only way the module loader reaches module bytes.
//
// Five callbacks (open, close, read, seek, tell) are registered once; a Stream
// wraps one handle that the open callback returned. The memory stream is the
// one implementation this program registers: it reads from a block of bytes
// attached with MemoryAttach (an embedded resource). A tool that reads a
// file opens its Stream on functions of its own (StreamOpenWith).
//
// Call order: RegisterStreamCallbacks(Memory...) -> MemoryAttach -> StreamOpen ->
// StreamRead/Seek/Tell ... -> StreamClose.
// A stream as a value: StreamFunctions carry their own user pointer, so a
// caller may open a Stream on its own set (StreamOpenWith) without the
// registered one; MemoryStreamOpen opens the memory stream as such a value
// over a MemoryStream record of the caller's (the loader's LoadXmFromMemory).
// Threads: the registered set and the one memory stream behind MemoryAttach
// are for the main thread only (start-up and loading); nothing here is
// locked. Streams opened on their own functions touch only their user's
// state: different ones may be read on different threads at once.
// Above stream/: music/ registers the memory stream and opens its tune,
// module/ reads, mixer/ asks StreamCallbacksRegistered, the tools open
// Streams on their own functions. MemoryStreamFunctions, which only
// stream/'s own files and its tests use, is in stream/stream_internal.h.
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

// A set of stream callbacks that carries its own user pointer (handed first to each).
struct StreamFunctions {
    int32_t (*open)(void* user, const char* name);
    void (*close)(void* user, int32_t handle);
    int32_t (*read)(void* user, void* destination, int32_t count, int32_t handle);
    void (*seek)(void* user, int32_t handle, int32_t offset, int32_t mode);
    int32_t (*tell)(void* user, int32_t handle);
    void* user;
};

struct Stream {
    int32_t handle;             // what the open callback returned; never 0 in a live Stream
    StreamFunctions functions;  // what the operations call
};

// All five present: they replace the registered set. Any one missing: all are cleared.
void RegisterStreamCallbacks(StreamOpenCallback open, StreamCloseCallback close, StreamReadCallback read,
                             StreamSeekCallback seek, StreamTellCallback tell);
// True when a complete set is registered.
bool StreamCallbacksRegistered();

// Opens a Stream through the open callback; null when it returns 0 or nothing is registered.
Stream* StreamOpen(const char* name);
// Opens a Stream on the given set (all five needed); null when one is
// missing, the open returns 0 or out of memory.
Stream* StreamOpenWith(const StreamFunctions* functions, const char* name);
void StreamClose(Stream* stream);
int32_t StreamRead(void* destination, int32_t count, Stream* stream);
void StreamSeek(Stream* stream, int32_t offset, int32_t mode);
int32_t StreamTell(Stream* stream);

// A memory stream as a value: a block of bytes and a position in it.
struct MemoryStream {
    const uint8_t* base;
    int32_t size;
    int32_t position;  // always 0..size
};
// A Stream over size bytes at base, read through memory (the caller's record,
// which must outlive the Stream); null when out of memory.
Stream* MemoryStreamOpen(MemoryStream* memory, const uint8_t* base, int32_t size);

// The memory stream: one instance, every handle shares its position.
void MemoryAttach(const uint8_t* base, int32_t size);
int32_t MemoryOpen(const char* name);
void MemoryClose(int32_t handle);
int32_t MemoryRead(void* destination, int32_t count, int32_t handle);
void MemorySeek(int32_t handle, int32_t offset, int32_t mode);
int32_t MemoryTell(int32_t handle);
