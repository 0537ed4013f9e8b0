#!/usr/bin/env python3
"""Depth and nodes per second at one second a move, net against hand-written evaluation, interleaved
over a file of openings (one line of coordinate moves each; UCI, one thread).
usage: depthnps.py BINARY OPENINGS [ms]"""
import subprocess, sys, statistics, re
binary = sys.argv[1]; ms = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
lines = [l.split() for l in open(sys.argv[2]) if l.strip() and not l.startswith('#')]
res = {True: [], False: []}
for rep in range(2):
    for moves in lines:
        for net in ([True, False] if rep == 0 else [False, True]):
            cmds = f"uci\nsetoption name UCI_Variant value crazyhouse\nsetoption name UseNet value {'true' if net else 'false'}\nisready\nucinewgame\nposition startpos moves {' '.join(moves)}\ngo movetime {ms}\n"
            p = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            p.stdin.write(cmds); p.stdin.flush()
            last = None
            for l in p.stdout:
                if l.startswith('info') and ' nps ' in l and ' depth ' in l: last = l
                if l.startswith('bestmove'): break
            p.stdin.write('quit\n'); p.stdin.flush(); p.wait()
            d = int(re.search(r' depth (\d+)', last).group(1)); n = int(re.search(r' nps (\d+)', last).group(1))
            res[net].append((d, n))
for net in (True, False):
    ds = [d for d, _ in res[net]]; ns = [n for _, n in res[net]]
    print(f"{'net ' if net else 'hand'}: {len(ds)} searches, median depth {statistics.median(ds)}, median nps {statistics.median(ns):,.0f}")
