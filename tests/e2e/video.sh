#!/usr/bin/env bash
# The greeting video end to end: short videos are made, then decoded again
# with ffprobe and ffmpeg and checked: the streams and the MP4 index at the
# front; pictures at known moments against the frame renderer's frames for
# the same scene times; the sound against `wobix-xm render` of the tune at
# 48000 Hz, aligned from the first picture; the fade at the end; the default
# length (the tune once through and every line shown, at 1 fps to stay
# cheap); make-greeting's
# --video from a user's photo; and the bad input that must leave nothing.
#   video.sh GREETING_VIDEO FRAME_RENDERER WOBIX_XM MAKE_GREETING SOURCE_DIR
set -euo pipefail
video=$1
renderer=$2
player=$3
maker=$4
source_dir=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Debian's python3-numpy belongs to the system interpreter.
/usr/bin/python3 - "$video" "$renderer" "$player" "$maker" "$source_dir" "$work" <<'PYTHON'
import json, os, shlex, shutil, signal, subprocess, sys, time
import numpy as np

video, renderer, player, maker, source, work = sys.argv[1:7]
data = os.path.join(source, "data")
failures = []

def check(name, ok, detail=""):
    shown = detail and (not ok or len(str(detail)) < 60)
    print(("ok   " if ok else "FAIL ") + name + (": " + str(detail) if shown else ""))
    if not ok:
        failures.append(name)

def run(command):
    return subprocess.run(command, capture_output=True, text=True)

def make(out, *options, data_folder=data):
    result = run([video, "--data", data_folder, *options, out])
    if result.returncode != 0:
        raise SystemExit("greeting-video failed: " + result.stderr)
    return result

