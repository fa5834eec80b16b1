// module: the in-memory model of one XM module (Song) and the XM reader.
//
// A Song owns everything read from the file (order table, patterns with their
// unpacked cells, instruments and their samples as signed 16-bit PCM with a
// guard point) and also carries the playback position and tempo state that the
// engine and the mixer advance while it plays.
//
// Call order: LoadXm(zero-filled Song, open Stream) or LoadXmFromMemory ->
// (play it) -> ReleaseSong. The loaders above wrap these (music/ for the
// demo's tune, songrender/'s LoadSongFromMemory for a player): they store the
// engine's hooks, and stop playback before releasing.
// Threads: LoadXm with a LoadReport and ReleaseSong run on the caller's thread
// and touch no shared state (LoadXm without one writes the lines
// LoadXmFailure and LoadXmWarning read: one such load at a time); so may
// LoadXmFromMemory, which keeps its lines in the caller's LoadReport, on
// several threads at once, one Song each. Once playing, only the thread that
// mixes it touches a Song's playback fields. Not done here: playback
// (engine/), mixing (mixer/), files (stream/).
// Above module/: LoadXmFromMemory with a LoadReport (songrender/'s
// LoadSongFromMemory wraps it for a player), LoadXm from an open Stream
// (music/, and the tools with a LoadReport), ReleaseSong, the records and
// their limits. What only module/'s own files and its tests use is in
// module/song_internal.h (the last load's lines, LoadXmFailure and
// LoadXmWarning) and module/point_memory.h.
//
// What LoadXm guarantees for every Song it accepts (the engine and the mixer
// rely on these and need no checks of their own):
// - 1 <= songLength <= 256 (a file value above 256 is cut to 256, one below 1
//   becomes 1); 0 <= restartPosition < songLength (anything else becomes 0).
// - Every orderTable entry among the first songLength names an existing
//   pattern: orderTable[k] < patternCount for k < songLength. patternCount is
//   at most 256 (file patterns from number 256 on can never be played: they are
//   decoded and dropped).
// - 0 <= channelCount <= 32. A file with more channels keeps the first 32 of
//   every row (the rest are decoded and dropped); fileChannelCount keeps the
//   file's own count for tools.
// - Every pattern has 1 <= rowCount <= 256 and non-null cells holding
//   rowCount x channelCount NoteCells (at least one cell). A file pattern with
//   0 rows becomes one empty row; one with more than 256 keeps its first 256
//   (the rest are decoded and dropped). Any row index r with 0 <= r < rowCount
//   is safe; rows at or beyond rowCount are the engine's to avoid.
// - 0 <= instrumentCount (a negative file count becomes 0); instruments holds
//   that many entries. Every slot of every Instrument is non-null: slots
//   0..sampleCount-1 hold its own Samples, the others the empty Sample.
// - Envelopes: point counts are at most 12; a sustain point at or beyond the
//   count turns the sustain flag off, a loop start or end at or beyond it turns
//   the loop flag off, and such an index is set to 0. So every index is below
//   the count whenever the count is at least 1. An engine that reads P[i + 1]
//   for i < count, or P[loop start], stays within points 0..12, well inside the
//   20 points of room (points 12..19 are zero).
// - Samples: data is null exactly when length is 0, and otherwise holds
//   length + 8 points. loopType is 1, 2 or 4; loopStart + loopLength <= length;
//   loopLength is 0 only when length is 0. A loop that starts at or beyond the
//   end becomes no loop; one that runs past the end is cut at the end. The
//   guard point at loopStart + loopLength is within the data.
// - initialGlobalVolume is 64. tickCallback and resetCallback are left null:
//   the loaders above (music/, songrender/'s LoadSongFromMemory) store the
//   engine's routines.
// defaultSpeed, defaultBpm and flags are stored as read.
#pragma once

#include <cstdint>

#include "stream/stream.h"

// The XM signature: the first 17 bytes of every module, with the trailing blank.
inline constexpr char kXmSignature[] = "Extended Module: ";

