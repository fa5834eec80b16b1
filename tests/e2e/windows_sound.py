"""Compares the sound captured from the Windows demo's wave-out device with a
reference rendering of the same tune (both signed 16-bit stereo at 22050 Hz;
the capture resampled back from the 44100 Hz of the sound server).

Wine's path to PulseAudio can drop out for a moment when the machine is busy:
the recording then holds a short silence and the music resumes where it
stopped. And at the start of the stream Wine plays the first 20 to 40 ms,
then skips forward by as long as its sound thread was held up getting going:
measured 0 to 0.8 s with two busy loops on the two cores, 1.1 s with four,
never silence in between; the demo itself is right (the Linux build's
capture equals the render byte for byte). So the capture is compared in
quarter-second pieces, each found in the reference near where the previous
one ended:
- the sound is the tune from its start: the capture's first 20 ms are the
  tune's first 20 ms, and the first matching piece lies in the first 2 s of
  the capture, at most 3 s of the tune ahead of it (the skip);
- at least a quarter of the pieces match the reference with a normalised
  correlation of 0.9 or more: after the resampling round trip a clean piece
  scores above 0.99 and sound that is not the tune (another rate, another
  format, noise) about 0.3; a piece that holds a dropout scores lower, and
  with six other builds running on the two cores up to 70 % of the pieces
  held one;
- the pieces follow the tune forward, never back (a ring buffer that is not
  refilled would replay sound from two seconds earlier), and cover at least
  half of the captured time;
- left is left and right is right, at the reference's level within 1.5 dB.

usage: windows_sound.py CAPTURE.wav REFERENCE(.wav|.raw)
"""
import sys
import wave

import numpy as np

RATE = 22050
PIECE = RATE // 4
START = RATE // 50  # the first 20 ms, which Wine plays before its start-up skip
SKIP = 3 * RATE  # the longest start-up skip accepted
LOUD = 100  # above the capture's noise floor (a few units) and below any music


