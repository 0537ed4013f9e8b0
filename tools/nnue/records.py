"""The generator's training records and the net's input features.

A record (written by `quillmoor datagen`, laid out in src/datagen/record.h) is
48 bytes, little endian, a crazyhouse or a bughouse board's position:

  offset size  field
   0     8     occupied   uint64, bit sq set for an occupied square, a1 = 0,
                          b1 = 1, ..., h8 = 63
   8     16    pieces     one nibble per occupied square in ascending order,
                          the first in the low nibble of byte 8: colour * 8 +
                          type, type 0..5 = P N B R Q K, colour 0 White
  24     4     promoted   uint32, bit i: the i-th occupied square holds a
                          promoted piece (the net sees the piece it is now)
  28     10    hands      uint8[2][5], White's then Black's P N B R Q in hand
  38     1     flags      bit 0 side to move (1 Black), bits 1..4 castling,
                          bit 5 a bughouse board (0 in crazyhouse records)
  39     1     result     int8, for the side to move: 1 won, 0 drawn, -1 lost
  40     2     score      int16, the search's score for the side to move, cp
  42     2     ply        uint16, half-moves from the start
  44     4     game       uint32, the game's index

Features, for each perspective p (0 White, 1 Black; "own" = p):
  board  rel * 384 + type * 64 + (sq for White, sq ^ 56 for Black),
         rel 0 own piece, 1 their piece
  hand   768 + rel * 32 + HAND_OFFSET[t] + i for i < min(count, HAND_CAP[t])
832 in all.
"""

import glob
import os

import numpy as np

RECORD = np.dtype({
    "names": ["occupied", "pieces", "promoted", "hands", "flags", "result", "score", "ply", "game"],
    "formats": ["<u8", ("u1", 16), "<u4", ("u1", (2, 5)), "u1", "i1", "<i2", "<u2", "<u4"],
    "offsets": [0, 8, 24, 28, 38, 39, 40, 42, 44],
    "itemsize": 48,
})
assert RECORD.itemsize == 48

BUGHOUSE_FLAG = 1 << 5
VARIANTS = ("crazyhouse", "bughouse", "both")

INPUTS = 832
HAND_CAP = np.array([16, 4, 4, 4, 4])
HAND_OFFSET = np.array([0, 16, 20, 24, 28])

# For each of the 32 hand slots of one side: its piece type and its step i.
_SLOT_TYPE = np.concatenate([np.full(c, t) for t, c in enumerate(HAND_CAP)])
_SLOT_STEP = np.concatenate([np.arange(c) for c in HAND_CAP])


def chunk_files(directory):
    return sorted(glob.glob(os.path.join(directory, "chunk-*.bin")))


def load(directory, limit=None):
    """Every record of the directory's chunks (in chunk order), as one array."""
    parts = []
    total = 0
    for path in chunk_files(directory):
        if os.path.getsize(path) % RECORD.itemsize:
            raise ValueError(f"{path}: not a whole number of records")
        part = np.fromfile(path, dtype=RECORD)
        parts.append(part)
        total += len(part)
        if limit is not None and total >= limit:
            break
    if not parts:
        raise ValueError(f"no chunk-*.bin files in {directory}")
    records = np.concatenate(parts)
    return records if limit is None else records[:limit]


def is_bughouse(records):
    """(N,) bool: the records of bughouse boards."""
    return (records["flags"] & BUGHOUSE_FLAG) != 0


def of_variant(records, variant):
    """The records of one variant ("crazyhouse", "bughouse") or of "both"."""
    if variant not in VARIANTS:
        raise ValueError(f"variant {variant}: not one of {', '.join(VARIANTS)}")
    if variant == "both":
        return records
    return records[is_bughouse(records) == (variant == "bughouse")]


def board_codes(records):
    """(N, 64) piece codes (colour * 8 + type) by square, -1 where empty."""
    occupied = records["occupied"].astype(np.uint64)
    bits = ((occupied[:, None] >> np.arange(64, dtype=np.uint64)) & np.uint64(1)).astype(bool)
    packed = records["pieces"]
    nibbles = np.empty((len(records), 32), dtype=np.int16)
    nibbles[:, 0::2] = packed & 15
    nibbles[:, 1::2] = packed >> 4
    order = np.clip(np.cumsum(bits, axis=1) - 1, 0, 31)
    codes = np.take_along_axis(nibbles, order, axis=1)
    return np.where(bits, codes, -1)


def active_mask(records, perspective, codes=None):
    """(N, 832) bool: the features active from the given side's view."""
    if codes is None:
        codes = board_codes(records)
    n = len(records)
    mask = np.zeros((n, INPUTS), dtype=bool)
    rows, squares = np.nonzero(codes >= 0)
    code = codes[rows, squares]
    rel = (code >> 3) ^ perspective
    square = squares ^ (56 * perspective)
    mask[rows, rel * 384 + (code & 7) * 64 + square] = True
    hands = records["hands"].astype(np.int16)
    for rel in (0, 1):
        counts = hands[:, perspective ^ rel, :]  # (N, 5)
        mask[:, 768 + rel * 32: 768 + rel * 32 + 32] = counts[:, _SLOT_TYPE] > _SLOT_STEP
    return mask


def side_to_move(records):
    return (records["flags"] & 1).astype(np.int64)


def fen(record):
    """The record's position as FEN text, '~' after promoted pieces, the hands
    in brackets, no en-passant square (the record keeps none)."""
    codes = board_codes(record[None])[0]
    promoted = int(record["promoted"])
    marks = {}
    men = 0
    for sq in range(64):
        if codes[sq] >= 0:
            marks[sq] = (promoted >> men) & 1
            men += 1
    ranks = []
    for rank in range(7, -1, -1):
        text, empty = "", 0
        for file in range(8):
            sq = rank * 8 + file
            if codes[sq] < 0:
                empty += 1
                continue
            if empty:
                text += str(empty)
            empty = 0
            letter = "PNBRQK"[codes[sq] & 7]
            text += (letter.lower() if codes[sq] >= 8 else letter) + ("~" if marks[sq] else "")
        ranks.append(text + (str(empty) if empty else ""))
    hands = "".join("QRBNP"[i] * int(record["hands"][0][4 - i]) for i in range(5))
    hands += "".join("qrbnp"[i] * int(record["hands"][1][4 - i]) for i in range(5))
    flags = int(record["flags"])
    castling = "".join(c for bit, c in zip((2, 4, 8, 16), "KQkq") if flags & bit) or "-"
    return f"{'/'.join(ranks)}[{hands}] {'b' if flags & 1 else 'w'} {castling} -"
