// Tools for the strong evaluation, outside the engine:
//
//   qm_strongtool speed <games.pgn|.bgpn>   evals per second of classic::eval() and
//       evalStrong() over the positions of the games, interleaved, with the
//       median ratio of nine rounds;
//   qm_strongtool fit <games.pgn>...         a logistic fit of evalStrong to
//       the game results (coordinate descent on every tuned weight), printed
//       as the StrongWeights initialiser to paste into eval/strong/eval.h;
//   qm_strongtool terms <positions.fen> [crazyhouse|bughouse]   evalStrong
//       and its main terms per FEN line, from White's side, tab-separated, to
//       set beside another engine's scores of the same positions;
//   qm_strongtool net <net.nnue> <positions.fen> [crazyhouse|bughouse]   the
//       net's score and evalStrong per FEN line, from the side to move's view,
//       for checking a trainer's own forward pass against the engine's
//       integer inference.
//
// The last word of terms and net gives the rules the FEN lines are read
// and evaluated under: crazyhouse when it is left out; bughouse for the
// positions of bughouse boards, which may hold two sets' pieces.
//
// Games are read as move text: PGN tags and comments are skipped, move
// numbers, check marks and results dropped, each move resolved by the
// engine's own reader (short algebraic, drops, coordinates). A BGPN file
// gives its board-A moves ("1A. e4") the same way.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "eval/classic/eval.h"
#include "eval/shared/tables.h"
#include "eval/shared/terms.h"
#include "eval/nnue/accumulator.h"
#include "eval/nnue/network.h"
#include "eval/strong/eval.h"
#include "movegen/legality.h"
#include "notation/fen.h"
#include "notation/notation.h"
#include "core/settings.h"

namespace {

struct Game {
    std::vector<Move> moves;
    double whiteScore;  // 1, 0.5 or 0
};

Board& scratchBoard() {
    static Board b;  // far too large for the stack
    return b;
}

void startBoard(Board& b, Rules rules = Rules::Crazyhouse) {
    b.resetBoard();
    useRules(b, rules);
}

// Strips a token to its move text, or returns false for a token that is no
// move (a move number, a result).
bool moveText(std::string& token) {
    // "12." / "12..." / "1A." move numbers; BGPN numbers carry a board letter.
    const std::size_t dot = token.find('.');
    if (dot != std::string::npos) token = token.substr(token.find_last_of('.') + 1);
    if (token.empty()) return false;
    if (token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*") return false;
    while (!token.empty() && std::strchr("+#!?", token.back())) token.pop_back();
    return !token.empty();
}

// Reads every game of a PGN file (results from the Result tag; games without
// a decided or drawn result are skipped). Moves the reader cannot resolve end
// that game's move list.
std::vector<Game> readGames(const char* path) {
    std::ifstream in(path);
    std::vector<Game> games;
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return games;
    }
    std::string line, text, result;
    auto finish = [&] {
        if (text.empty()) return;
        Game g;
        g.whiteScore = result == "1-0" ? 1.0 : result == "0-1" ? 0.0 : 0.5;
        const bool known = result == "1-0" || result == "0-1" || result == "1/2-1/2";
        Board& b = scratchBoard();
        startBoard(b);
        // Comments in braces may span lines; drop them first.
        std::string plain;
        int depth = 0;
        for (char ch : text) {
            if (ch == '{') ++depth;
            else if (ch == '}') depth = depth > 0 ? depth - 1 : 0;
            else if (depth == 0) plain += ch;
        }
        std::istringstream words(plain);
        std::string token;
        while (words >> token) {
            // BGPN: only board A's moves ("1A." numbers, lower case for Black).
            if (token.size() > 1 && token.back() == '.' && (std::strchr("bB", token[token.size() - 2]))) {
                words >> token;  // skip board B's move
                continue;
            }
            if (!moveText(token)) continue;
            const Move m = textToMove(b, token.c_str());
            if (m == kNoMove || !isLegalMove(b, m) || b.ply > kMaxPly - 4) break;
            b.makeMove(m);
            g.moves.push_back(m);
        }
        if (known || g.moves.size() > 0) games.push_back(g);
        text.clear();
        result = "*";
    };
    result = "*";
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            if (!text.empty()) finish();
            if (line.rfind("[Result \"", 0) == 0) result = line.substr(9, line.find('"', 9) - 9);
            continue;
        }
        text += line;
        text += ' ';
    }
    finish();
    return games;
}

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Replays every game, calling `visit` on each position after a move; the
// walk itself is the same for every evaluator, so its cost is measured alone
// and taken off.
template <typename Visit>
long long walk(const std::vector<Game>& games, Visit visit) {
    Board& b = scratchBoard();
    long long positions = 0;
    for (const Game& g : games) {
        startBoard(b);
        for (Move m : g.moves) {
            b.makeMove(m);
            visit(b);
            ++positions;
        }
    }
    return positions;
}