enum : int32_t {
    kXmSignatureBytes = 17,
    kMaxChannels = 32,
    kMaxOrders = 256,
    kMaxSamplesPerInstrument = 16,
    kEnvelopePointsInFile = 12,
    kEnvelopePointRoom = 20,
    kNoteCount = 96,
    kKeyOffNote = 255,
};

// Sample loop kinds; 0 only in the shared empty Sample.
enum : uint8_t { kLoopNone = 1, kLoopForward = 2, kLoopPingPong = 4 };

// Envelope flag bits.
enum : uint8_t { kEnvelopeOn = 1, kEnvelopeSustain = 2, kEnvelopeLoop = 4 };

struct NoteCell {
    uint8_t note;        // 0 none, 1..96 a note, 255 key-off (file value 97), other values as read
    uint8_t instrument;  // 0 none, 1..128; file values above 128 stored as 0
    uint8_t volumeColumn;
    uint8_t effect;
    uint8_t effectParam;
};

struct Pattern {
    int32_t rowCount;
    NoteCell* cells;  // rowCount x channelCount, row by row; owned
};

struct EnvelopePoint {
    uint16_t position;  // ticks from the start of the envelope
    uint16_t value;     // 0..64 (panning: 32 is the centre)
};

struct Sample {
    int16_t* data;        // length + 8 points; null when length is 0; owned
    uint32_t length;      // points
    uint32_t loopStart;   // first point of the loop
    uint32_t loopLength;  // points in the loop; loopStart + loopLength is the played end
    uint8_t volume;
    int8_t finetune;
    int32_t panning;       // 0..255
    uint8_t bitsPerPoint;  // 8 or 16 while loading; 16 once data holds the PCM
    uint8_t loopType;      // kLoopNone, kLoopForward, kLoopPingPong; 0 in the empty Sample
    int8_t relativeNote;
    char name[23];  // the file's 22 name bytes and a terminating zero (for tools)
};

struct Instrument {
    int32_t sampleCount;                        // 0..16 owned Samples
    Sample* samples[kMaxSamplesPerInstrument];  // slots past sampleCount hold the empty Sample
    uint8_t noteSampleMap[kNoteCount];
    EnvelopePoint volumeEnvelope[kEnvelopePointRoom];
    EnvelopePoint panningEnvelope[kEnvelopePointRoom];
    uint8_t volumePointCount;
    uint8_t panningPointCount;
    uint8_t volumeSustainPoint;
    uint8_t volumeLoopStart;
    uint8_t volumeLoopEnd;
    uint8_t panningSustainPoint;
    uint8_t panningLoopStart;
    uint8_t panningLoopEnd;
    uint8_t volumeEnvelopeFlags;
    uint8_t panningEnvelopeFlags;
    uint8_t vibratoType;
    uint8_t vibratoSweep;
    uint8_t vibratoDepth;
    uint8_t vibratoRate;
    uint16_t fadeout;  // twice the file's value, in 16 bits
    char name[23];     // the file's 22 name bytes and a terminating zero (for tools)
};

struct Song;
struct PointBlock;
// A hook of the Song: user is the Song's tickUser or resetUser (the engine that plays it).
typedef void (*SongCallback)(Song* song, void* user);

