#!/usr/bin/python3
"""Trains the evaluation net on `quillmoor datagen` records and writes it in
the engine's net format (see README.md beside this file).

    /usr/bin/python3 tools/nnue/train.py --data /work/data/gen0 --out /work/data/nets --seed 1

The net: 832 sparse inputs per perspective (tools/nnue/records.py), an
accumulator of 256 (an EmbeddingBag: the sum of the active features' rows
plus a bias), clipped ReLU, one output from both perspectives' 512
activations, the side to move's first; centipawns = output * 400.

The loss: mean squared error between sigmoid(cp / K) and the target
lambda * sigmoid(score / K) + (1 - lambda) * result, result 1 / 0.5 / 0 for
the side to move. K is fitted to the training data (the K at which the
search's scores best predict the results) unless given; lambda is a setting.

The weights are trained through their quantised values (a straight-through
rounding to 1/255 for the accumulator, 1/64 for the output weights), so the
float model is the integer net: the file's integer inference gives the
model's centipawns up to the final division's truncation.

Games, not positions, are split between training and validation, so that
no validation position has a neighbour of its own game in training. The net
written is the epoch with the lowest validation loss.
"""

import argparse
import copy
import hashlib
import json
import os
import struct
import sys
import time

import numpy as np
import torch
import torch.nn.functional as F

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import records as rec  # noqa: E402

HIDDEN = 256
SCALE = 400
QA = 255
QB = 64
VERSION = 1


def fake_quantise(w, step):
    """w rounded to multiples of 1/step in the forward pass, the gradient as if not."""
    return w + (torch.round(w * step) / step - w).detach()


