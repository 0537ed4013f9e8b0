// The classic profile's instance of the profile record (search/profile.h):
// the original engine's search (search/classic), evaluation (eval/classic)
// and clock, kept exact as a frozen reference. Its bench signature
// (tests/bench.signature, "quillmoor bench classic") guards it; new strength
// work goes into the strong profile only.
#pragma once

#include "search/profile.h"

namespace classic {
const SearchProfile& profile();
}
