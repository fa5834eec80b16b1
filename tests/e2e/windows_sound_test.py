"""Checks windows_sound.py, the comparison of the Windows demo's captured
sound with the tune, on captures made from the reference itself: what Wine
does to a right stream (the start-up skip, dropouts, resampling noise) must
pass, and each fault the comparison is there to find must fail with its own
check named.

usage: windows_sound_test.py WOBIX_XM SOURCE_DIR
"""
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

RATE = 22050
HERE = os.path.dirname(os.path.abspath(__file__))


def seconds(s):
    return int(round(s * RATE))


def write(path, frames):
    frames = np.clip(np.round(frames), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames.tobytes())


def main():
    with tempfile.TemporaryDirectory(prefix="wobix-sound-check.") as folder:
        return check_all(sys.argv[1], sys.argv[2], folder)


def check_all(xm, source, folder):
    reference_path = os.path.join(folder, "reference.wav")
    subprocess.run([xm, "render", os.path.join(source, "data", "102.xm"), "--rate", str(RATE), "--seconds", "20",
                    "-o", reference_path], check=True, stdout=subprocess.DEVNULL)
    with wave.open(reference_path) as w:
        tune = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, 2).astype(float)
    noise = np.random.default_rng(1).integers(-3, 4, size=(seconds(20), 2))
    lead = np.zeros((seconds(0.3), 2))  # the recorder runs before the demo plays

    def capture(*parts):
        body = np.concatenate(parts)
        return np.concatenate([lead, body + noise[: len(body)]])

    gap = np.zeros((seconds(0.1), 2))
    slower = np.stack([np.interp(np.arange(0, seconds(10)) * 0.9, np.arange(len(tune)), tune[:, k]) for k in (0, 1)], 1)
    cases = [  # name, capture, the failing check (None: passes)
        ("a clean stream", capture(tune[: seconds(10)]), None),
        ("Wine's start-up skip of 1.1 s after 20 ms", capture(tune[: seconds(0.02)], tune[seconds(1.1) : seconds(11)]), None),
        ("dropouts of 0.1 s", capture(tune[: seconds(3)], gap, tune[seconds(3) : seconds(6)], gap, tune[seconds(6) : seconds(10)]),
         None),
        ("a start in the middle of the tune", capture(tune[seconds(2) : seconds(12)]), "the sound starts with the tune's first 20 ms"),
        ("a skip of 4 s after the start", capture(tune[: seconds(0.02)], tune[seconds(4) : seconds(14)]), "the tune goes on from there"),
        ("a ring played again", capture(tune[: seconds(5)], tune[seconds(3) : seconds(8)]), "the tune plays forward, never replayed"),
        ("left and right swapped", capture(tune[: seconds(10), ::-1]), "left is left and right is right"),
        ("the tune 10 % slow", capture(slower), "a quarter of the pieces match the reference"),
        ("half the level", capture(tune[: seconds(10)] / 2), "the level of the reference within 1.5 dB"),
    ]
    failures = 0
    for name, frames, failing in cases:
        path = os.path.join(folder, "capture.wav")
        write(path, frames)
        run = subprocess.run([sys.executable, os.path.join(HERE, "windows_sound.py"), path, reference_path],
                             capture_output=True, text=True)
        failed = [line[5:].split(":")[0] for line in run.stdout.splitlines() if line.startswith("FAIL ")]
        if failing is None:
            ok = run.returncode == 0 and not failed
        else:
            ok = run.returncode != 0 and failing in failed
        print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": expected %s, got exit %d and %s" %
                                                    (failing or "a pass", run.returncode, failed or "no failed check")))
        if not ok:
            failures += 1
            print(run.stdout + run.stderr)
    return 1 if failures else 0


sys.exit(main())
