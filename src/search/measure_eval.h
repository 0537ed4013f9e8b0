// TEMPORARY MEASURING SWITCH, to be replaced when the strong search arrives:
// the classic search evaluates with evalStrong under the strong profile, so
// that the strong evaluation can be measured in matches against the classic
// one. Under the classic profile it is eval() exactly as before.
#pragma once

#include "eval/eval.h"
#include "eval/strong_eval.h"
#include "search/context.h"

inline int measuredEval(const SearchContext& ctx) {
    return ctx.profile == Profile::Strong ? evalStrong(ctx.board) : eval(ctx.board);
}
