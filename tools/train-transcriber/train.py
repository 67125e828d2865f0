#!/usr/bin/python3
"""Trains the transcriber's network on the data of make_data.py (CPU,
fixed seed) for a given wall time, keeps the weights of the best held-apart
frame F1 and writes them as a weight dump for transcriber-data
write-model.

train.py --data DATA_DIR --out OUT_DIR [--minutes M] [--threads N]
         [--init best.pt|dump.f32] [--pos-weight W] [--lr L] [--warmup-steps S]

A dump to start from is what transcriber-data read-model makes of a model
file, so a run can go on from the shipped weights.
"""
import argparse
import json
import math
import os
import sys
import time

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402


def load(data, names):
    xs, ys = [], []
    for n in names:
        d = np.load(os.path.join(data, n + ".npz"))
        if d["x"].shape[0] < common.BLOCK + 1:
            continue
        xs.append(d["x"])
        ys.append(d["y"])
    return xs, ys


def current_split(data):
    """Render name -> "train" or "eval": the data maker's split, or while it
    still renders, the renders there so far split the same way (by piece)."""
    path = os.path.join(data, "split.json")
    if os.path.exists(path):
        with open(path) as f:
            return json.load(f), True
    from make_data import is_eval

    # A render written in the last half minute may still be being written.
    names = [f[:-4] for f in os.listdir(data)
             if f.endswith(".npz") and time.time() - os.path.getmtime(os.path.join(data, f)) > 30]
    return {n: "eval" if is_eval(n.rsplit("-", 1)[0]) else "train" for n in names}, False


def batches_of_blocks(xs, ys, rng, batch):
    """Random 50-frame blocks, pieces weighted by their length; xs and ys may
    grow between batches."""
    while True:
        lengths = np.array([x.shape[0] - common.BLOCK for x in xs], dtype=np.float64)
        p = lengths / lengths.sum()
        bx = np.empty((batch, common.BLOCK, common.BINS), dtype=np.float32)
        by = np.empty((batch, common.BLOCK, common.KEYS), dtype=np.float32)
        for i, piece in enumerate(rng.choice(len(xs), size=batch, p=p)):
            s = rng.integers(0, xs[piece].shape[0] - common.BLOCK + 1)
            bx[i] = xs[piece][s : s + common.BLOCK]
            by[i] = ys[piece][s : s + common.BLOCK]
        # Shapes, not levels: every block at one mean (the network's keys
        # do not depend on the level at a threshold of 0.5).
        yield torch.from_numpy(common.normalise_blocks(bx)), torch.from_numpy(by)


def predict(net, x, raw_scale=None):
    """Sigmoid outputs of every frame, blocks as the transcriber takes them:
    each block at the training mean, or with raw_scale (the factor from the
    stored rows back to the transcriber's magnitudes) the probabilities the
    model file gives in the program."""
    frames = x.shape[0]
    out = np.zeros((frames, common.KEYS), dtype=np.float32)
    starts = common.block_starts(frames)
    with torch.no_grad():
        for i in range(0, len(starts), 16):
            chunk = starts[i : i + 16]
            bx = np.stack([x[s : s + common.BLOCK] for s in chunk]).astype(np.float32)
            if raw_scale is None:
                bx = common.normalise_blocks(bx)
            else:
                bx *= raw_scale * common.INPUT_SCALE
            p = torch.sigmoid(net(torch.from_numpy(bx))).numpy()
            for s, block in zip(chunk, p):
                out[s : s + common.BLOCK] = block
    return out