def load(path):
    with open(path, "rb") as f:
        head = f.read(4)
    if head == b"RIFF":
        with wave.open(path) as w:
            if (w.getframerate(), w.getsampwidth(), w.getnchannels()) != (RATE, 2, 2):
                sys.exit("%s: not 16-bit stereo at %d Hz" % (path, RATE))
            data = w.readframes(w.getnframes())
    else:
        data = open(path, "rb").read()
    return np.frombuffer(data[: len(data) // 4 * 4], dtype="<i2").reshape(-1, 2).astype(float)


def best_match(piece, reference, low, high):
    """The offset in reference[low:high] where piece fits best, and the normalised correlation there."""
    low, high = max(low, 0), min(high, len(reference) - len(piece))
    if high <= low:
        return low, 0.0
    part = reference[low : high + len(piece)]
    size = 1 << int(np.ceil(np.log2(len(part) + len(piece))))
    products = np.fft.irfft(np.fft.rfft(part, size) * np.conj(np.fft.rfft(piece, size)), size)[: high - low + 1]
    sums = np.concatenate([[0.0], np.cumsum(part**2)])  # running sums: each window's energy in one subtraction
    energy = np.sqrt(np.maximum((sums[len(piece) :] - sums[: -len(piece)])[: high - low + 1], 1e-9))
    scores = products / (energy * max(np.sqrt((piece**2).sum()), 1e-9))
    k = int(np.argmax(scores))
    return low + k, float(scores[k])


def main():
    capture, reference = load(sys.argv[1]), load(sys.argv[2])
    loud = np.nonzero(np.abs(capture).max(axis=1) > LOUD)[0]
    if len(loud) == 0:
        sys.exit("FAIL the capture is silent")
    capture = capture[loud[0] : loud[-1] + 1]
    seconds = len(capture) / RATE
    failures = []

    def check(name, ok, detail):
        print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + detail))
        if not ok:
            failures.append(name)

    check("at least 5 s of sound captured", seconds >= 5, "%.1f s" % seconds)
    mono_capture, mono_reference = capture.mean(axis=1), reference.mean(axis=1)
    # The tune's first frame is a silent volume ramp start and the capture was
    # cut at its first loud sample: its start lies a few ms into the tune.
    start_at, start_score = best_match(mono_capture[:START], mono_reference, 0, START)
    check("the sound starts with the tune's first 20 ms", start_score >= 0.9,
          "the capture's first 20 ms fit the tune's start with %.3f at best (%.3f s)" % (start_score, start_at / RATE))
    matches = []  # (capture offset, reference offset, score)
    expected = 0
    for start in range(0, len(capture) - PIECE + 1, PIECE):
        piece = mono_capture[start : start + PIECE]
        if np.abs(piece).max() <= LOUD:
            continue  # a dropout's silence
        # Two and a half seconds back (a replayed ring) up to one ahead, or
        # up to the start-up skip ahead until a piece has matched.
        ahead = RATE if any(m[2] >= 0.9 for m in matches) else SKIP
        at, score = best_match(piece, mono_reference, expected - 5 * RATE // 2, expected + ahead)
        matches.append((start, at, score))
        expected = at + PIECE if score >= 0.9 else expected + PIECE
    good = [m for m in matches if m[2] >= 0.9]
    print("     %d pieces of 0.25 s, %d match; scores: median %.4f, lowest %.4f" %
          (len(matches), len(good), np.median([m[2] for m in matches]), min(m[2] for m in matches)))
    first = good[0] if good else (0, -RATE, 0)
    check("the tune goes on from there", bool(good) and first[0] < 2 * RATE and 0 <= first[1] - first[0] <= SKIP,
          "the first matching piece, at %.2f s of the capture, is %.2f s of the tune" % (first[0] / RATE, first[1] / RATE))
    check("a quarter of the pieces match the reference", len(good) >= 0.25 * len(matches),
          "%d of %d" % (len(good), len(matches)))
    backward = [(a, b) for a, b in zip(good, good[1:]) if b[1] <= a[1]]
    check("the tune plays forward, never replayed", not backward,
          "capture %.2f s goes back to %.2f s of the tune" % ((backward[0][1][0] / RATE, backward[0][1][1] / RATE)
                                                               if backward else (0, 0)))
    covered = (good[-1][1] - good[0][1] + PIECE) / RATE if good else 0
    check("the pieces cover half of the captured time", covered >= 0.5 * seconds,
          "%.1f s of the tune in %.1f s captured" % (covered, seconds))

    # Stereo and level over the matching pieces.
    if not good:
        sys.exit(1)
    c = np.concatenate([capture[s : s + PIECE] for s, _, _ in good])
    r = np.concatenate([reference[a : a + PIECE] for _, a, _ in good])
    same = [np.corrcoef(c[:, k], r[:, k])[0, 1] for k in (0, 1)]
    check("each channel matches its reference channel", min(same) >= 0.9, "left %.3f, right %.3f" % tuple(same))
    # The difference of the channels tells left from right (it flips its sign
    # when they are swapped), wherever the tune pans its instruments.
    side_capture, side_reference = c[:, 0] - c[:, 1], r[:, 0] - r[:, 1]
    if np.sqrt((side_reference**2).mean()) > 0.05 * np.sqrt((r**2).mean()):
        side = np.corrcoef(side_capture, side_reference)[0, 1]
        check("left is left and right is right", side >= 0.8, "left minus right correlates %.3f" % side)
    else:
        print("note: the reference is almost mono; left and right cannot be told apart")
    gain = 20 * np.log10(np.sqrt((c**2).sum() / max((r**2).sum(), 1e-9)))
    check("the level of the reference within 1.5 dB", abs(gain) <= 1.5, "%.2f dB" % gain)
    if "-v" in sys.argv:
        for s, a, score in matches:
            print("     capture %6.2f s  tune %6.2f s  %.4f" % (s / RATE, a / RATE, score))
    sys.exit(1 if failures else 0)


main()
