#!/usr/bin/python3
"""Checks a written net against the model it came from.

    /usr/bin/python3 tools/nnue/check_net.py NET.nnue --data /work/data/gen0 [--positions 200]

NET.pt (the trainer's state, beside the net) is the float model. The check
reads the file's header and size, then for positions of the data computes
the features again position by position (plain loops over the decoded
record, not the trainer's array code) and the file's integer inference in
numpy (int16 accumulator, clamp to 0..255, int32 output sum, centipawns =
sum * 400 / (255 * 64) truncated toward zero), and compares it with the
float model's centipawns on the same positions. Exits 1 when the file is
malformed or the two differ by more than --tolerance centipawns.
"""

import argparse
import json
import os
import struct
import sys

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import records as rec  # noqa: E402
import train  # noqa: E402

CAP = [16, 4, 4, 4, 4]
OFFSET = [0, 16, 20, 24, 28]


def read_net(path):
    data = open(path, "rb").read()
    expected = 4 + 6 * 4 + (832 * 256 + 256 + 512) * 2 + 4
    if len(data) != expected:
        raise ValueError(f"{path}: {len(data)} bytes, a net of this shape has {expected}")
    if data[:4] != b"QMNN":
        raise ValueError(f"{path}: no QMNN magic")
    header = struct.unpack_from("<6I", data, 4)
    if header != (1, 832, 256, 400, 255, 64):
        raise ValueError(f"{path}: header {header}")
    at = 28
    ft_w = np.frombuffer(data, "<i2", 832 * 256, at).reshape(832, 256)
    at += 832 * 256 * 2
    ft_b = np.frombuffer(data, "<i2", 256, at)
    at += 512
    out_w = np.frombuffer(data, "<i2", 512, at)
    at += 1024
    out_b = struct.unpack_from("<i", data, at)[0]
    return ft_w, ft_b, out_w, out_b