def frame_f1(pred, truth):
    tp = np.logical_and(pred, truth).sum()
    fp = np.logical_and(pred, ~truth).sum()
    fn = np.logical_and(~pred, truth).sum()
    return 2 * tp / max(1, 2 * tp + fp + fn)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--data", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--minutes", type=float, default=50)
    ap.add_argument("--threads", type=int, default=6)
    ap.add_argument("--batch", type=int, default=8)
    ap.add_argument("--lr", type=float, default=1e-3)
    ap.add_argument("--seed", type=int, default=109)
    ap.add_argument("--init", help="weights to start from: a best.pt of an earlier run, or a .f32 dump")
    ap.add_argument("--pos-weight", type=float, default=2.0,
                    help="the loss weight of a sounding key against a silent one")
    ap.add_argument("--warmup-steps", type=int, default=0,
                    help="steps of a linear rise to the learning rate (a continued run's fresh Adam state)")
    ap.add_argument("--monitor", help="a held-apart data folder whose frame F1 is printed at each check (not used "
                    "to choose the weights)")
    ap.add_argument("--check-seconds", type=float, default=600)
    ap.add_argument("--check-renders", type=int, default=16, help="about how many held-apart renders each check scores")
    args = ap.parse_args()
    torch.manual_seed(args.seed)
    torch.set_num_threads(args.threads)
    rng = np.random.default_rng(args.seed)
    os.makedirs(args.out, exist_ok=True)
    split, complete = current_split(args.data)
    train_names = sorted(n for n, s in split.items() if s == "train")
    eval_names = sorted(n for n, s in split.items() if s == "eval")
    xs, ys = load(args.data, train_names)
    exs, eys = load(args.data, eval_names)
    loaded = set(train_names)

    def grow():
        """Training renders the data maker made since the last look."""
        nonlocal complete
        if complete:
            return
        split, complete = current_split(args.data)
        new = sorted(n for n, s in split.items() if s == "train" and n not in loaded)
        nx, ny = load(args.data, new)
        xs.extend(nx)
        ys.extend(ny)
        loaded.update(new)
        print("grow: %d more training renders, %d in all" % (len(new), len(xs)), flush=True)
    # A fixed part of the held-apart frames checks progress while training.
    check = list(range(0, len(exs), max(1, len(exs) // args.check_renders)))
    mxs, mys = [], []

    def monitor():
        # The held-apart set, once its maker is done.
        if args.monitor and not mxs and os.path.exists(os.path.join(args.monitor, "split.json")):
            with open(os.path.join(args.monitor, "split.json")) as f:
                mx, my = load(args.monitor, sorted(json.load(f)))
            mxs.extend(mx)
            mys.extend(my)
        if mxs:
            f1 = np.mean([frame_f1(predict(net, x) >= 0.5, y.astype(bool)) for x, y in zip(mxs, mys)])
            print("monitor: held-apart instruments frame F1 %.4f" % f1, flush=True)
    print("train pieces %d (%d frames), eval pieces %d (%d frames)" % (
        len(xs), sum(x.shape[0] for x in xs), len(exs), sum(x.shape[0] for x in exs)), flush=True)
    net = common.make_net()
    if args.init:
        if args.init.endswith(".f32"):
            # A dump holds the unscaled input's weights; this sets them at this scale.
            common.load_dump(net, args.init)
        else:
            net.load_state_dict(torch.load(args.init))
    opt = torch.optim.Adam(net.parameters(), lr=args.lr)
    # Keys are mostly off: the few that sound count more.
    loss_fn = torch.nn.BCEWithLogitsLoss(pos_weight=torch.full((common.KEYS,), args.pos_weight))
    gen = batches_of_blocks(xs, ys, rng, args.batch)
    start = time.time()
    budget = args.minutes * 60
    step, best, last_check = 0, -1.0, start
    if args.init:
        # The starting weights are the ones to beat.
        net.eval()
        best = np.mean([frame_f1(predict(net, exs[i]) >= 0.5, eys[i].astype(bool)) for i in check])
        net.train()
        print("check: start  frame F1 %.4f" % best, flush=True)
        monitor()
        torch.save(net.state_dict(), os.path.join(args.out, "best.pt"))
    while True:
        elapsed = time.time() - start
        if elapsed > budget:
            break
        # Cosine decay over the wall-time budget.
        lr = args.lr * (0.05 + 0.95 * 0.5 * (1 + math.cos(math.pi * min(1.0, elapsed / budget))))
        if step < args.warmup_steps:
            lr *= (step + 1) / args.warmup_steps
        for g in opt.param_groups:
            g["lr"] = lr
        bx, by = next(gen)
        opt.zero_grad()
        loss = loss_fn(net(bx), by)
        loss.backward()
        opt.step()
        step += 1
        if step % 50 == 0:
            print("step %d  %.0f s  %.1f blocks/s  lr %.2e  loss %.4f" % (
                step, elapsed, step * args.batch / max(1e-9, elapsed), lr, loss.item()), flush=True)
        if step % 500 == 0:
            grow()
        if time.time() - last_check > args.check_seconds or time.time() - start > budget:
            last_check = time.time()
            net.eval()
            f1 = np.mean([frame_f1(predict(net, exs[i]) >= 0.5, eys[i].astype(bool)) for i in check])
            net.train()
            print("check: step %d  frame F1 %.4f" % (step, f1), flush=True)
            monitor()
            if f1 > best:
                best = f1
                torch.save(net.state_dict(), os.path.join(args.out, "best.pt"))
    net.eval()
    f1 = np.mean([frame_f1(predict(net, exs[i]) >= 0.5, eys[i].astype(bool)) for i in check])
    print("final: step %d  frame F1 %.4f  (best %.4f)  %.1f min" % (step, f1, best, (time.time() - start) / 60),
          flush=True)
    if f1 >= best:
        torch.save(net.state_dict(), os.path.join(args.out, "best.pt"))
    net.load_state_dict(torch.load(os.path.join(args.out, "best.pt")))
    common.dump_weights(net, os.path.join(args.out, "weights.f32"))
    with open(os.path.join(args.out, "train.json"), "w") as f:
        json.dump({"steps": step, "minutes": (time.time() - start) / 60, "best_check_f1": float(best),
                   "train_pieces": len(xs), "eval_pieces": len(exs)}, f, indent=1)


if __name__ == "__main__":
    main()
