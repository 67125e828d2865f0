#!/usr/bin/python3
"""Makes the transcriber's training and evaluation data: generated piano
music and the MusicXML suite's scores (through render-score --midi) as MIDI
files, rendered like recordings: every piano program of the training
SoundFonts at 44,100, 48,000 or 32,000 Hz in stereo, rooms of several
sizes (early reflections and a decaying tail, our own convolution),
microphone-like filtering, slight detuning, levels over 45 dB, noise and
hum, written as 16-bit files and turned into the network's input rows by
transcriber-data input, so the program's own stereo-to-mono and resampler
make what the network sees. Per render it keeps the input rows (float16,
times one factor per render, kept as scale), the keys sounding at every
frame's centre and the note onsets.

The held-apart set (--set heldout) is apart by piece and by instrument:
the held-apart pieces through a SoundFont never used in training (in a
room, noise 30 dB under the music, with and without the sustain pedal) and
through the notation program's own synthesizer (its MIDI import, its WAV
and its MIDI export for the labels).

make_data.py --build BUILD_DIR --out DATA_DIR [--set train|heldout] [--seed S]
"""
import argparse
import hashlib
import json
import multiprocessing
import os
import subprocess
import sys
import wave

import mido
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402

# Every General MIDI SoundFont the distribution packages, but the two kept
# for the held-apart set (the small one below and the notation program's
# own, which its synthesizer plays).
TRAIN_SOUNDFONTS = [
    ("/usr/share/sounds/sf2/FluidR3_GM.sf2", 0.25),
    ("/usr/share/sounds/sf2/FluidR3_GS.sf2", 0.15),
    ("/usr/share/sounds/sf3/FluidR3Mono_GM.sf3", 0.2),
    ("/usr/share/sounds/sf2/sf_GMbank.sf2", 0.3),
    ("/usr/share/sounds/sf2/OPL-3_FM_128M.sf2", 0.1),
]
HELDOUT_SOUNDFONT = "/usr/share/sounds/sf2/TimGM6mb.sf2"
# The piano programs: grand, bright, electric grand, honky-tonk, two
# electric pianos; the grand most often.
PROGRAMS = [0, 0, 0, 0, 1, 1, 2, 3, 4, 5]
RATES = [44100, 44100, 44100, 48000, 48000, 32000]
SUITE = "/work/shared/testdata/musicxml-suite"
TPB = 480
TEMPO = 500000  # one beat = 0.5 s, so a tick is 1/960 s
# Silence before every render, as a recording has: the transcriber's first
# frame is centred 80 ms in, so a note struck at the very first sample
# could never be placed within 50 ms of its start.
LEAD_IN_SECONDS = 0.256
TOOL_ENV = dict(os.environ, ASAN_OPTIONS="detect_leaks=0", QT_QPA_PLATFORM="offscreen")


# ---- Generated music: notes as (start s, end s, midi key, velocity), pedal
# as (down s, up s).

def clamp_key(k):
    return int(min(108, max(21, k)))