int runSpeed(const char* path) {
    const std::vector<Game> games = readGames(path);
    if (games.empty()) return 1;
    long long sink = 0;
    constexpr int kRounds = 9;
    long long positions = walk(games, [](const Board&) {});
    // About two million evaluations per timing, whatever the file's size.
    const int kPasses = int(std::max(1LL, 2000000 / positions));
    std::vector<double> classic, strong, ratio;
    for (int round = 0; round < kRounds; ++round) {
        auto t = std::chrono::steady_clock::now();
        for (int p = 0; p < kPasses; ++p) walk(games, [&](const Board& b) { sink += b.ply; });
        const double base = secondsSince(t);
        t = std::chrono::steady_clock::now();
        for (int p = 0; p < kPasses; ++p) walk(games, [&](const Board& b) { sink += classic::eval(b); });
        const double tc = secondsSince(t) - base;
        t = std::chrono::steady_clock::now();
        for (int p = 0; p < kPasses; ++p) walk(games, [&](const Board& b) { sink += evalStrong(b); });
        const double ts = secondsSince(t) - base;
        const double calls = double(positions) * kPasses;
        classic.push_back(calls / tc);
        strong.push_back(calls / ts);
        ratio.push_back(ts / tc);
        std::printf("round %d: eval %.2f M/s, evalStrong %.2f M/s, time ratio %.2f\n", round + 1, calls / tc / 1e6,
                    calls / ts / 1e6, ts / tc);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("%lld positions x %d passes; median: eval %.2f M/s, evalStrong %.2f M/s, evalStrong takes %.2fx "
                "the time of classic::eval (checksum %lld)\n",
                positions, kPasses, median(classic) / 1e6, median(strong) / 1e6, median(ratio), sink);
    return 0;
}

// Every tuned integer, as a list of pointers into one weights record.
std::vector<int*> tunedValues(StrongWeights& w) {
    std::vector<int*> values;
    for (const StrongWeightField& f : kStrongWeightFields) {
        if (!f.tuned) continue;
        if (f.scalar) {
            values.push_back(&(w.*f.scalar));
        } else {
            // Pawn..queen; the pawn has no mobility, knights no contact check.
            for (PieceType t = kPawn; t <= kQueen; ++t) {
                if (f.table == &StrongWeights::mobility && t == kPawn) continue;
                if (f.table == &StrongWeights::contactCheck && t == kKnight) continue;
                values.push_back(&(w.*f.table)[t]);
            }
        }
    }
    return values;
}

// Mean squared error of the predicted score, 1 / (1 + 10^(-k e / 400)) with e
// from White's view, against each position's game result. Only positions a
// static score can judge: past the first eight plies (the openings), the side
// to move not in check, and the last move not a capture (a recapture pending
// would fit the tempo to the exchange).
double meanError(const std::vector<Game>& games, const StrongWeights& w, double k) {
    Board& b = scratchBoard();
    double sum = 0;
    long long n = 0;
    for (const Game& g : games) {
        startBoard(b);
        for (std::size_t i = 0; i < g.moves.size(); ++i) {
            b.makeMove(g.moves[i]);
            if (i < 8 || kingAttackers(b, b.sideToMove) != 0 || b.history[b.ply - 1].captured != kEmpty) continue;
            const int e = evalStrong(b, w);
            const double white = b.sideToMove == kWhite ? e : -e;
            const double predicted = 1.0 / (1.0 + std::pow(10.0, -k * white / 400.0));
            const double d = g.whiteScore - predicted;
            sum += d * d;
            ++n;
        }
    }
    return n ? sum / double(n) : 0;
}

void printWeights(const StrongWeights& w) {
    for (const StrongWeightField& f : kStrongWeightFields) {
        if (f.scalar) {
            std::printf("    int %s = %d;\n", f.name, w.*f.scalar);
        } else {
            std::printf("    int %s[7] = {", f.name);
            for (int t = 0; t < 7; ++t) std::printf("%s%d", t ? ", " : "", (w.*f.table)[t]);
            std::printf("};\n");
        }
    }
}

int runFit(int count, char** paths) {
    std::vector<Game> games;
    for (int i = 0; i < count; ++i) {
        std::vector<Game> more = readGames(paths[i]);
        games.insert(games.end(), more.begin(), more.end());
    }
    long long positions = 0;
    for (const Game& g : games) positions += long(g.moves.size());
    std::printf("%zu games, %lld positions\n", games.size(), positions);
    if (games.empty()) return 1;

    StrongWeights w = kStrongWeights;
    // 1. The scale k that fits the current weights best (a coarse scan, then
    // a finer one around the best).
    double k = 1.0, best = meanError(games, w, k);
    for (double step : {0.2, 0.05, 0.01}) {
        for (double c = std::max(0.05, k - 5 * step); c <= k + 5 * step; c += step) {
            const double e = meanError(games, w, c);
            if (e < best) best = e, k = c;
        }
    }
    std::printf("k %.3f, error %.6f with the current weights\n", k, best);

    // 2. Coordinate descent: each weight tried one step up and down, a step
    // kept while it lowers the error; large values move in steps of 5. The
    // positions of a few hundred fast games cannot tell every weight apart,
    // so the error carries a pull towards the hand-set values (relative to
    // their size) and no weight turns negative: every term is a penalty or a
    // bonus by its meaning, never the other way round.
    std::vector<int*> values = tunedValues(w);
    StrongWeights start = w;
    const std::vector<int*> initial = tunedValues(start);
    constexpr double kPull = 2e-4;
    auto objective = [&](double fitError) {
        double pull = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double scale = std::max(10, std::abs(*initial[i]));
            const double d = (*values[i] - *initial[i]) / scale;
            pull += d * d;
        }
        return fitError + kPull * pull;
    };
    best = objective(best);
    for (int pass = 1; pass <= 20; ++pass) {
        bool improved = false;
        for (int* v : values) {
            const int step = std::abs(*v) >= 50 ? 5 : 1;
            for (int direction : {1, -1}) {
                bool moved = false;
                for (;;) {
                    *v += direction * step;
                    if (*v < 0) {
                        *v -= direction * step;
                        break;
                    }
                    const double e = objective(meanError(games, w, k));
                    if (e < best) {
                        best = e;
                        moved = improved = true;
                    } else {
                        *v -= direction * step;
                        break;
                    }
                }
                if (moved) break;
            }
        }
        std::printf("pass %d: error %.6f\n", pass, best);
        std::fflush(stdout);
        if (!improved) break;
    }
    std::printf("fitted weights (k %.3f, error %.6f, objective %.6f):\n", k, meanError(games, w, k), best);
    printWeights(w);
    return 0;
}

