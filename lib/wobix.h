/* wobix.h: the wobix XM module player as a small C library.

   What it is for
   --------------
   Playing an XM tracker module inside another program: load the module from
   memory, then pull its sound as 16-bit or float stereo frames, as many at a
   time as the caller likes. The frames are exactly those of the wobix-xm
   tool and of the wobix demo: wobix_render_s16 at a rate R gives the bytes of
   `wobix-xm render --rate R` (after the WAV header), whatever the sizes of
   the calls. Any number of players may be open at once.

   Call order
   ----------
       char error[256];
       wobix_player* player = wobix_open(bytes, size, 44100, error, sizeof error);
       if (!player) { report(error); return; }
       // optional, best before the first render: wobix_set_repeat,
       // wobix_set_mute, wobix_set_gain, wobix_set_stereo, wobix_seek
       int16_t frames[2 * 4096];
       size_t got;
       while ((got = wobix_render_s16(player, frames, 4096)) > 0) play(frames, got);
       wobix_close(player);

   Glossary
   --------
   frame   one stereo pair: a left and a right value, interleaved (left first).
           `count` arguments and results count frames, never values: a buffer
           for `count` frames holds 2 x count values.
   rate    frames a second, given to wobix_open (345 to 384000).
   end     the song's natural end: where it would start over (the order list
           wrapping to its restart position, or a jump back to a row already
           played; pattern loops do not count), or one hour when no end comes.
   channel a pattern channel of the module, numbered from 0 in masks (bit 0 is
           the tool's channel 1).

   Threads
   -------
   Every function may be called from any thread, one thread at a time per
   player: the caller serialises calls on one player. Different players share
   nothing mutable and may be used on different threads at the same time.
   wobix_version may be called from any thread at any time.

   Errors
   ------
   wobix_open returns null and writes one sentence into the caller's buffer
   (the reason wobix-xm gives, such as "not an XM module" or "the module
   header is cut short"); it never writes more than error_size bytes and
   always ends the text with a zero byte when error_size is at least 1.
   Functions returning int give 0 on success and non-zero on refusal, with the
   player unchanged. There is no global error state. Every function accepts a
   null player and then does nothing (returning 0, -1 or "" as it says).

   What it does not do
   -------------------
   No audio device, no files, no threads of its own, no resampling after the
   mix (the rate is fixed at wobix_open), no other module formats. It
   allocates at wobix_open, wobix_seek and wobix_set_repeat; rendering
   allocates nothing.
*/
#ifndef WOBIX_WOBIX_H
#define WOBIX_WOBIX_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The version number, as `wobix-xm --version` shows it ("1.2.0"). */
const char* wobix_version(void);

/* One module loaded to play at one rate. Opaque. */
typedef struct wobix_player wobix_player;

/* Loads an XM module from size bytes at data, to play at rate frames a
   second (345 to 384000). The bytes may be freed after the call: the player
   keeps what it needs. Null on failure, with the one-line reason in error
   (when error is not null and error_size at least 1). A module cut short
   after its header loads and plays as far as it goes (wobix_warning says
   where it ends). */
wobix_player* wobix_open(const void* data, size_t size, int32_t rate, char* error, size_t error_size);

/* Releases the player and everything it holds. Null is fine. */
void wobix_close(wobix_player* player);

/* The next count frames into frames (2 x count int16_t values, left and
   right interleaved). Returns the frames written: count, or fewer only at
   the end (then 0 from every later call). */
size_t wobix_render_s16(wobix_player* player, int16_t* frames, size_t count);

/* As wobix_render_s16 with floats: the same mix before its conversion to 16
   bits, divided by 32768 (so 1.0 is the 16-bit full scale; values beyond
   -1..1 are kept, not clipped). The two may be mixed on one player: each call
   continues where the last one ended. */
size_t wobix_render_f32(wobix_player* player, float* frames, size_t count);

/* The natural end in seconds at the player's rate (one pass, repeats not
   counted): the end frame divided by the rate, so wobix_duration x rate
   frames is what a render with repeat 0 gives. `wobix-xm info` shows it at
   44100 Hz, rounded to the millisecond, as durationSeconds. -1 for a null
   player. */
double wobix_duration(const wobix_player* player);

/* How many more times the song plays on through its end: 0 (the default)
   stops at the natural end, N plays N more passes, -1 forever. Values below
   -1 are refused (non-zero). The player keeps its position: the frames that
   follow are those a player opened with this setting would give there. */
int wobix_set_repeat(wobix_player* player, int32_t repeats);

/* Moves to seconds from the song's start (0 or more): the frames that follow
   are those of `wobix-xm render --seek SECONDS` (the song is played from its
   start unheard up to llround(seconds x rate) frames, so a seek costs the
   time of rendering up to there). Non-zero, the player unchanged, for a
   negative or non-finite time, and for one beyond an hour (3600 s) while the
   player repeats forever; a time at or past the end leaves the player at the
   end (rendering then gives 0 frames). */
int wobix_seek(wobix_player* player, double seconds);

/* The frames handed out so far (seeks included), in seconds. -1 for null. */
double wobix_position(const wobix_player* player);

/* The order position (from 0) and row (from 0) that sound at the position,
   as `wobix-xm play` shows them; -1 before the first row and for null. */
int32_t wobix_order(const wobix_player* player);
int32_t wobix_row(const wobix_player* player);

/* The rate given to wobix_open; 0 for null. */
int32_t wobix_rate(const wobix_player* player);

/* The module's name as its file holds it (up to 20 bytes; "" for null). */
const char* wobix_title(const wobix_player* player);

/* Where the module was found cut short ("pattern 5", "instrument 3 sample 2"),
   "" when it was whole or for null. */
const char* wobix_warning(const wobix_player* player);

/* The pattern channels that play (0 to 32); 0 for null. */
int32_t wobix_channels(const wobix_player* player);

/* Silences channels (bit i: channel i, so bit 0 is wobix-xm's --mute 1)
   while their effects (speed, tempo, jumps, global volume) run on. */
void wobix_set_mute(wobix_player* player, uint32_t mask);

/* The gain in decibels on the mix before it becomes 16 bits, as wobix-xm's
   --gain (0 the default, -60 to 40; values outside are taken as the nearest
   end, a non-finite value changes nothing). */
void wobix_set_gain(wobix_player* player, double decibels);

/* The stereo width in percent, as wobix-xm's --stereo: 0 mono, 100 (the
   default) as mixed, 200 twice as wide (values outside 0..200 are taken as
   the nearest end, a non-finite value changes nothing). */
void wobix_set_stereo(wobix_player* player, double percent);

/* Mute, gain and stereo act on frames not yet mixed: the player mixes one
   block (rate / 50 frames, rounded up to a multiple of 4) at a time, as it
   hands them out, so a change is heard within that block. Set them before
   the first render (or call wobix_seek after them) for exactly the tool's
   frames. */

#ifdef __cplusplus
}
#endif

#endif /* WOBIX_WOBIX_H */
