#!/usr/bin/python3
"""Makes the transcriber's training and evaluation data: generated piano
music and the MusicXML suite's scores (through render-score --midi) as MIDI
files, rendered with fluidsynth at 16,000 Hz with several keyboard
programs, SoundFonts, velocities, reverb off and on and added noise, then
turned into the network's input rows by transcriber-data. Per piece it
keeps the input rows (float16), the keys sounding at every frame's centre
and the note onsets.

make_data.py --build BUILD_DIR --out DATA_DIR [--minutes M] [--seed S]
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

SOUNDFONTS = ["/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"]
# Grand, bright, electric grand, honky-tonk, two electric pianos.
PROGRAMS = [0, 0, 0, 1, 1, 2, 3, 4, 5]
SUITE = "/work/shared/testdata/musicxml-suite"
TPB = 480
TEMPO = 500000  # one beat = 0.5 s, so a tick is 1/960 s
# Silence before every render, as a recording has: the transcriber's first
# frame is centred 80 ms in, so a note struck at the very first sample
# could never be placed within 50 ms of its start.
LEAD_IN = 4096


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


GENERATORS = [gen_scales, gen_chords, gen_arpeggios, gen_repeated, gen_pedalled, gen_random]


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


def read_wav(path):
    with wave.open(path, "rb") as w:
        ch = w.getnchannels()
        rate = w.getframerate()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float32) / 32768.0
    if rate != common.RATE:
        raise ValueError(path + " is not at 16,000 Hz")
    return data.reshape(-1, ch).mean(axis=1)


def write_wav(path, samples):
    pcm = np.clip(np.round(samples * 32767.0), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(common.RATE)
        w.writeframes(pcm.tobytes())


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


def render_piece(job):
    try:
        return render_one(job)
    except Exception as e:  # one bad piece is left out, not the run
        return job[0], False, "failed: %r" % e


def render_one(job):
    """One piece: MIDI, render, mix, noise, input rows, labels."""
    (name, kind, seed, out, build, max_seconds, tempo) = job
    rng = np.random.default_rng(seed)
    work = os.path.join(out, "work")
    base = os.path.join(work, name)
    final = os.path.join(out, name + ".npz")
    if os.path.exists(final):
        return name, True, "kept"
    program = int(rng.choice(PROGRAMS))
    reverb = rng.random() < 0.5
    reverb_send = int(rng.integers(30, 127)) if reverb else 0
    mid = base + ".mid"
    if kind == "generated":
        gen = GENERATORS[seed % len(GENERATORS)]
        notes, pedal = gen(rng, rng.uniform(20, 40))
        write_midi(mid, notes, pedal, program, reverb_send)
    else:
        raw = base + ".raw.mid"
        r = subprocess.run([os.path.join(build, "tools/render-score/render-score"), kind, "--midi", raw,
                            "--tempo-scale", str(tempo)], capture_output=True, env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
        if r.returncode != 0 or not os.path.exists(raw):
            return name, False, "render-score failed"
        try:
            remap_programs(raw, mid, program, reverb_send)
        except Exception as e:  # a MIDI file mido cannot read is left out
            return name, False, "mido: %s" % e
    notes, end = sounding_notes(mid, max_seconds)
    if not notes:
        return name, False, "no notes"
    sf = SOUNDFONTS[0] if rng.random() < 0.7 else SOUNDFONTS[1]
    stereo = base + ".fs.wav"
    gain = rng.uniform(0.15, 0.6)
    r = subprocess.run(["fluidsynth", "-ni", "-q", "-R", "1" if reverb else "0", "-C", "0", "-r", "16000",
                        "-g", "%.3f" % gain, "-F", stereo, sf, mid], capture_output=True)
    if r.returncode != 0:
        return name, False, "fluidsynth failed"
    audio = read_wav(stereo)[: int(max_seconds * common.RATE)]
    peak = np.max(np.abs(audio)) if audio.size else 0
    if peak <= 0:
        return name, False, "silent"
    # A level from quiet to near full scale, then noise 25-60 dB under it.
    audio = audio / peak * 10 ** rng.uniform(-1.3, -0.05)
    audio = np.concatenate([np.zeros(LEAD_IN, dtype=np.float32), audio])
    notes = [(s + LEAD_IN / common.RATE, e + LEAD_IN / common.RATE, k) for s, e, k in notes]
    if rng.random() < 0.7:
        rms = np.sqrt(np.mean(audio ** 2)) + 1e-9
        noise = rng.standard_normal(audio.size).astype(np.float32)
        if rng.random() < 0.5:  # pinkish: a one-pole low-pass
            spectrum = np.fft.rfft(noise)
            f = np.fft.rfftfreq(noise.size, 1.0 / common.RATE)
            noise = np.fft.irfft(spectrum / np.sqrt(np.maximum(f, 20.0)), noise.size).astype(np.float32)
        noise *= rms * 10 ** (-rng.uniform(25, 60) / 20) / (np.sqrt(np.mean(noise ** 2)) + 1e-9)
        audio = audio + noise
    # Whole 1,024-sample steps: the hop is then 256 exactly.
    pad = (-audio.size) % 1024
    audio = np.concatenate([audio, np.zeros(pad, dtype=np.float32)])
    mono = base + ".wav"
    write_wav(mono, audio)
    rows = base + ".in"
    r = subprocess.run([os.path.join(build, "tools/transcriber-data/transcriber-data"), "input", mono, rows],
                       capture_output=True, env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
    if r.returncode != 0:
        return name, False, "transcriber-data failed: " + r.stderr.decode()[-200:]
    x, hop = common.read_tool_file(rows)
    labels = frame_labels(notes, audio.size, x.shape[0])
    onsets = np.array(sorted((s, k - common.FIRST_MIDI_KEY) for s, e, k in notes), dtype=np.float64).reshape(-1, 2)
    np.savez(final, x=x.astype(np.float16), y=labels, onsets=onsets, length=audio.size)
    for p in (stereo, rows, raw if kind != "generated" else None):
        if p and os.path.exists(p):
            os.remove(p)
    return name, True, "%d frames" % x.shape[0]


def is_eval(name):
    return int(hashlib.sha1(name.encode()).hexdigest(), 16) % 8 == 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--generated", type=int, default=200)
    ap.add_argument("--suite-variants", type=int, default=3)
    ap.add_argument("--seed", type=int, default=109)
    ap.add_argument("--jobs", type=int, default=10)
    args = ap.parse_args()
    os.makedirs(os.path.join(args.out, "work"), exist_ok=True)
    jobs = []
    for i in range(args.generated):
        name = "gen%04d" % i
        jobs.append((name, "generated", args.seed * 100000 + i, args.out, args.build, 45.0, 100))
    suite = sorted(f for f in os.listdir(SUITE) if f.endswith((".xml", ".musicxml", ".mxl")))
    for f in suite:
        for v in range(args.suite_variants):
            name = "suite-%s-%d" % (os.path.splitext(f)[0], v)
            jobs.append((name, os.path.join(SUITE, f), args.seed * 100000 + 50000 + len(jobs), args.out, args.build,
                         60.0, (100, 70, 140, 55, 180)[v % 5]))
    split = {}
    with multiprocessing.Pool(args.jobs) as pool:
        for name, ok, what in pool.imap_unordered(render_piece, jobs):
            # A suite score is held apart with all its variants.
            key = name.rsplit("-", 1)[0] if name.startswith("suite-") else name
            if ok:
                split[name] = "eval" if is_eval(key) else "train"
            print(name, "ok" if ok else "left out:", what, flush=True)
    with open(os.path.join(args.out, "split.json"), "w") as f:
        json.dump(split, f, indent=1, sort_keys=True)


if __name__ == "__main__":
    main()
