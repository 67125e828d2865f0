#!/usr/bin/python3
"""Frame and onset scores on the held-apart renders for the network, the
spectral engine's peaks and, when its notes are there, the comparison
transcriber: frame-level precision, recall and F1 of the keys on (every
frame the transcriber places, its centre as its time) and onset F1 within
50 ms.

evaluate.py --data DATA_DIR --weights best.pt|dump.f32 --build BUILD_DIR
            [--comparison NOTES_DIR] [--threshold T] [--out RESULT.json]
"""
import argparse
import json
import os
import subprocess
import sys

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--data", required=True)
    ap.add_argument("--weights", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--comparison")
    ap.add_argument("--only-with-comparison", action="store_true",
                    help="score only the pieces the comparison transcriber has notes for")
    ap.add_argument("--threads", type=int, default=8)
    ap.add_argument("--out")
    args = ap.parse_args()
    torch.set_num_threads(args.threads)
    with open(os.path.join(args.data, "split.json")) as f:
        names = sorted(n for n, s in json.load(f).items() if s == "eval")
    if args.only_with_comparison:
        names = [n for n in names if os.path.exists(os.path.join(args.comparison, n + ".json"))]
    net = common.make_net()
    if args.weights.endswith(".f32"):
        # A dump, as transcriber-data read-model makes of a model file.
        common.load_dump(net, args.weights)
    else:
        net.load_state_dict(torch.load(args.weights))
    net.eval()
    thresholds = [0.2, 0.3, 0.35, 0.4, 0.45, 0.47, 0.5, 0.55, 0.6, 0.65, 0.7]
    levels = [300, 450, 600, 900, 1300, 2000, 4000]
    net_frames = {t: np.zeros(3, dtype=np.int64) for t in thresholds}
    net_onsets = {t: np.zeros(3, dtype=np.int64) for t in thresholds}
    fft_frames = {l: np.zeros(3, dtype=np.int64) for l in levels}
    fft_onsets = {l: np.zeros(3, dtype=np.int64) for l in levels}
    cmp_frames = np.zeros(3, dtype=np.int64)
    cmp_onsets = np.zeros(3, dtype=np.int64)
    cmp_pieces = 0
    seconds = 0.0
    tool = os.path.join(args.build, "tools/transcriber-data/transcriber-data")
    for n in names:
        d = np.load(os.path.join(args.data, n + ".npz"))
        x, y, ref = d["x"], d["y"].astype(bool), d["onsets"]
        length = int(d["length"])
        if x.shape[0] < common.BLOCK + 1:
            continue
        seconds += length / common.RATE
        centres = common.frame_centres(length, x.shape[0])
        p = predict(net, x)
        for t in thresholds:
            on = p >= t
            net_frames[t] += counts(on, y)
            net_onsets[t] += onset_counts(onsets_of_frames(on, centres), ref)
        peaks_file = os.path.join(args.data, "work", n + ".peaks")
        if not os.path.exists(peaks_file):
            subprocess.run([tool, "peaks", os.path.join(args.data, "work", n + ".wav"), peaks_file], check=True,
                           env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
        peaks, _ = common.read_tool_file(peaks_file)
        for level in levels:
            on = peaks >= level
            fft_frames[level] += counts(on, y)
            fft_onsets[level] += onset_counts(onsets_of_frames(on, centres), ref)
        if args.comparison:
            path = os.path.join(args.comparison, n + ".json")
            if os.path.exists(path):
                with open(path) as f:
                    notes = json.load(f)
                cmp_frames += counts(notes_to_frames(notes, centres), y)
                est = np.array([[s, k - common.FIRST_MIDI_KEY] for s, e, k in notes]).reshape(-1, 2)
                cmp_onsets += onset_counts(est, ref)
                cmp_pieces += 1
    result = {
        "pieces": len(names), "seconds": seconds,
        "network": {str(t): {"frame": prf(net_frames[t]), "onset": prf(net_onsets[t])} for t in thresholds},
        "spectral": {str(l): {"frame": prf(fft_frames[l]), "onset": prf(fft_onsets[l])} for l in levels},
    }
    if cmp_pieces:
        result["comparison"] = {"pieces": cmp_pieces, "frame": prf(cmp_frames), "onset": prf(cmp_onsets)}
    print("held-apart renders: %d pieces, %.1f minutes" % (len(names), seconds / 60))
    for t in thresholds:
        r = result["network"][str(t)]
        print("network  threshold %.2f  frame P %.3f R %.3f F1 %.3f  onset F1 %.3f" % (
            t, r["frame"]["precision"], r["frame"]["recall"], r["frame"]["f1"], r["onset"]["f1"]))
    for l in levels:
        r = result["spectral"][str(l)]
        print("spectral level %5d      frame P %.3f R %.3f F1 %.3f  onset F1 %.3f" % (
            l, r["frame"]["precision"], r["frame"]["recall"], r["frame"]["f1"], r["onset"]["f1"]))
    if cmp_pieces:
        r = result["comparison"]
        print("comparison (%d pieces)    frame P %.3f R %.3f F1 %.3f  onset F1 %.3f" % (
            cmp_pieces, r["frame"]["precision"], r["frame"]["recall"], r["frame"]["f1"], r["onset"]["f1"]))
    if args.out:
        with open(args.out, "w") as f:
            json.dump(result, f, indent=1)


if __name__ == "__main__":
    main()