def gen_scales(rng, length):
    notes, t = [], 0.2
    while t < length:
        root = rng.integers(21, 96)
        step = rng.choice([0.06, 0.08, 0.1, 0.125, 0.15, 0.2, 0.3])
        legato = rng.uniform(0.5, 1.1)
        patterns = [[0, 2, 4, 5, 7, 9, 11], [0, 2, 3, 5, 7, 8, 11], list(range(12))]
        pattern = patterns[int(rng.integers(len(patterns)))]
        n = int(rng.integers(8, 30))
        up = rng.random() < 0.5
        doubled = rng.choice([0, 0, 3, 4, 12])
        vel = rng.integers(30, 120)
        for i in range(n):
            j = i if up else n - 1 - i
            k = root + 12 * (j // len(pattern)) + pattern[j % len(pattern)]
            v = int(np.clip(vel + rng.integers(-12, 13), 10, 127))
            for kk in ([k] + ([k + doubled] if doubled else [])):
                if 21 <= kk <= 108:
                    notes.append((t, t + step * legato, kk, v))
            t += step
        t += rng.uniform(0.1, 0.6)
    return notes, []


def gen_chords(rng, length):
    notes, pedal, t = [], [], 0.2
    while t < length:
        size = int(rng.integers(1, 7))
        base = rng.integers(21, 100)
        span = rng.choice([12, 19, 24, 36])
        keys = sorted(set(clamp_key(base + x) for x in rng.choice(span + 1, size=size, replace=False)))
        dur = rng.uniform(0.15, 1.6)
        vel = rng.integers(20, 127)
        for k in keys:
            notes.append((t, t + dur * rng.uniform(0.85, 1.0), k, int(np.clip(vel + rng.integers(-10, 11), 10, 127))))
        gap = rng.uniform(-0.1, 0.4) if rng.random() < 0.3 else rng.uniform(0.0, 0.1)
        t += dur + max(gap, 0.02)
    return notes, pedal


def gen_arpeggios(rng, length):
    notes, pedal, t = [], [], 0.2
    while t < length:
        base = rng.integers(24, 84)
        chord = [[0, 4, 7], [0, 3, 7, 10], [0, 4, 7, 11], [0, 3, 6]][int(rng.integers(4))]
        steps = [base + 12 * o + c for o in range(int(rng.integers(1, 4))) for c in chord]
        if rng.random() < 0.5:
            steps = steps + steps[-2:0:-1]
        step = rng.choice([0.07, 0.1, 0.125, 0.18, 0.25])
        vel = rng.integers(30, 115)
        use_pedal = rng.random() < 0.6
        start = t
        for k in steps:
            if k > 108:
                continue
            notes.append((t, t + step * rng.uniform(0.6, 1.0), int(k), int(np.clip(vel + rng.integers(-15, 16), 10, 127))))
            t += step
        if use_pedal:
            pedal.append((start - 0.01, t + rng.uniform(0.0, 0.5)))
            t += 0.5
        t += rng.uniform(0.05, 0.4)
    return notes, pedal


def gen_repeated(rng, length):
    notes, t = [], 0.2
    while t < length:
        size = int(rng.integers(1, 4))
        base = rng.integers(21, 100)
        keys = sorted(set(clamp_key(base + x) for x in rng.choice(13, size=size, replace=False)))
        rate = rng.uniform(3, 12)
        count = int(rng.integers(3, 16))
        vel = rng.integers(25, 120)
        for _ in range(count):
            for k in keys:
                notes.append((t, t + 0.75 / rate, k, int(np.clip(vel + rng.integers(-20, 21), 10, 127))))
            t += 1.0 / rate
        t += rng.uniform(0.1, 0.5)
    return notes, []


def gen_pedalled(rng, length):
    """A melody over a bass line, the pedal changed every bar."""
    notes, pedal, t = [], [], 0.2
    beat = rng.uniform(0.3, 0.7)
    centre = rng.integers(55, 85)
    key = centre
    while t < length:
        bar = t
        bass = clamp_key(rng.integers(28, 52))
        vb = int(rng.integers(30, 100))
        notes.append((t, t + beat * rng.uniform(0.5, 4.0), bass, vb))
        if rng.random() < 0.5:
            notes.append((t, t + beat * 2, clamp_key(bass + 7), vb))
        for _ in range(4):
            sub = rng.choice([1, 2, 4])
            for s in range(sub):
                key = clamp_key(key + rng.integers(-5, 6))
                if abs(key - centre) > 14:
                    key = centre
                notes.append((t, t + beat / sub * rng.uniform(0.5, 1.0), key, int(rng.integers(35, 120))))
                t += beat / sub
        pedal.append((bar + 0.03, t - 0.02))
    return notes, pedal


def gen_random(rng, length):
    """Notes at random times over the whole keyboard, up to six at once."""
    notes = []
    t = 0.2
    density = rng.uniform(2, 10)
    while t < length:
        t += rng.exponential(1.0 / density)
        k = clamp_key(rng.normal(64, 18))
        d = rng.uniform(0.05, 2.0)
        active = sum(1 for n in notes if n[0] <= t < n[1])
        if active < 6:
            notes.append((t, t + d, k, int(rng.integers(15, 127))))
    return notes, []




def gen_dense_chords(rng, length):
    """Two hands: a low chord or octave and a chord of up to seven keys
    above it, struck together or rolled, over the whole keyboard."""
    notes, t = [], 0.2
    while t < length:
        low = int(rng.integers(21, 60))
        left = [low] + ([low + 12] if rng.random() < 0.5 else []) + ([low + 7] if rng.random() < 0.4 else [])
        top = int(rng.integers(max(low + 5, 48), 104))
        size = int(rng.integers(2, 8))
        right = [top - x for x in rng.choice(15, size=size, replace=False)]
        keys = sorted(set(clamp_key(k) for k in left + right))
        dur = rng.uniform(0.2, 2.0)
        vel = rng.integers(20, 127)
        roll = rng.uniform(0.01, 0.04) if rng.random() < 0.25 else 0.0
        for i, k in enumerate(keys):
            s = t + i * roll
            notes.append((s, t + dur * rng.uniform(0.8, 1.0), k, int(np.clip(vel + rng.integers(-15, 16), 10, 127))))
        t += dur + rng.uniform(0.02, 0.3)
    return notes, []


GENERATORS = [gen_scales, gen_chords, gen_arpeggios, gen_repeated, gen_pedalled, gen_random, gen_dense_chords]


def pianist_pedal(rng, notes):
    """The sustain pedal as a pianist changes it: lifted just after a new
    harmony is struck (a bass note or a chord) and pressed again at once,
    so the old harmony stops and the new one is held."""
    if not notes:
        return []
    starts = sorted(set(round(s, 3) for s, e, k, v in notes))
    end = max(e for s, e, k, v in notes)
    changes, last = [], -10.0
    for s in starts:
        if s - last >= rng.uniform(0.8, 3.0):
            changes.append(s)
            last = s
    pedal = []
    for i, s in enumerate(changes):
        down = s + rng.uniform(0.07, 0.15)
        up = (changes[i + 1] + rng.uniform(0.01, 0.05)) if i + 1 < len(changes) else end + rng.uniform(0.2, 1.0)
        if up > down + 0.1:
            pedal.append((down, up))
    return pedal


def write_midi(path, notes, pedal, program, reverb_send):
    events = []
    for s, e, k, v in notes:
        # A key struck again while it sounds: the earlier note ends first.
        events.append((int(round(s * 960)), 1, ("note_on", k, v)))
        events.append((int(round(e * 960)), 0, ("note_off", k, 0)))
    for d, u in pedal:
        events.append((int(round(d * 960)), 2, ("control_change", 64, 127)))
        events.append((int(round(u * 960)), 0, ("control_change", 64, 0)))
    events.sort(key=lambda x: (x[0], x[1]))
    mid = mido.MidiFile(ticks_per_beat=TPB)
    tr = mido.MidiTrack()
    mid.tracks.append(tr)
    tr.append(mido.MetaMessage("set_tempo", tempo=TEMPO, time=0))
    tr.append(mido.Message("program_change", program=program, time=0))
    tr.append(mido.Message("control_change", control=91, value=reverb_send, time=0))
    tr.append(mido.Message("control_change", control=93, value=0, time=0))
    now = 0
    for tick, _, (kind, a, b) in events:
        dt = max(0, tick - now)
        now += dt
        if kind == "control_change":
            tr.append(mido.Message(kind, control=a, value=b, time=dt))
        else:
            tr.append(mido.Message(kind, note=a, velocity=b, time=dt))
    # A second of release after the last event.
    tr.append(mido.Message("control_change", control=64, value=0, time=960))
    mid.save(path)


def sounding_notes(mid_path, max_seconds):
    """(start, end, key) of every note of a MIDI file outside the drum
    channel, ends held on by the sustain pedal, plus the file's length."""
    mid = mido.MidiFile(mid_path)
    t = 0.0
    on = {}
    down = {}
    held = {}
    notes = []
    for msg in mid:  # merged tracks, times in seconds
        t += msg.time
        if msg.type not in ("note_on", "note_off", "control_change"):
            continue
        ch = msg.channel
        if ch == 9:
            continue
        if msg.type == "control_change":
            if msg.control == 64:
                if msg.value >= 64:
                    down[ch] = True
                elif down.get(ch):
                    down[ch] = False
                    for (c, k), s in list(held.items()):
                        if c == ch:
                            notes.append((s, t, k))
                            del held[(c, k)]
            continue
        k = msg.note
        key = (ch, k)
        if msg.type == "note_on" and msg.velocity > 0:
            for store in (on, held):
                if key in store:
                    notes.append((store.pop(key), t, k))
            on[key] = t
        elif key in on:
            s = on.pop(key)
            if down.get(ch):
                held[key] = s
            else:
                notes.append((s, t, k))
    for store in (on, held):
        for (c, k), s in store.items():
            notes.append((s, t, k))
    notes = [(s, min(e, max_seconds), k) for s, e, k in notes if s < max_seconds and 21 <= k <= 108]
    return notes, t


def frame_labels(notes, length, frames):
    centres = common.frame_centres(length, frames)
    labels = np.zeros((frames, common.KEYS), dtype=np.uint8)
    for s, e, k in notes:
        a = np.searchsorted(centres, s, side="left")
        b = np.searchsorted(centres, e, side="left")
        labels[a:b, k - common.FIRST_MIDI_KEY] = 1
    return labels


def remap_programs(src, dst, program, reverb_send):
    """The suite's MIDI with every channel on one keyboard program and the
    drums left out."""
    mid = mido.MidiFile(src)
    for tr in mid.tracks:
        msgs = []
        carry = 0
        for m in tr:
            if hasattr(m, "channel") and m.channel == 9:
                carry += m.time
                continue
            if m.type == "program_change":
                m = m.copy(program=program)
            if m.type == "control_change" and m.control in (91, 93, 7):
                m = m.copy(value=reverb_send if m.control == 91 else (0 if m.control == 93 else 110))
            msgs.append(m.copy(time=m.time + carry))
            carry = 0
        tr[:] = msgs
    first = mid.tracks[0]
    for ch in range(16):
        if ch != 9:
            first.insert(0, mido.Message("program_change", channel=ch, program=program, time=0))
            first.insert(0, mido.Message("control_change", channel=ch, control=91, value=reverb_send, time=0))
    mid.save(dst)


def read_wav(path):
    """(samples x channels float32, rate) of a 16-bit WAV file."""
    with wave.open(path, "rb") as w:
        ch = w.getnchannels()
        rate = w.getframerate()
        width = w.getsampwidth()
        raw = w.readframes(w.getnframes())
    if width == 2:
        data = np.frombuffer(raw, dtype="<i2").astype(np.float32) / 32768.0
    elif width == 4:
        data = np.frombuffer(raw, dtype="<i4").astype(np.float32) / 2147483648.0
    else:
        raise ValueError(path + ": %d-byte samples" % width)
    return data.reshape(-1, ch), rate


def write_wav(path, samples, rate):
    """samples x channels as 16-bit PCM: quiet renders keep the grain of a
    real 16-bit file."""
    pcm = np.clip(np.round(samples * 32767.0), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(samples.shape[1])
        w.setsampwidth(2)
        w.setframerate(int(rate))
        w.writeframes(pcm.tobytes())


def fft_convolve(x, h):
    """Each column of x with the same column of h (lengths of x kept)."""
    n = x.shape[0] + h.shape[0] - 1
    size = 1 << (n - 1).bit_length()
    y = np.fft.irfft(np.fft.rfft(x, size, axis=0) * np.fft.rfft(h, size, axis=0), size, axis=0)
    return y[: x.shape[0]].astype(np.float32)


def room_response(rng, rate, channels):
    """A room: the direct sound, early reflections at 2-60 ms and a noise
    tail decaying with a reverberation time of 0.15-2.5 s, darker as it
    decays; each channel its own reflections."""
    rt60 = float(np.exp(rng.uniform(np.log(0.15), np.log(2.5))))
    n = int(min(rt60 * 1.1, 2.6) * rate)
    t = np.arange(n) / rate
    h = np.zeros((n, channels), dtype=np.float64)
    pre = int(rng.uniform(0.0, 0.03) * rate)  # the tail starts after the first reflections
    for c in range(channels):
        h[0, c] = 1.0
        for _ in range(int(rng.integers(6, 20))):
            d = int(rng.uniform(0.002, 0.06) * rate)
            if d < n:
                h[d, c] += rng.choice([-1, 1]) * rng.uniform(0.1, 0.7) * np.exp(-6.9 * d / rate / rt60)
        tail = rng.standard_normal(n) * np.exp(-6.9 * t / rt60)
        # Darker with time: a one-pole low-pass whose cut-off falls.
        spec = np.fft.rfft(tail)
        f = np.fft.rfftfreq(n, 1.0 / rate)
        spec /= np.sqrt(1 + (f / rng.uniform(2000, 9000)) ** 2)
        tail = np.fft.irfft(spec, n)
        tail[: pre + 1] = 0
        # Direct to reverberant energy from -8 to +12 dB.
        drr = 10 ** (rng.uniform(-8, 12) / 10)
        tail *= np.sqrt(np.sum(h[:, c] ** 2) / (drr * np.sum(tail ** 2) + 1e-12))
        h[:, c] += tail
    return h


def microphone(rng, x, rate):
    """A microphone and its placement: a high-pass, a gentle top roll-off
    and a few broad bumps and dips, as a smooth gain curve."""
    n = x.shape[0]
    f = np.fft.rfftfreq(n, 1.0 / rate)
    lf = np.log2(np.maximum(f, 10.0))
    gain_db = np.zeros_like(f)
    for _ in range(int(rng.integers(1, 5))):
        centre = rng.uniform(np.log2(80), np.log2(8000))
        gain_db += rng.uniform(-7, 7) * np.exp(-0.5 * ((lf - centre) / rng.uniform(0.3, 1.5)) ** 2)
    gain = 10 ** (gain_db / 20)
    gain /= np.sqrt(1 + (rng.uniform(25, 160) / np.maximum(f, 1.0)) ** 4)
    if rng.random() < 0.6:
        gain /= np.sqrt(1 + (f / rng.uniform(3500, 12000)) ** 4)
    return np.fft.irfft(np.fft.rfft(x, axis=0) * gain[:, None], n, axis=0).astype(np.float32)


def noise_like(rng, n, channels, rate, colour):
    noise = rng.standard_normal((n, channels)).astype(np.float32)
    if colour == "white":
        return noise
    spec = np.fft.rfft(noise, axis=0)
    f = np.maximum(np.fft.rfftfreq(n, 1.0 / rate), 20.0)[:, None]
    spec /= np.sqrt(f) if colour == "pink" else f
    return np.fft.irfft(spec, n, axis=0).astype(np.float32)


def add_noise(rng, x, rate, snr_db):
    """Noise snr_db under the music's level, sometimes with mains hum."""
    rms = np.sqrt(np.mean(x ** 2)) + 1e-12
    noise = noise_like(rng, x.shape[0], x.shape[1], rate, rng.choice(["white", "pink", "pink", "brown"]))
    noise *= rms * 10 ** (-snr_db / 20) / (np.sqrt(np.mean(noise ** 2)) + 1e-12)
    if rng.random() < 0.15:
        t = np.arange(x.shape[0]) / rate
        mains = rng.choice([50.0, 60.0])
        hum = sum(rng.uniform(0.2, 1.0) / h * np.sin(2 * np.pi * mains * h * t + rng.uniform(0, 6.3)) for h in (1, 2, 3, 5))
        hum = hum.astype(np.float32)[:, None]
        noise += hum * rms * 10 ** (-rng.uniform(30, 55) / 20) / (np.sqrt(np.mean(hum ** 2)) + 1e-12)
    return x + noise


def input_rows(build, wav, rows_path):
    """The network's input rows of a recording, as the program makes them."""
    r = subprocess.run([os.path.join(build, "tools/transcriber-data/transcriber-data"), "input", wav, rows_path],
                       capture_output=True, env=TOOL_ENV)
    if r.returncode != 0:
        raise RuntimeError("transcriber-data failed: " + r.stderr.decode()[-200:])
    x, _ = common.read_tool_file(rows_path)
    os.remove(rows_path)
    return x


def converted_length(samples, rate):
    """The length of a recording at 16,000 Hz, as the resampler ends it."""
    return int(round(samples * common.RATE / rate))


def save_render(final, x, notes, length16):
    labels = frame_labels(notes, length16, x.shape[0])
    onsets = np.array(sorted((s, k - common.FIRST_MIDI_KEY) for s, e, k in notes), dtype=np.float64).reshape(-1, 2)
    # One factor per render keeps float16 in range; the network's keys do
    # not depend on the input's scale.
    peak = float(np.max(x)) if x.size else 0.0
    scale = 1000.0 / peak if peak > 0 else 1.0
    np.savez(final, x=(x * scale).astype(np.float16), y=labels, onsets=onsets, length=length16, scale=scale)
    return labels


def piece_midi(spec, rng, base, build, program, reverb_send, pedal_mode):
    """The piece's MIDI file with its notes on one keyboard program: a
    generated piece (a generator number and length) or a suite score at a
    tempo. pedal_mode: 'keep' the piece's own pedal, 'add' a pianist's
    pedal, 'none'."""
    kind, arg = spec
    mid = base + ".mid"
    if kind == "generated":
        gen = GENERATORS[arg % len(GENERATORS)]
        notes, pedal = gen(rng, rng.uniform(20, 40))
        if pedal_mode == "add" and not pedal:
            pedal = pianist_pedal(rng, notes)
        elif pedal_mode == "none":
            pedal = []
        write_midi(mid, notes, pedal, program, reverb_send)
        return mid
    path, tempo = arg
    raw = base + ".raw.mid"
    r = subprocess.run([os.path.join(build, "tools/render-score/render-score"), path, "--midi", raw,
                        "--tempo-scale", str(tempo)], capture_output=True, env=TOOL_ENV)
    if r.returncode != 0 or not os.path.exists(raw):
        raise RuntimeError("render-score failed")
    remap_programs(raw, mid, program, reverb_send)
    os.remove(raw)
    if pedal_mode == "add":
        add_pedal_to_midi(mid, rng)
    return mid


def add_pedal_to_midi(mid_path, rng):
    """A pianist's pedal over a MIDI file's notes, on every channel."""
    notes, _ = sounding_notes(mid_path, 1e9)
    pedal = pianist_pedal(rng, [(s, e, k, 64) for s, e, k in notes])
    mid = mido.MidiFile(mid_path)
    tempo = 500000
    for m in mid.tracks[0]:
        if m.type == "set_tempo":
            tempo = m.tempo
            break
    # Absolute ticks of the merged file, then the pedal events in among them.
    track, now = [], 0
    for m in mido.merge_tracks(mid.tracks):
        now += m.time
        if not (m.type == "control_change" and m.control == 64):
            track.append((now, 1, m))
    tick_of = _seconds_to_ticks(mid)
    for d, u in pedal:
        for t, v in ((d, 127), (u, 0)):
            for ch in sorted(set(m.channel for _, _, m in track if hasattr(m, "channel"))):
                track.append((tick_of(t), 0 if v == 0 else 2, mido.Message("control_change", channel=ch, control=64,
                                                                          value=v, time=0)))
    track.sort(key=lambda e: (e[0], e[1]))
    out = mido.MidiTrack()
    now = 0
    for tick, _, m in track:
        out.append(m.copy(time=max(0, tick - now)))
        now = max(now, tick)
    mid.tracks = [out]
    mid.type = 0
    mid.save(mid_path)


def _seconds_to_ticks(mid):
    """A function from seconds to ticks of a MIDI file's tempo map."""
    changes, now, tempo = [(0, 0.0, 500000)], 0, 500000
    seconds = 0.0
    for m in mido.merge_tracks(mid.tracks):
        seconds += mido.tick2second(m.time, mid.ticks_per_beat, tempo)
        now += m.time
        if m.type == "set_tempo":
            tempo = m.tempo
            changes.append((now, seconds, tempo))

    def tick_of(t):
        tick, at, tp = changes[0]
        for c in changes:
            if c[1] <= t:
                tick, at, tp = c
        return int(round(tick + mido.second2tick(t - at, mid.ticks_per_beat, tp)))

    return tick_of


def fluidsynth(sf, mid, wav, rate, gain, reverb):
    r = subprocess.run(["fluidsynth", "-ni", "-q", "-R", "1" if reverb else "0", "-C", "0", "-r", str(rate),
                        "-g", "%.3f" % gain, "-F", wav, sf, mid], capture_output=True)
    if r.returncode != 0 or not os.path.exists(wav):
        raise RuntimeError("fluidsynth failed")


def finish(rng, audio, rate, notes, level_db, wav, room, mic, snr_db, detune_cents):
    """A render made a recording: room, microphone, level, noise, the
    lead-in; written at the rate that detunes it. Returns the written rate
    and the notes in the file's time."""
    if room:
        audio = fft_convolve(audio, room_response(rng, rate, audio.shape[1]))
    if mic:
        audio = microphone(rng, audio, rate)
    peak = float(np.max(np.abs(audio))) if audio.size else 0.0
    if peak <= 0:
        raise RuntimeError("silent")
    audio = audio / peak * 10 ** (level_db / 20)
    lead = int(LEAD_IN_SECONDS * rate)
    audio = np.concatenate([np.zeros((lead, audio.shape[1]), dtype=np.float32), audio])
    if snr_db is not None:
        audio = add_noise(rng, audio, rate, snr_db)
    # Detuned by playing the samples at another rate: times stretch too.
    written = int(round(rate * 2 ** (detune_cents / 1200)))
    stretch = rate / written
    notes = [((s + LEAD_IN_SECONDS) * stretch, (e + LEAD_IN_SECONDS) * stretch, k) for s, e, k in notes]
    write_wav(wav, audio, written)
    return written, audio.shape[0], notes


def render_train(job):
    """One training-style render: a training SoundFont, a room or none,
    the microphone, a level over 45 dB, noise."""
    name, spec, seed, out, build = job
    final = os.path.join(out, name + ".npz")
    if os.path.exists(final):
        return name, True, "kept"
    rng = np.random.default_rng(seed)
    base = os.path.join(out, "work", name)
    program = int(rng.choice(PROGRAMS))
    synth_reverb = rng.random() < 0.25
    mid = piece_midi(spec, rng, base, build, program, int(rng.integers(30, 127)) if synth_reverb else 0,
                     rng.choice(["keep", "add", "none"], p=[0.5, 0.35, 0.15]))
    notes, _ = sounding_notes(mid, 60.0)
    if not notes:
        return name, False, "no notes"
    sfs, weights = zip(*TRAIN_SOUNDFONTS)
    sf = sfs[int(rng.choice(len(sfs), p=np.array(weights) / sum(weights)))]
    rate = int(rng.choice(RATES))
    synth = base + ".fs.wav"
    fluidsynth(sf, mid, synth, rate, rng.uniform(0.2, 0.6), synth_reverb)
    audio, _ = read_wav(synth)
    os.remove(synth)
    audio = audio[: int(60.0 * rate)]
    if rng.random() < 0.15:  # a mono recording
        audio = audio.mean(axis=1, keepdims=True)
    wav = base + ".wav"
    written, n, notes = finish(rng, audio, rate, notes, rng.uniform(-45, -0.5), wav,
                               room=rng.random() < 0.75, mic=rng.random() < 0.7,
                               snr_db=rng.uniform(18, 60) if rng.random() < 0.85 else None,
                               detune_cents=rng.uniform(-35, 35) if rng.random() < 0.3 else 0.0)
    x = input_rows(build, wav, base + ".in")
    save_render(final, x, notes, converted_length(n, written))
    return name, True, "%d frames %s" % (x.shape[0], os.path.basename(sf))


def render_heldout(job):
    """One held-apart render: 'soundfont' (the held-apart SoundFont in a
    room, noise 30 dB under), 'soundfont-pedal' (the same with a pianist's
    pedal) or 'notation' (the notation program's synthesizer)."""
    name, spec, seed, out, build, how = job
    final = os.path.join(out, name + ".npz")
    if os.path.exists(final):
        return name, True, "kept"
    rng = np.random.default_rng(seed)
    base = os.path.join(out, "work", name)
    mid = piece_midi(spec, rng, base, build, 0, 0, "add" if how == "soundfont-pedal" else "none")
    wav = base + ".wav"
    if how == "notation":
        # Its own import of the file, rendered and exported again: the
        # labels are the notes its synthesizer played.
        played = base + ".ms.mid"
        synth = base + ".ms.wav"
        for target in (synth, played):
            r = subprocess.run(["mscore3", "-o", target, mid], capture_output=True, env=TOOL_ENV, timeout=600)
            if r.returncode != 0 or not os.path.exists(target):
                raise RuntimeError("mscore3 failed")
        notes, _ = sounding_notes(played, 1e9)
        audio, rate = read_wav(synth)
        os.remove(synth)
        written, n, notes = finish(rng, audio, rate, notes, -1.0, wav, room=False, mic=False, snr_db=None,
                                   detune_cents=0.0)
    else:
        notes, _ = sounding_notes(mid, 1e9)
        synth = base + ".fs.wav"
        fluidsynth(HELDOUT_SOUNDFONT, mid, synth, 44100, 0.5, False)
        audio, rate = read_wav(synth)
        os.remove(synth)
        written, n, notes = finish(rng, audio, rate, notes, -1.0, wav, room=True, mic=False, snr_db=30.0,
                                   detune_cents=0.0)
    if not notes:
        return name, False, "no notes"
    x = input_rows(build, wav, base + ".in")
    save_render(final, x, notes, converted_length(n, written))
    return name, True, "%d frames" % x.shape[0]


def is_eval(name):
    return int(hashlib.sha1(name.encode()).hexdigest(), 16) % 8 == 0


def pieces(seed, generated):
    """(piece name, spec) of every piece: generated ones and the suite's
    scores."""
    out = [("gen%04d" % i, ("generated", i)) for i in range(generated)]
    suite = sorted(f for f in os.listdir(SUITE) if f.endswith((".xml", ".musicxml", ".mxl")))
    for f in suite:
        out.append(("suite-%s" % os.path.splitext(f)[0], ("suite", os.path.join(SUITE, f))))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--set", choices=["train", "heldout"], default="train")
    ap.add_argument("--generated", type=int, default=420)
    ap.add_argument("--suite-variants", type=int, default=2)
    ap.add_argument("--heldout-generated", type=int, default=10)
    ap.add_argument("--heldout-suite", type=int, default=8)
    ap.add_argument("--seed", type=int, default=124)
    ap.add_argument("--jobs", type=int, default=5)
    args = ap.parse_args()
    os.makedirs(os.path.join(args.out, "work"), exist_ok=True)
    jobs, split = [], {}
    tempos = (100, 70, 140, 55, 180)
    if args.set == "train":
        # Training renders of the training pieces; the held-apart pieces
        # also rendered this way, as the in-distribution check.
        for i, (piece, spec) in enumerate(pieces(args.seed, args.generated)):
            variants = 1 if spec[0] == "generated" else args.suite_variants
            for v in range(variants):
                s = spec if spec[0] == "generated" else ("suite", (spec[1], tempos[v % 5]))
                name = "%s-%d" % (piece, v)
                jobs.append((name, s, args.seed * 100000 + i * 10 + v, args.out, args.build))
                split[name] = "eval" if is_eval(piece) else "train"
        work = render_train
    else:
        chosen = [p for p in pieces(args.seed, args.generated) if is_eval(p[0])]
        gen = [p for p in chosen if p[1][0] == "generated"][: args.heldout_generated]
        # The longest held-apart scores: more music per render.
        suite = sorted((p for p in chosen if p[1][0] == "suite"), key=lambda p: -os.path.getsize(p[1][1]))
        suite = suite[: args.heldout_suite]
        for i, (piece, spec) in enumerate(gen + suite):
            s = spec if spec[0] == "generated" else ("suite", (spec[1], 100))
            for how in ("soundfont", "soundfont-pedal", "notation"):
                name = "%s-%s" % (piece, how)
                jobs.append((name, s, args.seed * 100000 + i * 10, args.out, args.build, how))
                split[name] = "eval"
        work = render_heldout
    kept = {}
    with multiprocessing.Pool(args.jobs) as pool:
        for name, ok, what in pool.imap_unordered(safe(work), jobs):
            if ok:
                kept[name] = split[name]
            print(name, "ok" if ok else "left out:", what, flush=True)
    with open(os.path.join(args.out, "split.json"), "w") as f:
        json.dump(kept, f, indent=1, sort_keys=True)


class safe:
    """One bad render is left out, not the run."""

    def __init__(self, work):
        self.work = work

    def __call__(self, job):
        try:
            return self.work(job)
        except Exception as e:
            return job[0], False, "failed: %r" % e


if __name__ == "__main__":
    main()