def features(record, perspective):
    """Active features of one record from one side's view, by the definition."""
    occupied = int(record["occupied"])
    packed = record["pieces"]
    active = []
    i = 0
    for sq in range(64):
        if not (occupied >> sq) & 1:
            continue
        byte = int(packed[i // 2])
        code = byte & 15 if i % 2 == 0 else byte >> 4
        i += 1
        colour, kind = code >> 3, code & 7
        rel = 0 if colour == perspective else 1
        square = sq if perspective == 0 else sq ^ 56
        active.append(rel * 384 + kind * 64 + square)
    for rel in (0, 1):
        side = perspective if rel == 0 else 1 - perspective
        for t in range(5):
            for j in range(min(int(record["hands"][side][t]), CAP[t])):
                active.append(768 + rel * 32 + OFFSET[t] + j)
    return active


def integer_cp(net, record):
    ft_w, ft_b, out_w, out_b = net
    acc = []
    for perspective in (0, 1):
        a = ft_b.astype(np.int16).copy()
        for f in features(record, perspective):
            a = (a + ft_w[f]).astype(np.int16)
        acc.append(a)
    stm = int(record["flags"]) & 1
    own, other = acc[stm], acc[1 - stm]
    v = np.concatenate([np.clip(own, 0, 255), np.clip(other, 0, 255)]).astype(np.int32)
    total = int(out_b) + int(np.dot(v, out_w.astype(np.int32)))
    return int(total * 400 / (255 * 64)) if total >= 0 else -int(-total * 400 / (255 * 64))


def first_column(command, picked):
    """The first number of each line (after the header) that the command prints
    for a file of the positions' FEN lines, given after the command's words
    and followed by the positions' rules: the records of bughouse boards are
    read as bughouse positions (which may hold two sets' pieces), in a run of
    their own."""
    import subprocess
    import tempfile
    column = np.zeros(len(picked), dtype=np.int64)
    bughouse = rec.is_bughouse(picked)
    for rules, part in (("crazyhouse", ~bughouse), ("bughouse", bughouse)):
        if not part.any():
            continue
        with tempfile.NamedTemporaryFile("w", suffix=".fen") as f:
            f.write("".join(rec.fen(r) + "\n" for r in picked[part]))
            f.flush()
            lines = subprocess.run(command + [f.name, rules], check=True, capture_output=True,
                                   text=True).stdout.split("\n")
        column[part] = [int(line.split("\t")[0]) for line in lines[1:int(part.sum()) + 1]]
    return column


def hand_written(tool, picked):
    """evalStrong of each position, for the side to move (qm_strongtool terms gives White's view)."""
    white = first_column([tool, "terms"], picked)
    return np.where(rec.side_to_move(picked) == 1, -white, white)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("net")
    p.add_argument("--data", required=True)
    p.add_argument("--positions", type=int, default=200)
    p.add_argument("--tolerance", type=float, default=2.0, help="centipawns")
    p.add_argument("--strongtool", help="qm_strongtool: also correlate the hand-written evaluation with the search")
    p.add_argument("--engine", help="a qm_strongtool with the `net` command (and its rules word): the engine's own "
                                    "inference of the net on the same positions, bughouse boards read as such, must "
                                    "give the integer centipawns exactly")
    args = p.parse_args()

    net = read_net(args.net)
    model = train.Net()
    model.load_state_dict(torch.load(os.path.splitext(args.net)[0] + ".pt"))
    model.eval()

    records = rec.load(args.data)
    # Positions of the validation games (as the trainer's JSON split them), so
    # that the correlation below is one of positions the net never saw.
    meta_path = os.path.splitext(args.net)[0] + ".json"
    if os.path.exists(meta_path):
        meta = json.load(open(meta_path))
        records = records[train.is_validation(records["game"], meta["validation_percent"], meta["seed"])]
    picked = records[np.random.default_rng(0).choice(len(records), min(args.positions, len(records)), replace=False)]
    white, black, stm, score, result = train.batch_tensors(picked)
    with torch.no_grad():
        float_cp = (model(white, black, stm) * train.SCALE).numpy()
        # The same weights unrounded: how much the rounding itself moves the scores.
        aw = torch.nn.functional.embedding_bag(white[0], model.ft_weight, white[1], mode="sum") + model.ft_bias
        ab = torch.nn.functional.embedding_bag(black[0], model.ft_weight, black[1], mode="sum") + model.ft_bias
        s = stm.bool()[:, None]
        h = torch.cat([torch.where(s, ab, aw).clamp(0, 1), torch.where(s, aw, ab).clamp(0, 1)], 1)
        raw_cp = ((h @ model.out_weight + model.out_bias) * train.SCALE).numpy()
    int_cp = np.array([integer_cp(net, r) for r in picked])
    diff = np.abs(int_cp - float_cp)
    print(f"{args.net}: {os.path.getsize(args.net)} bytes, header ok")
    print(f"{len(picked)} positions: integer against float model: max {diff.max():.2f} cp, mean {diff.mean():.2f} cp")
    print(f"float model against its unrounded weights: max {np.abs(float_cp - raw_cp).max():.1f} cp, "
          f"mean {np.abs(float_cp - raw_cp).mean():.1f} cp")
    print(f"net centipawns: mean {int_cp.mean():.0f}, sd {int_cp.std():.0f}; search scores: sd {picked['score'].std():.0f}; "
          f"correlation {np.corrcoef(int_cp, picked['score'])[0, 1]:.3f}")
    if args.strongtool:
        strong = hand_written(args.strongtool, picked)
        print(f"hand-written evaluation: sd {strong.std():.0f}; correlation with the search "
              f"{np.corrcoef(strong, picked['score'])[0, 1]:.3f}")
    engine_differs = False
    if args.engine:
        engine_cp = first_column([args.engine, "net", args.net], picked)
        differ = int(np.sum(engine_cp != int_cp))
        print(f"the engine's inference: {differ} of {len(picked)} positions differ from the integer centipawns "
              f"(max {np.abs(engine_cp - int_cp).max()} cp)")
        engine_differs = differ > 0
    for r, i, f in list(zip(picked, int_cp, float_cp))[:5]:
        print(f"  game {r['game']} ply {r['ply']}: integer {i} cp, float {f:.2f} cp, search {r['score']} cp")
    if diff.max() > args.tolerance:
        print(f"FAIL: the integer net differs from the float model by more than {args.tolerance} cp")
        return 1
    if engine_differs:
        print("FAIL: the engine's inference differs from the file's integer inference")
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