// Calls `perPosition` with each position of a FEN file, one a line, read
// under `rules`, after `header`; "illegal" for a line readFen refuses.
template <typename PerPosition>
int forEachFenLine(const char* path, Rules rules, const char* header, PerPosition perPosition) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    std::printf("%s\n", header);
    Board& b = scratchBoard();
    std::string line;
    while (std::getline(in, line)) {
        startBoard(b, rules);
        if (readFen(b, line.c_str()) != FenResult::Ok) {
            std::printf("illegal\n");
            continue;
        }
        perPosition(b);
    }
    return 0;
}

// One line per position: evalStrong, material, the king danger units and
// penalties of White and Black, mobility and piece-square sums (White minus
// Black), all in White's view.
int runTerms(const char* path, Rules rules) {
    return forEachFenLine(path, rules, "eval\tmaterial\twhiteUnits\tblackUnits\twhitePenalty\tblackPenalty\tmobility\tpieceSquare",
                          [](Board& b) {
                              const int score = b.sideToMove == kWhite ? evalStrong(b) : -evalStrong(b);
                              std::printf("%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", score, strongMaterial(b),
                                          kingDangerUnits(b, kWhite).units, kingDangerUnits(b, kBlack).units,
                                          kingPenalty(b, kWhite), kingPenalty(b, kBlack),
                                          strongMobility(b, kWhite) - strongMobility(b, kBlack), b.pieceSquare);
                          });
}

// One line per position: the net's score, then evalStrong, both for the side
// to move. The net goes into the slot the engine would evaluate the rules'
// boards with.
int runNet(const char* netPath, const char* path, Rules rules) {
    const nnue::NetSlot slot = rules == Rules::Bughouse ? nnue::NetSlot::Bughouse : nnue::NetSlot::Crazyhouse;
    std::string error;
    if (!nnue::loadNetworkFile(netPath, error, slot)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    static nnue::AccumulatorStack stack;
    return forEachFenLine(path, rules, "net\tevalStrong", [slot](Board& b) {
        std::printf("%d\t%d\n", nnue::evaluateNetwork(*nnue::activeNetwork(slot), b, stack, b.ply), evalStrong(b));
    });
}

// The rules of a command's last word: "crazyhouse" (also when it is left
// out) or "bughouse", whose FEN lines may hold the pieces of two sets.
bool readRules(int argc, char** argv, int words, Rules& rules) {
    rules = Rules::Crazyhouse;
    if (argc == words) return true;
    if (argc != words + 1) return false;
    if (std::strcmp(argv[words], "bughouse") == 0) rules = Rules::Bughouse;
    return rules == Rules::Bughouse || std::strcmp(argv[words], "crazyhouse") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    resetAllSettings();
    initAttackTables();
    buildKingZones();
    buildPieceSquareTables();
    if (argc == 3 && std::strcmp(argv[1], "speed") == 0) return runSpeed(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "fit") == 0) return runFit(argc - 2, argv + 2);
    Rules rules = Rules::Crazyhouse;
    if (argc >= 3 && std::strcmp(argv[1], "terms") == 0 && readRules(argc, argv, 3, rules))
        return runTerms(argv[2], rules);
    if (argc >= 4 && std::strcmp(argv[1], "net") == 0 && readRules(argc, argv, 4, rules))
        return runNet(argv[2], argv[3], rules);
    std::fprintf(stderr, "usage: qm_strongtool speed <games.pgn>\n       qm_strongtool fit <games.pgn>...\n"
                         "       qm_strongtool terms <positions.fen> [crazyhouse|bughouse]\n"
                         "       qm_strongtool net <net.nnue> <positions.fen> [crazyhouse|bughouse]\n");
    return 2;
}