struct Song {
    Pattern* patterns;        // patternCount entries; owned
    Instrument* instruments;  // instrumentCount entries; owned
    PointBlock* pointBlocks;  // the memory of every Sample's points (see point_memory.h); owned
    int32_t samplesLeftInTick;
    int32_t samplesPerTick;
    int16_t songLength;
    int16_t restartPosition;
    int16_t channelCount;
    int32_t usedPatternCount;
    int32_t patternCount;
    int16_t instrumentCount;
    uint16_t flags;  // bit 0: linear frequency table
    int16_t defaultSpeed;
    int16_t defaultBpm;
    uint8_t orderTable[kMaxOrders];
    uint8_t initialGlobalVolume;
    int32_t globalVolume;
    uint8_t globalVolumeSlideMemory;
    int32_t tick;
    int32_t speed;
    int32_t bpm;
    int32_t row;
    int32_t orderPosition;
    int32_t patternDelayTicks;
    int32_t nextRow;             // -1: none
    int32_t nextOrder;           // -1: none
    SongCallback tickCallback;   // the engine's tick routine, called once per tick by the mixer
    SongCallback resetCallback;  // the engine's channel reset, called by StartPlayback before the first tick
    void* tickUser;              // handed to tickCallback: the engine (or the song-end watcher around it)
    void* resetUser;             // handed to resetCallback: the engine (null: the default one)
    int32_t fileChannelCount;    // the file's channel count, before the cut to 32 (for tools)
    char name[21];               // the file's 20 module name bytes and a terminating zero (for tools)
    char trackerName[21];        // the file's 20 tracker name bytes and a terminating zero (for tools)
};

// The shared empty records: never released, never owned by a Song.
Sample* EmptySample();
Instrument* EmptyInstrument();

// Reads an XM module from the stream into a zero-filled Song. False when the
// file is refused; the Song may then hold partial data for ReleaseSong.
// Refused: a wrong signature, a cut-short module header, a header size that
// puts the patterns outside the file, an instrument with more than 16
// samples, and a failed allocation. The reader decides from the first 17
// bytes whether the stream is a module at all and reads no more than the
// headers declare.
// A file cut short anywhere after the module header loads (the warning says
// where it ends): the pattern it ends in keeps the cells it holds (the rest
// of its rows are empty), a sample keeps the points the file holds (its
// length and loop end there), an instrument whose header is cut short has no
// samples, and every pattern and instrument after the cut is empty (a pattern
// of 64 rows; at most 128 instruments or as many as the rest of the file could
// begin). The guarantees above hold for these Songs too.
bool LoadXm(Song* song, Stream* stream);
// What a load says about its file, in a record the caller owns. Patterns
// are numbered from 0, instruments and their samples from 1.
// failure, one line saying why the file was refused ("" after a success):
//   "not an XM module"
//   "the module header is cut short"
//   "the header size 4000000000 puts the patterns outside the file"
//   "instrument 3 declares 17 samples; at most 16"
//   "out of memory"
//   "nothing to read" (LoadXm given no Song or no Stream)
// warning, where the file was found cut short ("" when it was whole):
//   "pattern 5", "instrument 3", "instrument 3 sample 2"
struct LoadReport {
    char failure[160];  // why the file was refused; "" after a success
    char warning[160];  // where the file was found cut short; "" when whole
};
// LoadXm writing its failure and warning into report (may be null) instead
// of the lines LoadXmFailure and LoadXmWarning read (module/song_internal.h),
// so loads on different threads at once keep their own.
bool LoadXm(Song* song, Stream* stream, LoadReport* report);
// Reads an XM module from size bytes at bytes (which may be freed after the
// call) into a new Song through a memory stream of its own: the one way to
// load from memory. Null when refused, with the reason in report->failure
// (report may be null): LoadXm's reasons, "nothing to read" for no bytes and
// "larger than 2 GiB". The hooks are left null: LoadSongFromMemory
// (songrender/) stores a player's engine. Release with ReleaseSong.
Song* LoadXmFromMemory(const uint8_t* bytes, int64_t size, LoadReport* report);
// Reads an XM module through an open stream (null: "out of memory", as
// StreamOpen returns when it cannot make one) into a new Song, and closes the
// stream: LoadXmFromMemory's reader, and the tools' over their own streams.
// Null when refused, with the reason in report->failure (report may be null);
// the hooks are left null. Release with ReleaseSong.
Song* LoadXmFromStream(Stream* stream, LoadReport* report);
// Releases everything the Song owns and the Song itself (allocated with new Song{}).
void ReleaseSong(Song* song);
