#!/usr/bin/env python3
"""A bughouse match's JSON file (bughouse.mjs --json) read for a gate: each
loss of the named engine's team and how it happened (a time loss checked for legal moves in the final
position with python-chess), median time a move per seat, clock lead after
30 s of play, sitting time per game and how the sits ended, and the sits
the engine asked of its partner (how long the partner then went without
moving).

usage: buggate.py FILE.json ENGINE_NAME
python-chess is taken from $PYTHON_CHESS, else from ../shared/clients/python-chess
beside the repository, else from the Python path."""
import json, os, sys, statistics, re
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.environ.get('PYTHON_CHESS', os.path.join(here, '..', '..', '..', 'shared', 'clients', 'python-chess')))
import chess.variant

d = json.load(open(sys.argv[1])); me = sys.argv[2]
board_of = {'WhiteA': ('A', 'white'), 'BlackA': ('A', 'black'), 'WhiteB': ('B', 'white'), 'BlackB': ('B', 'black')}
per_seat_ms = {}; lead30 = {}
losses = []; stuck_losses = 0; legal_time_losses = 0
sit_total = []; sit_ends = {}; asked = []
for g in d['results']:
    seats = g['seats']; names = g['names']
    where = {s: board_of[k] for k, s in seats.items()}          # seat -> (board, colour)
    at = {v: s for s, v in where.items()}                       # (board, colour) -> seat
    ours = [s for s in names if names[s] == me]
    team_of = lambda s: s[:2]
    our_team = team_of(ours[0]) if ours else None
    moves = [t for t in g['timeline'] if t['kind'] == 'move']
    for m in moves:
        s = at[(m['board'], m['color'])]
        per_seat_ms.setdefault(f"{s} {names[s]}", []).append(m['ms'])
    # clock lead after 30 s of play on each board, for our seats
    for bd in 'AB':
        clk = {'white': 60000.0, 'black': 60000.0}
        for m in moves:
            if m['board'] != bd: continue
            clk[m['color']] = m['clock']
            if 120000 - clk['white'] - clk['black'] >= 30000:
                for c, o in (('white', 'black'), ('black', 'white')):
                    s = at[(bd, c)]
                    lead30.setdefault(f"{s} {names[s]}", []).append((clk[c] - clk[o]) / 1000)
                break
    # losses
    if g['winnerTeam'] and our_team and f"t{g['winnerTeam']}" != our_team:
        how = g['reason']
        if g['fault'] and g['fault']['kind'] == 'time':
            s = g['fault']['who']; bd, c = where[s]
            b = chess.variant.CrazyhouseBoard(g['fens'][bd])
            n = b.legal_moves.count()
            if s in ours:
                if n == 0: stuck_losses += 1
                else: legal_time_losses += 1
            how += f" [{n} legal moves in the final position]"
        losses.append(f"round {g['round']}: {how}")
    # sits of our seats: from each "sitting" tell to that seat's next move
    for s in ours:
        bd, c = where[s]
        own_moves = [m['t'] for m in moves if m['board'] == bd and m['color'] == c]
        tells = [t for t in g['tells'] if t.get('kind') == 'ptell']
        total = 0.0; i = 0
        sit_tells = [t for t in tells if t['from'] == s and t['text'].startswith('sitting')]
        handled_until = -1
        for t in sit_tells:
            if t['t'] < handled_until: continue
            nxt = [x for x in own_moves if x > t['t']]
            end = nxt[0] if nxt else g['seconds']
            handled_until = end
            # how it ended: the last event before the move
            why = 'game over' if not nxt else 'moved'
            if nxt:
                guard = [x for x in tells if x['from'] == s and 'sit any longer' in x['text'] and t['t'] <= x['t'] <= end + 0.01]
                go = [x for x in tells if x['to'] == s and re.match(r'\s*(go|move)', x['text'].lower()) and t['t'] <= x['t'] <= end + 0.01]
                came = [x for x in g['timeline'] if x['kind'] == 'pass' and x['board'] == bd and x['color'] == c and t['t'] <= x['t'] <= end + 0.01]
                why = 'clock guard' if guard else 'partner go' if go else 'piece came' if came else 'other'
            sit_ends[why] = sit_ends.get(why, 0) + 1
            total += end - t['t']
        sit_total.append(total)
        # sits we asked of the partner
        p = [x for x in names if x != s and team_of(x) == team_of(s)][0]
        pb, pc = where[p]
        pmoves = [m['t'] for m in moves if m['board'] == pb and m['color'] == pc]
        omoves = [m['t'] for m in moves if m['board'] == pb and m['color'] != pc]
        for t in tells:
            if t['from'] == s and t['text'].lower().startswith('sit ('):
                nxt = [x for x in pmoves if x > t['t']]
                end = nxt[0] if nxt else g['seconds']
                # the partner sits only on its own turn: from the request, or
                # from its opponent's last move before its next one
                turn = max([t['t']] + [x for x in omoves if x < end])
                asked.append((end - turn, g['round'], t['text'][:40]))
print(f"games {len(d['results'])}; score {d['summary'] if 'summary' in d else ''}")
print("losses:"); [print("  " + l) for l in losses]
print(f"time losses of our engine's seats with no legal move {stuck_losses}, with a legal move {legal_time_losses}")
for k in sorted(per_seat_ms):
    v = per_seat_ms[k]; l = lead30.get(k, [])
    print(f"{k}: {len(v)} moves, median {statistics.median(v)/1000:.2f} s a move; clock lead after 30 s of play median {statistics.median(l) if l else float('nan'):+.1f} s over {len(l)} boards")
if sit_total:
    print(f"our sitting per game and seat: median {statistics.median(sit_total):.1f} s, max {max(sit_total):.1f} s; sits ended: {sit_ends}")
if asked:
    asked.sort(reverse=True)
    print(f"sits asked of the partner: {len(asked)}; the partner's longest turn after one (from the request or its turn's start to its move): " +
          ", ".join(f"{a:.1f} s (round {r})" for a, r, _ in asked[:5]))