class Net(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.ft_weight = torch.nn.Parameter(torch.empty(rec.INPUTS, HIDDEN).uniform_(-0.1, 0.1))
        self.ft_bias = torch.nn.Parameter(torch.full((HIDDEN,), 0.25))
        self.out_weight = torch.nn.Parameter(torch.empty(2 * HIDDEN).uniform_(-0.05, 0.05))
        self.out_bias = torch.nn.Parameter(torch.zeros(1))

    def forward(self, white, black, stm):
        """Output (centipawns / SCALE) for the side to move; white and black
        are (indices, offsets) of each perspective's active features."""
        w = fake_quantise(self.ft_weight, QA)
        b = fake_quantise(self.ft_bias, QA)
        aw = F.embedding_bag(white[0], w, white[1], mode="sum") + b
        ab = F.embedding_bag(black[0], w, black[1], mode="sum") + b
        black_moves = stm.bool()[:, None]
        own = torch.where(black_moves, ab, aw).clamp(0, 1)
        other = torch.where(black_moves, aw, ab).clamp(0, 1)
        out_w = fake_quantise(self.out_weight, QB)
        out_b = fake_quantise(self.out_bias, QA * QB)
        return torch.cat([own, other], dim=1) @ out_w + out_b


def bags(mask):
    """EmbeddingBag input of a (N, 832) feature mask: indices and offsets."""
    rows, cols = np.nonzero(mask)
    counts = np.bincount(rows, minlength=len(mask))
    offsets = np.concatenate([[0], np.cumsum(counts)[:-1]])
    return torch.from_numpy(cols.astype(np.int64)), torch.from_numpy(offsets.astype(np.int64))


def batch_tensors(records):
    codes = rec.board_codes(records)
    white = bags(rec.active_mask(records, 0, codes))
    black = bags(rec.active_mask(records, 1, codes))
    stm = torch.from_numpy(rec.side_to_move(records))
    score = torch.from_numpy(records["score"].astype(np.float32))
    result = torch.from_numpy((records["result"].astype(np.float32) + 1) / 2)
    return white, black, stm, score, result


def loss_of(model, batch, k, lam):
    white, black, stm, score, result = batch
    cp = model(white, black, stm) * SCALE
    target = lam * torch.sigmoid(score / k) + (1 - lam) * result
    return torch.mean((torch.sigmoid(cp / k) - target) ** 2)


def fit_k(records):
    """The K at which sigmoid(score / K) best predicts the results."""
    score = records["score"].astype(np.float64)
    result = (records["result"].astype(np.float64) + 1) / 2
    best = None
    for k in np.arange(50, 2001, 10):
        e = np.mean((1 / (1 + np.exp(-score / k)) - result) ** 2)
        if best is None or e < best[1]:
            best = (float(k), float(e))
    return best


def is_validation(games, percent, seed):
    """A fixed share of the games, spread over the whole run."""
    mixed = (games.astype(np.uint64) * np.uint64(2654435761) + np.uint64(seed)) % np.uint64(100)
    return mixed < np.uint64(percent)


def evaluate(model, records, batch_size, k, lam):
    model.eval()
    total, n = 0.0, 0
    with torch.no_grad():
        for start in range(0, len(records), batch_size):
            part = records[start:start + batch_size]
            total += float(loss_of(model, batch_tensors(part), k, lam)) * len(part)
            n += len(part)
    model.train()
    return total / max(n, 1)


def quantised(model):
    """The file's integer arrays from the model's weights."""
    def to_int(values, scale, dtype):
        q = np.round(values.detach().numpy().astype(np.float64) * scale)
        info = np.iinfo(dtype)
        if q.min() < info.min or q.max() > info.max:
            raise ValueError(f"a weight does not fit {dtype.__name__} at scale {scale}")
        return q.astype(dtype)
    return {
        "ft_weight": to_int(model.ft_weight, QA, np.int16),
        "ft_bias": to_int(model.ft_bias, QA, np.int16),
        "out_weight": to_int(model.out_weight, QB, np.int16),
        "out_bias": to_int(model.out_bias, QA * QB, np.int32),
    }


def net_bytes(q):
    header = b"QMNN" + struct.pack("<6I", VERSION, rec.INPUTS, HIDDEN, SCALE, QA, QB)
    return (header + q["ft_weight"].astype("<i2").tobytes() + q["ft_bias"].astype("<i2").tobytes()
            + q["out_weight"].astype("<i2").tobytes() + q["out_bias"].astype("<i4").tobytes())


def search_score_loss(records, k, lam):
    """The loss of a net that gave the search's own score: a yardstick."""
    score = records["score"].astype(np.float64)
    result = (records["result"].astype(np.float64) + 1) / 2
    p = 1 / (1 + np.exp(-score / k))
    return float(np.mean((p - (lam * p + (1 - lam) * result)) ** 2))


def plot(history, yardstick, path, title):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.ticker import MaxNLocator
    epochs = [h["epoch"] for h in history]
    fig, ax = plt.subplots(figsize=(7, 4.5))
    ax.plot(epochs, [h["train"] for h in history], marker="o", label="training")
    ax.plot(epochs, [h["validation"] for h in history], marker="s", label="validation")
    ax.axhline(yardstick, color="grey", linestyle="--", label="the search's own score (validation)")
    ax.xaxis.set_major_locator(MaxNLocator(integer=True))
    ax.set_xlabel("epoch")
    ax.set_ylabel("loss (mean squared error of the win probability)")
    ax.set_title(title, fontsize=9)
    ax.grid(alpha=0.3)
    ax.legend()
    fig.tight_layout()
    fig.savefig(path, dpi=110)
    plt.close(fig)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--data", required=True, nargs="+",
                   help="directories of chunk-*.bin records (generations are trained on together)")
    p.add_argument("--out", required=True, help="directory for the net and its companions")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--epochs", type=int, default=20)
    p.add_argument("--batch", type=int, default=8192)
    p.add_argument("--lr", type=float, default=2e-3)
    p.add_argument("--lr-decay", type=float, default=0.9, help="learning rate factor per epoch")
    p.add_argument("--lam", type=float, default=0.75, help="weight of the search score against the result")
    p.add_argument("--k", type=float, default=None, help="sigmoid scale in centipawns (fitted if not given)")
    p.add_argument("--validation-percent", type=int, default=5)
    p.add_argument("--variant", choices=rec.VARIANTS, default="both",
                   help="train on the records of crazyhouse games, of bughouse boards, or on both (every record)")
    p.add_argument("--limit", type=int, default=None,
                   help="read at most this many records from each directory (before --variant chooses)")
    p.add_argument("--minutes", type=float, default=None, help="stop after the epoch that passes this")
    p.add_argument("--patience", type=int, default=4,
                   help="stop after this many epochs without a better validation loss")
    p.add_argument("--threads", type=int, default=4)
    args = p.parse_args()

    torch.manual_seed(args.seed)
    torch.set_num_threads(args.threads)
    rng = np.random.default_rng(args.seed)
    started = time.time()

    # Each directory's games are split by their own index: two generations'
    # game g are different games, and each lands wholly on one side.
    parts = [rec.of_variant(rec.load(d, args.limit), args.variant) for d in args.data]
    games = sum(len(np.unique(part["game"])) for part in parts)
    records = np.concatenate(parts)
    if args.limit is not None:
        records = records[:args.limit]
    validation_mask = is_validation(records["game"], args.validation_percent, args.seed)
    train, validation = records[~validation_mask], records[validation_mask]
    print(f"{len(records)} records ({args.variant}) from {' '.join(args.data)}: {len(train)} training, "
          f"{len(validation)} validation ({games} games)", flush=True)
    if args.k is None:
        k, k_error = fit_k(train)
        print(f"K fitted: {k:.0f} (score-to-result error {k_error:.5f})", flush=True)
    else:
        k = args.k
    lam = args.lam
    yardstick = search_score_loss(validation, k, lam)
    print(f"lambda {lam}; the search's own score would have validation loss {yardstick:.6f}", flush=True)

    model = Net()
    optimiser = torch.optim.Adam(model.parameters(), lr=args.lr)
    schedule = torch.optim.lr_scheduler.ExponentialLR(optimiser, gamma=args.lr_decay)
    history = []
    best = None  # (epoch, validation loss, weights) of the best epoch so far
    for epoch in range(1, args.epochs + 1):
        order = rng.permutation(len(train))
        total, seen = 0.0, 0
        epoch_start = time.time()
        for start in range(0, len(order), args.batch):
            part = train[np.sort(order[start:start + args.batch])]
            loss = loss_of(model, batch_tensors(part), k, lam)
            optimiser.zero_grad()
            loss.backward()
            optimiser.step()
            total += float(loss) * len(part)
            seen += len(part)
        schedule.step()
        train_loss = total / seen
        validation_loss = evaluate(model, validation, 4 * args.batch, k, lam)
        history.append({"epoch": epoch, "train": train_loss, "validation": validation_loss,
                        "seconds": time.time() - epoch_start})
        print(f"epoch {epoch}: train {train_loss:.6f} validation {validation_loss:.6f} "
              f"({time.time() - epoch_start:.0f} s)", flush=True)
        if best is None or validation_loss < best[1]:
            best = (epoch, validation_loss, copy.deepcopy(model.state_dict()))
        if args.minutes is not None and time.time() - started > 60 * args.minutes:
            break
        if epoch - best[0] >= args.patience:
            print(f"no better validation loss for {args.patience} epochs: stopping", flush=True)
            break

    # The net is the epoch with the lowest validation loss.
    model.load_state_dict(best[2])
    print(f"the net is epoch {best[0]}'s (validation {best[1]:.6f})", flush=True)
    data = net_bytes(quantised(model))
    digest = hashlib.sha256(data).hexdigest()
    stem = os.path.join(args.out, f"qm-{digest[:12]}")
    os.makedirs(args.out, exist_ok=True)
    with open(stem + ".nnue", "wb") as f:
        f.write(data)
    torch.save(model.state_dict(), stem + ".pt")
    meta = {"sha256": digest, "data": [os.path.abspath(d) for d in args.data], "variant": args.variant,
            "records": int(len(records)),
            "training": int(len(train)), "validation": int(len(validation)), "seed": args.seed,
            "k": k, "lambda": lam, "epochs": len(history), "net_epoch": best[0], "batch": args.batch, "lr": args.lr,
            "lr_decay": args.lr_decay, "validation_percent": args.validation_percent,
            "search_score_validation_loss": yardstick, "history": history, "seconds": time.time() - started}
    with open(stem + ".json", "w") as f:
        json.dump(meta, f, indent=1)
    plot(history, yardstick, stem + "-loss.png",
         f"qm-{digest[:12]}: {len(train)} training positions, K {k:.0f}, lambda {lam}")
    print(f"wrote {stem}.nnue ({len(data)} bytes), {stem}.pt, {stem}.json, {stem}-loss.png", flush=True)


if __name__ == "__main__":
    main()
