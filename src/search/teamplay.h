// Bughouse team play in the move choice: what the partner's piece requests
// (settings.h: partnerForbids, partnerWants, partnerWantsFast) do to the root
// moves and to the time a move takes, and the tells by which the engine says
// which piece it needs or must not see given away.
#pragma once

#include "board/board.h"
#include "board/types.h"
#include "search/context.h"
#include "core/settings.h"

// Root score changes for the partner's requests, by strength 0..3.
// A move that hands the opponent a forbidden piece loses up to more than a
// queen's worth: "---n" (the piece mates the partner) costs the team the game
// as surely as losing a queen costs this board. Taking a wanted piece earns
// far less, so that no real material is given for it.
constexpr int kForbiddenPiecePenalty[4] = {0, 150, 400, 1000};
constexpr int kWantedPieceBonus[4] = {0, 40, 80, 120};
// "fast": the share of its usual time a bughouse move takes.
constexpr double kFastMoveShare = 1.0 / 3.0;

// On b just after the move m: the type of piece the side to move (the
// opponent of m's side) can take on m's to-square, as a pawn if m promoted
// it; kEmpty when the square is not attacked, or only by a king while it is
// guarded.
PieceType pieceLeftEnPrise(const Board& b, Move m);

// True when m, for the side to move on b, puts a piece of one of the types in
// `types` (bits 1 << PieceType) where the opponent can take it: in bughouse
// the opponent's partner then has it. b is left as it was.
bool moveHandsOver(Board& b, Move m, unsigned types);

// The root-only score change for m (the side to move on b is the engine's):
// minus the penalty of the strongest request m breaks, plus the bonus for a
// capture of a wanted type. 0 in crazyhouse and with no request standing.
int partnerRequestBias(Board& b, Move m);

// The share of its usual time a bughouse move takes: kFastMoveShare after
// "fast", else 1.
double partnerPaceShare();

// The one piece `side` drops in `line` beyond what `hand` holds of it (the
// real hand; the search lets both sides drop pieces the partners are
// expected to pass); kEmpty when the line needs no such piece or more than
// one. `mover` plays line[0], the sides alternate after it.
PieceType onlyMissingDrop(const Holdings& hand, Colour side, Colour mover, const Move* line, int length);

// Scores at least this far from 0 decide the game: a mate, or a side left
// with no move until a piece comes.
constexpr int kDecisiveScore = 15000;

// After a root search of gameBoard's position in bughouse (best move, its
// score for the side to move, the principal variation in ctx.stack.pv[0]): when
// the line decides the game for the engine with one piece it does not hold,
// asks the partner for it ("++n" and plain words); when it decides it for the
// opponent with one piece the opponent does not hold, tells the partner not
// to give that piece away ("---n" and plain words). Once per game and piece.
void tellPartnerNeeds(SearchContext& ctx, Move best, int score);
// A new game: every need may be told again.
void resetTeamPlay(TeamPlayState& told);

// --- Sits the engine asks of its partner ------------------------------------
// A request's tells; "go" ends each (the release tells).
constexpr const char* kSitInTroubleTell = "sit (I am in trouble)";
constexpr const char* kSitOpponentWaitsTell = "sit (my opponent is waiting for something)";
constexpr const char* kGoOkTell = "go (I am ok)";
constexpr const char* kGoClockTell = "go (watch your time)";
// No sit the engine asks for lasts longer than this, whatever the clocks.
constexpr int kMostAskedSitMs = 12000;

// How long the partner may sit for the engine: what its clock can spare
// against its opponent's by the engine's own clock guard (sitReserveMs), up
// to kMostAskedSitMs. The partner's clocks as its last "time"/"otim" tells
// gave them; before any came, the engine's own two stand in for them.
int askedSitAllowanceMs(int partnerClockMs, int partnerOpponentClockMs);

// Asks the partner to sit (its tell) and starts the request's clock.
void askPartnerToSit(SitAsk why);
// Ends a standing request with the tell (and a sit the partner said it does
// for the engine: the "go" it is owed). Nothing without a request.
void releaseSitRequest(const char* tell);

// True when the opponent to move on b waits for a piece the partner could
// keep from it: it has no legal move, or a drop of a piece it does not hold
// would mate. b is left as it was.
bool opponentWaitsForPiece(Board& b);

// The opponent's turn in bughouse, each pass of the main loop: after 10 s of
// its thinking, asks the partner to sit when the board shows it waits for a
// piece; a standing request is released when the opponent no longer waits
// (it moved, or got what it waited for) and by followSitRequest.
void followOpponentTurn(SearchContext& ctx);
// While a request holds: its tell again every kRequestRepeatMs, and "go" once
// the partner has sat the time the clocks allow.
void followSitRequest();
