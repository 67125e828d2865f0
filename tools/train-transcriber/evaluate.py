#!/usr/bin/python3
"""Frame and onset scores on held-apart renders for the network (with the
probabilities the model file gives in the program), the spectral engine's
peaks and, when its notes are there, the comparison transcriber:
frame-level precision, recall and F1 of the keys on (every frame the
transcriber places, its centre as its time) and onset F1 within 50 ms.
With --levels, the same renders again at other levels through the
program's input path (the level test).

evaluate.py --data DATA_DIR --weights best.pt|dump.f32 --build BUILD_DIR
            [--comparison NOTES_DIR] [--spectral] [--levels 0,-12,-20,-30]
            [--out RESULT.json]
"""
import argparse
import json
import multiprocessing
import os
import subprocess
import sys

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
import make_data  # noqa: E402
from train import predict  # noqa: E402

TOLERANCE = 0.05


def counts(pred, truth):
    tp = int(np.logical_and(pred, truth).sum())
    return np.array([tp, int(pred.sum()) - tp, int(truth.sum()) - tp])


def prf(c):
    tp, fp, fn = c
    p = tp / max(1, tp + fp)
    r = tp / max(1, tp + fn)
    return {"precision": p, "recall": r, "f1": 2 * p * r / max(1e-12, p + r)}


def onsets_of_frames(on, centres):
    """Note starts in a frames x keys map, after a 3-frame median in time:
    a run's first frame, half a hop before its centre."""
    padded = np.pad(on, ((1, 1), (0, 0)))
    smooth = (padded[:-2].astype(int) + padded[1:-1] + padded[2:]) >= 2
    starts = np.logical_and(smooth, ~np.pad(smooth, ((1, 0), (0, 0)))[:-1])
    f, k = np.nonzero(starts)
    half = (centres[1] - centres[0]) / 2 if len(centres) > 1 else 0
    return np.stack([centres[f] - half, k], axis=1) if len(f) else np.zeros((0, 2))


def onset_counts(est, ref):
    """Each reference onset matched to at most one found onset of its key
    within 50 ms, nearest first."""
    tp = 0
    for key in np.unique(np.concatenate([est[:, 1], ref[:, 1]])) if len(est) + len(ref) else []:
        e = np.sort(est[est[:, 1] == key, 0])
        r = np.sort(ref[ref[:, 1] == key, 0])
        used = np.zeros(len(e), dtype=bool)
        for t in r:
            if not len(e):
                break
            i = np.searchsorted(e, t)
            best, bi = None, -1
            for j in (i - 1, i, i + 1):
                if 0 <= j < len(e) and not used[j] and abs(e[j] - t) <= TOLERANCE:
                    if best is None or abs(e[j] - t) < best:
                        best, bi = abs(e[j] - t), j
            if bi >= 0:
                used[bi] = True
                tp += 1
    return np.array([tp, len(est) - tp, len(ref) - tp])


def notes_to_frames(notes, centres):
    on = np.zeros((len(centres), common.KEYS), dtype=bool)
    for s, e, k in notes:
        k = int(k) - common.FIRST_MIDI_KEY
        if 0 <= k < common.KEYS:
            on[np.searchsorted(centres, s) : np.searchsorted(centres, e), k] = True
    return on


THRESHOLDS = [0.3, 0.4, 0.45, 0.5, 0.501, 0.51, 0.55, 0.6, 0.7]
SPECTRAL_LEVELS = [300, 600, 1300, 4000]


def kind_of(name):
    """The group a render is reported in: its render kind for the held-apart
    set, its piece kind otherwise."""
    for kind in ("soundfont-pedal", "soundfont", "notation"):
        if name.endswith("-" + kind):
            return kind
    return "suite" if name.startswith("suite-") else "generated"


class Tally:
    def __init__(self):
        self.frames = np.zeros(3, dtype=np.int64)
        self.onsets = np.zeros(3, dtype=np.int64)

    def add(self, on, truth, centres, ref):
        self.frames += counts(on, truth)
        self.onsets += onset_counts(onsets_of_frames(on, centres), ref)

    def add_notes(self, notes, truth, centres, ref):
        self.frames += counts(notes_to_frames(notes, centres), truth)
        est = np.array([[s, k - common.FIRST_MIDI_KEY] for s, e, k in notes]).reshape(-1, 2)
        self.onsets += onset_counts(est, ref)

    def result(self):
        return {"frame": prf(self.frames), "onset": prf(self.onsets)}


def level_rows(job):
    """A render at another level, through the program's input path."""
    build, wav, db, rows = job
    if not os.path.exists(rows + ".npy"):
        audio, rate = make_data.read_wav(wav)
        make_data.write_wav(rows + ".wav", audio * 10 ** (db / 20), rate)
        x = make_data.input_rows(build, rows + ".wav", rows + ".in")
        os.remove(rows + ".wav")
        np.save(rows + ".npy", x)
    return rows + ".npy"


