#!/usr/bin/env python3
"""Measurements of WAV files for the sound engine's reference tests (numpy),
and tempo maps written as MIDI files (mido).

  dominant WAV            the strongest frequency of the middle half, in Hz
  audible WAV             frames from the first to the last sample above a
                          tenth of the peak, then the file's frame count
  halves WAV              RMS of the first and of the second half
  silent WAV              the largest absolute sample
  tempo-midi OUT SPEC     SPEC = BEAT:BPM,... as set_tempo events, 480 ticks a beat
  beats MID WAV           per beat until the file ends: beat, mido's time of the
                          beat in frames (tick2second), the onset found in WAV
"""
import struct
import sys

import numpy as np


def load(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a WAV file")
    at, fmt, samples = 12, None, None
    while at + 8 <= len(data):
        cid, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if cid == b"fmt ":
            tag, channels, rate = struct.unpack("<HHI", body[:8])
            bits = struct.unpack("<H", body[14:16])[0]
            if tag == 0xFFFE:
                tag = struct.unpack("<H", body[24:26])[0]
            fmt = (tag, channels, rate, bits)
        elif cid == b"data":
            samples = body
        at += 8 + size + (size & 1)
    tag, channels, rate, bits = fmt
    if tag == 1 and bits == 16:
        x = np.frombuffer(samples[:len(samples) // 2 * 2], dtype="<i2").astype(np.float64) / 32768.0
    elif tag == 3 and bits == 32:
        x = np.frombuffer(samples[:len(samples) // 4 * 4], dtype="<f4").astype(np.float64)
    elif tag == 1 and bits == 24:
        raw = np.frombuffer(samples[:len(samples) // 3 * 3], dtype=np.uint8).reshape(-1, 3)
        v = raw[:, 0].astype(np.int32) | (raw[:, 1].astype(np.int32) << 8) | (raw[:, 2].astype(np.int32) << 16)
        x = np.where(v >= 1 << 23, v - (1 << 24), v).astype(np.float64) / float(1 << 23)
    else:
        raise SystemExit(f"{path}: sample format {tag}/{bits} not read here")
    x = x[:len(x) // channels * channels].reshape(-1, channels).mean(axis=1)
    return x, rate


def dominant(path):
    x, rate = load(path)
    n = len(x)
    part = x[n // 4: 3 * n // 4]
    size = 1
    while size < 8 * len(part):
        size *= 2
    spectrum = np.abs(np.fft.rfft(part * np.hanning(len(part)), size))
    k = int(np.argmax(spectrum[1:])) + 1
    if 0 < k < len(spectrum) - 1:
        a, b, c = np.log(spectrum[k - 1: k + 2] + 1e-300)
        k = k + 0.5 * (a - c) / (a - 2 * b + c)
    return k * rate / size


def audible(path):
    x, _ = load(path)
    peak = np.max(np.abs(x)) if len(x) else 0
    if peak == 0:
        return 0, len(x)
    loud = np.nonzero(np.abs(x) > 0.1 * peak)[0]
    return int(loud[-1] - loud[0] + 1), len(x)


def tempo_midi(out, spec):
    import mido
    f = mido.MidiFile(ticks_per_beat=480)
    track = mido.MidiTrack()
    f.tracks.append(track)
    last = 0
    for item in spec.split(","):
        beat, bpm = item.split(":")
        tick = int(round(float(beat) * 480))
        track.append(mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(float(bpm)), time=tick - last))
        last = tick
    track.append(mido.MetaMessage("end_of_track", time=480))
    f.save(out)


def beats(mid, wav):
    import mido
    f = mido.MidiFile(mid)
    changes, tick = [], 0
    for message in f.tracks[0]:
        tick += message.time
        if message.type == "set_tempo":
            changes.append((tick, message.tempo))
    x, rate = load(wav)
    loud = np.abs(x) > 0.05
    onsets = []
    idx = np.nonzero(loud)[0]
    previous = -(10 ** 9)
    for i in idx:
        if i - previous > 500:
            onsets.append(int(i))
        previous = i
    lines = []
    beat = 0
    ticks = f.ticks_per_beat
    while True:
        # time of this beat: sum over the tempo segments before it
        t = 0.0
        target = beat * ticks
        for j, (start, tempo) in enumerate(changes):
            end = changes[j + 1][0] if j + 1 < len(changes) else None
            if start >= target:
                break
            stop = target if end is None or end > target else end
            t += mido.tick2second(stop - start, ticks, tempo)
        frame = t * rate
        if frame >= len(x) - 2000:
            break
        found = min(onsets, key=lambda o: abs(o - frame)) if onsets else -1
        lines.append(f"{beat} {frame:.3f} {found}")
        beat += 1
    print("\n".join(lines))


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "dominant":
        print(f"{dominant(args[0]):.4f}")
    elif command == "audible":
        print(*audible(args[0]))
    elif command == "halves":
        x, _ = load(args[0])
        h = len(x) // 2
        print(f"{np.sqrt(np.mean(x[:h] ** 2)):.6f} {np.sqrt(np.mean(x[h:] ** 2)):.6f}")
    elif command == "silent":
        x, _ = load(args[0])
        print(f"{np.max(np.abs(x)) if len(x) else 0:.9f}")
    elif command == "tempo-midi":
        tempo_midi(args[0], args[1])
    elif command == "beats":
        beats(args[0], args[1])
    else:
        raise SystemExit(f"unknown command {command}")


if __name__ == "__main__":
    main()