def probe(path):
    result = run(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", path])
    return json.loads(result.stdout)

def decoded_frame(path, n):
    """Picture n of the video as an RGB array (rows top first)."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf", "select=eq(n\\,%d)" % n, "-vsync", "0",
                          "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         capture_output=True, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(600, 800, 3).astype(np.float64)

def rendered_frame(ms, data_folder=None):
    """The frame renderer's frame with all three scene clocks started ms ago."""
    out = os.path.join(work, "ref-%d.ppm" % ms)
    command = [renderer, "--particle", str(ms), "--photo", str(ms), "--strip", str(ms - 3000), out]
    if data_folder:
        command[1:1] = ["--data", data_folder]
    subprocess.run(command, check=True)
    raw = open(out, "rb").read().split(b"\n", 3)[3]
    return np.frombuffer(raw, np.uint8).reshape(600, 800, 3).astype(np.float64)

def decoded_sound(path):
    """The sound as float stereo at 48000 Hz, from the first picture's moment."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-af", "aresample=async=1:first_pts=0", "-f", "s16le",
                          "-ac", "2", "-ar", "48000", "-"], capture_output=True, check=True).stdout
    return np.frombuffer(raw, "<i2").reshape(-1, 2).astype(np.float64)

def wav_sound(path):
    raw = open(path, "rb").read()[44:]
    return np.frombuffer(raw, "<i2").reshape(-1, 2).astype(np.float64)

def top_level_boxes(path):
    boxes, blob, at = [], open(path, "rb").read(), 0
    while at + 8 <= len(blob):
        size = int.from_bytes(blob[at:at + 4], "big")
        boxes.append(blob[at + 4:at + 8].decode("latin-1"))
        if size == 1:
            size = int.from_bytes(blob[at + 8:at + 16], "big")
        if size < 8:
            break
        at += size
    return boxes

# ---- a 4-second video of the built-in greeting at 30 fps -------------------------
four = os.path.join(work, "four.mp4")
result = make(four, "--seconds", "4")
check("summary line names the file, length and size",
      result.stdout.startswith("greeting-video: wrote " + four + ": 4.0 s, 120 frames at 30 fps") and
      result.stdout.rstrip().endswith("MB") and result.stdout.count("\n") == 1, result.stdout)
check("no progress bar when stderr is not a terminal", result.stderr == "", result.stderr)
info = probe(four)
streams = {s["codec_type"]: s for s in info["streams"]}
v, a = streams.get("video", {}), streams.get("audio", {})
check("video: H.264 yuv420p 800 x 600 at 30 fps",
      (v.get("codec_name"), v.get("pix_fmt"), v.get("width"), v.get("height"), v.get("r_frame_rate")) ==
      ("h264", "yuv420p", 800, 600, "30/1"), v)
check("video: 120 pictures", v.get("nb_frames") == "120", v.get("nb_frames"))
# Older phones refuse High: Main (B-frames allowed) or Constrained Baseline.
check("video: H.264 Main profile", v.get("profile") in ("Main", "Constrained Baseline"), v.get("profile"))
check("sound: AAC-LC stereo at 48000 Hz", (a.get("codec_name"), a.get("profile"), a.get("sample_rate"),
                                           a.get("channels")) == ("aac", "LC", "48000", 2), a)
check("both streams start at 0", float(v.get("start_time", -1)) == 0 and float(a.get("start_time", -1)) == 0,
      (v.get("start_time"), a.get("start_time")))
check("length 4 s", abs(float(info["format"]["duration"]) - 4.0) < 0.03, info["format"]["duration"])
boxes = top_level_boxes(four)
check("index at the front (moov before mdat)", "moov" in boxes and "mdat" in boxes and
      boxes.index("moov") < boxes.index("mdat"), boxes)

version = open(os.path.join(source, "VERSION"), encoding="utf-8").readline().strip()
comment = info["format"].get("tags", {}).get("comment")
check("the version that made it in the metadata", comment == "wobix " + version, comment)

title_file = os.path.join(data, "140.txt")
expected_title = open(title_file, encoding="utf-8").read() if os.path.exists(title_file) else ""
expected_title = expected_title or "Happy Birthday 2 Zelmor and Gulve!"
title = info["format"].get("tags", {}).get("title")
check("the greeting's title in the metadata", title == expected_title, title)
titled = os.path.join(work, "titled")
os.makedirs(titled)
for name in os.listdir(data):
    if name[0].isdigit() and not name.startswith("140."):
        open(os.path.join(titled, name), "wb").write(open(os.path.join(data, name), "rb").read())
open(os.path.join(titled, "140.txt"), "w", encoding="utf-8").write("Alles Gute, Zoë!")
make(os.path.join(work, "titled.mp4"), "--seconds", "1", "--fps", "1", data_folder=titled)
title = probe(os.path.join(work, "titled.mp4"))["format"].get("tags", {}).get("title")
check("a data folder's own title in the metadata", title == "Alles Gute, Zoë!", title)

# ---- installed: the built-in greeting from <prefix>/share/wobix/data ------------------
# A copy of the program in a prefix whose data has its own title: without
# --data the video is that greeting, not the source tree's.
prefix = os.path.join(work, "prefix")
os.makedirs(os.path.join(prefix, "bin"))
shutil.copytree(titled, os.path.join(prefix, "share", "wobix", "data"))
open(os.path.join(prefix, "share", "wobix", "data", "140.txt"), "w", encoding="utf-8").write("Installed greeting")
installed_video = os.path.join(prefix, "bin", "greeting-video")
shutil.copy2(video, installed_video)
installed_mp4 = os.path.join(work, "installed.mp4")
result = run([installed_video, "--seconds", "1", "--fps", "1", installed_mp4])
title = probe(installed_mp4)["format"].get("tags", {}).get("title") if result.returncode == 0 else result.stderr
check("installed: the default data is <prefix>/share/wobix/data", title == "Installed greeting", title)

# ---- pictures against the frame renderer's frames --------------------------------
# Picture n is scene time n * 1000 / 30 ms; the fade starts at 2 s.
for n, ms in ((0, 0), (15, 500), (45, 1500)):
    picture = decoded_frame(four, n)
    same = np.abs(picture - rendered_frame(ms)).mean()
    later = np.abs(picture - rendered_frame(ms + 300)).mean()
    check("picture %d equals the scene at %d ms within the encoder's loss" % (n, ms), same < 3.0, "%.2f" % same)
    check("picture %d is closer to %d ms than to %d ms" % (n, ms, ms + 300), same * 2 < later,
          "%.2f vs %.2f" % (same, later))

# ---- the fade --------------------------------------------------------------------
unfaded = decoded_frame(four, 45).mean()
half = decoded_frame(four, 90).mean()  # 3 s: gain 0.5
last = decoded_frame(four, 119).mean()
check("picture at 3 s at half brightness", abs(half / rendered_frame(3000).mean() - 0.5) < 0.05,
      "%.3f" % (half / rendered_frame(3000).mean()))
check("last picture nearly black", last < 0.05 * unfaded, "%.2f vs %.2f" % (last, unfaded))

# ---- the sound against the player's own render -------------------------------------
reference_wav = os.path.join(work, "ref.wav")
subprocess.run([player, "render", os.path.join(data, "102.xm"), "--rate", "48000", "--seconds", "4",
                "-o", reference_wav], check=True, capture_output=True)
reference = wav_sound(reference_wav)
sound = decoded_sound(four)
check("sound length 4 s", abs(len(sound) - 4 * 48000) <= 1024, len(sound))
window = slice(4800, 96000)  # 0.1 .. 2 s: before the fade
ref_mono, got_mono = reference[:, 0] + reference[:, 1], sound[:, 0] + sound[:, 1]
lags = range(-1600, 1601)  # one picture either way
segment = ref_mono[window]
scores = [np.dot(segment, got_mono[window.start + lag:window.stop + lag]) for lag in lags]
best = lags[int(np.argmax(scores))]
check("sound starts with the first picture (best alignment within 1 ms)", abs(best) <= 48, "lag %d samples" % best)
aligned = got_mono[window.start + best:window.stop + best]
correlation = np.corrcoef(segment, aligned)[0, 1]
check("sound is our player's tune (correlation > 0.95)", correlation > 0.95, "%.4f" % correlation)
loud = np.sqrt((sound[48000:96000] ** 2).mean())
tail = np.sqrt((sound[-2400:] ** 2).mean())
check("sound fades out: the last 50 ms far below the middle", tail < 0.05 * loud, "%.1f vs %.1f" % (tail, loud))
middle = np.sqrt((sound[int(2.9 * 48000):int(3.1 * 48000)] ** 2).mean())
ref_middle = np.sqrt((reference[int(2.9 * 48000):int(3.1 * 48000)] ** 2).mean())
check("sound at 3 s at about half level", abs(middle / ref_middle - 0.5) < 0.1, "%.3f" % (middle / ref_middle))

# ---- on a terminal: a progress bar with the time left --------------------------------
barred = os.path.join(work, "bar.mp4")
result = run(["script", "-qec", " ".join(shlex.quote(a) for a in [video, "--data", data, "--seconds", "1", "--fps", "5", barred]),
              "/dev/null"])
check("on a terminal: a progress bar with the time left, then the summary",
      result.returncode == 0 and "] 100%  1.0 of 1.0 s  0:00 left" in result.stdout and
      "wrote " + barred in result.stdout, result.stdout[-200:])

# ---- 60 fps -------------------------------------------------------------------------
smooth = os.path.join(work, "smooth.mp4")
make(smooth, "--seconds", "1", "--fps", "60")
v = [s for s in probe(smooth)["streams"] if s["codec_type"] == "video"][0]
check("--fps 60: 60 pictures at 60/1", (v["r_frame_rate"], v["nb_frames"]) == ("60/1", "60"), v)
picture = decoded_frame(smooth, 30)  # 500 ms, halfway through a one-second video's fade
difference = np.abs(picture - rendered_frame(500) * 0.5).mean()
check("--fps 60: picture 30 is the scene at 500 ms at half brightness", difference < 3.0, "%.2f" % difference)

# ---- the default length: the tune once through, every line shown, at 1 fps to stay cheap
natural_wav = os.path.join(work, "natural.wav")
subprocess.run([player, "render", os.path.join(data, "102.xm"), "--rate", "48000", "-o", natural_wav], check=True,
               capture_output=True)
natural = (os.path.getsize(natural_wav) - 44) / 4 / 48000
whole = os.path.join(work, "whole.mp4")
make(whole, "--fps", "1")
duration = float(probe(whole)["format"]["duration"])
# Every line shown once: each strip's lettering (its last column with
# coverage) scrolled to the middle of the screen, or the strips starting
# again (position 43650), then the 2-second fade; strip s starts 3 s in at
# its base offset and moves a pixel per 3 ms. The built-in lines all differ.
bases = [0, 4750, 8750, 13250, 17750, 21250, 24450, 29450, 34250, 39450]
lines = 0.0
for slot, strip in enumerate([135, 126, 127, 128, 129, 130, 131, 132, 133, 134]):
    with open(os.path.join(data, "%d.tga" % strip), "rb") as f:
        raw = f.read()
    payload = 18 + (768 if strip == 131 else 0)
    grey = np.frombuffer(raw[payload:payload + 5000 * 60], np.uint8).reshape(60, 5000)[:, :4999]
    last = int(np.nonzero(grey.max(axis=0))[0].max())
    lines = max(lines, 3 + min(bases[slot] + last - 400, 43650) * 3 / 1000 + 2)
expected = min(180.0, max(natural, 33.0, lines))
check("default length: the tune once through (%.2f s), every line shown (%.2f s), at most 3 minutes" % (natural, lines),
      abs(duration - expected) < 1.0, duration)

# ---- make-greeting --photo me.jpg --video hello.mp4 ------------------------------------
greeting = os.path.join(work, "greeting")
photo = os.path.join(work, "me.png")
subprocess.run(["convert", "-size", "320x240", "xc:#e03020", photo], check=True)
hello = os.path.join(work, "hello.mp4")
result = run([maker, "--out", greeting, "--photo", photo, "--video", hello, "--seconds", "4"])
check("make-greeting --video: exit 0 and a summary line", result.returncode == 0 and
      "wrote " + hello in result.stdout, result.stderr)
if result.returncode == 0:
    picture = decoded_frame(hello, 60)  # 2000 ms: the user's photo half faded in
    same = np.abs(picture - rendered_frame(2000, greeting)).mean()
    check("make-greeting --video equals the new greeting's scene", same < 3.0, "%.2f" % same)
    # Photo 1 (256 x 192) is centred at (600, 400) counted from the bottom: rows 104..296 from the top.
    area = (slice(120, 280), slice(490, 710))
    same = np.abs(picture[area] - rendered_frame(2000, greeting)[area]).mean()
    builtin = np.abs(picture[area] - rendered_frame(2000)[area]).mean()
    check("make-greeting --video shows the user's photo, not the built-in one", same * 4 < builtin,
          "%.2f vs the built-in %.2f" % (same, builtin))

# ---- bad input: one line, the right exit code, nothing left ------------------------------
bad = os.path.join(work, "bad")
os.makedirs(bad)
open(os.path.join(bad, "old.mp4"), "wb").write(b"old")
missing_photo = os.path.join(work, "missing-photo")
os.makedirs(missing_photo)
for name in os.listdir(data):
    if name[0].isdigit() and name != "123.tga":
        open(os.path.join(missing_photo, name), "wb").write(open(os.path.join(data, name), "rb").read())
cases = [  # name, arguments, exit code, words in the one line
    ("existing file without --force", [os.path.join(bad, "old.mp4")], 1, "exists; --force replaces it"),
    ("--seconds 0", ["--seconds", "0", os.path.join(bad, "a.mp4")], 2, "--seconds: needs"),
    ("--seconds negative", ["--seconds", "-5", os.path.join(bad, "a.mp4")], 2, "--seconds: needs"),
    ("--seconds NaN", ["--seconds", "nan", os.path.join(bad, "a.mp4")], 2, "--seconds: needs"),
    ("--seconds over an hour", ["--seconds", "3601", os.path.join(bad, "a.mp4")], 2, "--seconds: needs"),
    ("--fps 0", ["--fps", "0", os.path.join(bad, "a.mp4")], 2, "--fps: needs"),
    ("--fps 29.97", ["--fps", "29.97", os.path.join(bad, "a.mp4")], 2, "--fps: needs"),
    ("a folder that does not exist", [os.path.join(bad, "none", "a.mp4")], 1, "no folder"),
    ("a data folder missing a photo", ["--seconds", "1", "--data", missing_photo, os.path.join(bad, "a.mp4")], 1,
     "resource 123 (photo 4) is missing"),
]
for name, arguments, code, words in cases:
    result = run([video, *arguments])
    first = result.stderr.splitlines()[0] if result.stderr else ""
    check("bad input, %s: exit %d with one line" % (name, code),
          result.returncode == code and words in first and first.startswith("greeting-video: "),
          "exit %d: %s" % (result.returncode, result.stderr.strip()))
result = subprocess.run([video, "--data", data, "--seconds", "1", os.path.join(bad, "a.mp4")], capture_output=True,
                        text=True, env={"PATH": os.path.join(work, "no-programs-here")})
check("no ffmpeg on the PATH: exit 1 with one line naming it", result.returncode == 1 and
      result.stderr.startswith("greeting-video: cannot start ffmpeg") and result.stderr.count("\n") == 1,
      result.stderr.strip())
check("bad input leaves the folder as it was", sorted(os.listdir(bad)) == ["old.mp4"] and
      open(os.path.join(bad, "old.mp4"), "rb").read() == b"old", os.listdir(bad))
# Stopped while it works (Ctrl-C, a termination request or the terminal
# closed, as soon as its temporary file exists): no file under the name, no
# temporary file, exit 1.
for signal_name in ("SIGINT", "SIGTERM", "SIGHUP"):
    stopped = os.path.join(work, "stopped-" + signal_name)
    os.makedirs(stopped)
    process = subprocess.Popen([video, "--seconds", "30", os.path.join(stopped, "s.mp4")], stderr=subprocess.PIPE,
                               text=True)
    while process.poll() is None and not os.listdir(stopped):
        time.sleep(0.01)
    process.send_signal(getattr(signal, signal_name))  # our own child, by its id
    _, stopped_error = process.communicate()
    check("stopped by %s while working: exit 1 saying so, nothing left" % signal_name, process.returncode == 1 and
          "interrupted" in stopped_error and os.listdir(stopped) == [],
          "exit %d, %s, left %s" % (process.returncode, stopped_error.strip(), os.listdir(stopped)))
# A link planted at the temporary names the tool once used is never followed.
planted = os.path.join(work, "planted")
os.makedirs(planted)
victim = os.path.join(work, "victim.txt")
with open(victim, "w") as out:
    out.write("keep me")
for name in (".p.mp4.part.mp4", ".p.mp4.part.wav", ".p.mp4.XXXXXX.part.mp4"):
    os.symlink(victim, os.path.join(planted, name))
result = run([video, "--data", data, "--seconds", "1", os.path.join(planted, "p.mp4")])
check("links planted beside the video are not followed", result.returncode == 0 and
      open(victim).read() == "keep me" and os.path.isfile(os.path.join(planted, "p.mp4")) and
      sorted(os.listdir(planted)) == sorted(["p.mp4", ".p.mp4.part.mp4", ".p.mp4.part.wav", ".p.mp4.XXXXXX.part.mp4"]),
      result.stderr.strip() or os.listdir(planted))
result = run([maker, "--out", os.path.join(work, "g2"), "--seconds", "4"])
check("make-greeting: --seconds without --video is a usage error", result.returncode == 2 and
      "belong to --video" in result.stderr and not os.path.exists(os.path.join(work, "g2")), result.stderr)
result = run([maker, "--out", os.path.join(work, "g3"), "--video", os.path.join(bad, "old.mp4")])
check("make-greeting: an existing video is refused before the data is written", result.returncode == 1 and
      not os.path.exists(os.path.join(work, "g3")), result.stderr)

sys.exit(1 if failures else 0)
PYTHON
