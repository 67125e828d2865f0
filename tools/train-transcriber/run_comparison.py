#!/usr/bin/python3
"""Runs the comparison transcriber (comparison/notes.js, after npm install
in comparison/) on the held-apart renders: each piece's WAV resampled to
22,050 Hz by sox, its notes kept as OUT_DIR/NAME.json for evaluate.py.

run_comparison.py --data DATA_DIR --out OUT_DIR [--jobs N] [--every K]
"""
import argparse
import json
import multiprocessing
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))


def run(job):
    data, out, name = job
    target = os.path.join(out, name + ".json")
    if os.path.exists(target):
        return name, "kept"
    raw = os.path.join(out, name + ".f32")
    subprocess.run(["sox", os.path.join(data, "work", name + ".wav"), "-t", "f32", "-r", "22050", "-c", "1", raw],
                   check=True)
    r = subprocess.run(["node", os.path.join(HERE, "comparison", "notes.js"), raw, target], capture_output=True)
    os.remove(raw)
    return name, "ok" if r.returncode == 0 else "failed: " + r.stderr.decode()[-300:]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--data", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--every", type=int, default=1, help="only every K-th held-apart piece")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.data, "split.json")) as f:
        names = sorted(n for n, s in json.load(f).items() if s == "eval")
    # Every K-th render, the offset turning with each K, so that renders
    # named piece-kind in sorted order give each kind in turn.
    names = [n for i, n in enumerate(names) if i % args.every == (i // args.every) % args.every]
    with multiprocessing.Pool(args.jobs) as pool:
        for name, what in pool.imap_unordered(run, [(args.data, args.out, n) for n in names]):
            print(name, what, flush=True)


if __name__ == "__main__":
    main()
