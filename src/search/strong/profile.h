// The strong profile's instance of the profile record (search/profile.h):
// the default engine's search (search/strong), evaluation (eval/strong and
// the net, eval/nnue), clock and helper threads. Its bench signature is
// tests/bench-strong.signature ("quillmoor bench").
#pragma once

#include "search/profile.h"

namespace strong {
const SearchProfile& profile();
}