def line(label, r):
    return "%-34s frame P %.3f R %.3f F1 %.3f  onset P %.3f R %.3f F1 %.3f" % (
        label, r["frame"]["precision"], r["frame"]["recall"], r["frame"]["f1"], r["onset"]["precision"],
        r["onset"]["recall"], r["onset"]["f1"])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--data", required=True)
    ap.add_argument("--weights", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--comparison")
    ap.add_argument("--only-with-comparison", action="store_true",
                    help="score only the pieces the comparison transcriber has notes for")
    ap.add_argument("--spectral", action="store_true", help="also the spectral engine's peaks")
    ap.add_argument("--levels", help="dB changes for the level test, e.g. 0,-12,-20,-30")
    ap.add_argument("--level-thresholds", default="0.501,0.55,0.6")
    ap.add_argument("--biases", action="store_true", help="the dump is of a model with biases (the earlier ones)")
    ap.add_argument("--threads", type=int, default=6)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--out")
    args = ap.parse_args()
    torch.set_num_threads(args.threads)
    with open(os.path.join(args.data, "split.json")) as f:
        names = sorted(n for n, s in json.load(f).items() if s == "eval")
    if args.only_with_comparison:
        names = [n for n in names if os.path.exists(os.path.join(args.comparison, n + ".json"))]
    net = common.make_net(args.biases)
    if args.weights.endswith(".f32"):
        # A dump, as transcriber-data read-model makes of a model file.
        common.load_dump(net, args.weights)
    else:
        net.load_state_dict(torch.load(args.weights))
    net.eval()
    network = {t: Tally() for t in THRESHOLDS}
    by_kind = {}
    spectral = {l: Tally() for l in SPECTRAL_LEVELS}
    comparison, cmp_pieces = Tally(), 0
    seconds = 0.0
    tool = os.path.join(args.build, "tools/transcriber-data/transcriber-data")
    pieces = []
    for n in names:
        d = np.load(os.path.join(args.data, n + ".npz"))
        x, y, ref = d["x"], d["y"].astype(bool), d["onsets"]
        length = int(d["length"])
        if x.shape[0] < common.BLOCK + 1:
            continue
        pieces.append(n)
        seconds += length / common.RATE
        centres = common.frame_centres(length, x.shape[0])
        # The stored rows back at the transcriber's magnitudes.
        p = predict(net, x, raw_scale=1.0 / float(d["scale"]))
        for t in THRESHOLDS:
            network[t].add(p >= t, y, centres, ref)
            by_kind.setdefault((kind_of(n), t), Tally()).add(p >= t, y, centres, ref)
        if args.spectral:
            peaks_file = os.path.join(args.data, "work", n + ".peaks")
            if not os.path.exists(peaks_file):
                subprocess.run([tool, "peaks", os.path.join(args.data, "work", n + ".wav"), peaks_file], check=True,
                               env=make_data.TOOL_ENV)
            peaks, _ = common.read_tool_file(peaks_file)
            for level in SPECTRAL_LEVELS:
                spectral[level].add(peaks >= level, y, centres, ref)
        if args.comparison:
            path = os.path.join(args.comparison, n + ".json")
            if os.path.exists(path):
                with open(path) as f:
                    comparison.add_notes(json.load(f), y, centres, ref)
                cmp_pieces += 1
    result = {"pieces": len(pieces), "seconds": seconds,
              "network": {str(t): network[t].result() for t in THRESHOLDS},
              "by_kind": {"%s %s" % k: v.result() for k, v in sorted(by_kind.items())}}
    print("%s: %d renders, %.1f minutes" % (args.data, len(pieces), seconds / 60))
    for t in THRESHOLDS:
        print(line("network, threshold %.3f" % t, result["network"][str(t)]))
    for (kind, t), v in sorted(by_kind.items()):
        if t in (0.501, 0.6):
            print(line("  %s, threshold %.3f" % (kind, t), v.result()))
    if args.spectral:
        result["spectral"] = {str(l): spectral[l].result() for l in SPECTRAL_LEVELS}
        for l in SPECTRAL_LEVELS:
            print(line("spectral engine, level %d" % l, result["spectral"][str(l)]))
    if cmp_pieces:
        result["comparison"] = dict(comparison.result(), pieces=cmp_pieces)
        print(line("comparison (%d renders)" % cmp_pieces, result["comparison"]))
    if args.levels:
        # The level test: the same renders through the program's input path
        # at other levels, scored at the thresholds asked for.
        levels = [float(v) for v in args.levels.split(",")]
        thresholds = [float(v) for v in args.level_thresholds.split(",")]
        cache = os.path.join(args.data, "levels")
        os.makedirs(cache, exist_ok=True)
        jobs = [(args.build, os.path.join(args.data, "work", n + ".wav"), db,
                 os.path.join(cache, "%s@%g" % (n, db))) for n in pieces for db in levels]
        with multiprocessing.Pool(args.jobs) as pool:
            files = pool.map(level_rows, jobs)
        tallies = {(db, t): Tally() for db in levels for t in thresholds}
        for (_, _, db, _), path, n in zip(jobs, files, [n for n in pieces for _ in levels]):
            d = np.load(os.path.join(args.data, n + ".npz"))
            x = np.load(path)
            centres = common.frame_centres(int(d["length"]), x.shape[0])
            p = predict(net, x, raw_scale=1.0)
            for t in thresholds:
                tallies[(db, t)].add(p >= t, d["y"].astype(bool), centres, d["onsets"])
        result["levels"] = {"%g dB, threshold %g" % k: v.result() for k, v in tallies.items()}
        for (db, t), v in sorted(tallies.items(), key=lambda kv: (kv[0][1], -kv[0][0])):
            print(line("level %+g dB, threshold %.3f" % (db, t), v.result()))
    if args.out:
        with open(args.out, "w") as f:
            json.dump(result, f, indent=1)


if __name__ == "__main__":
    main()
