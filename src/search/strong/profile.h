// The strong profile's instance of the profile record (search/profile.h).
#pragma once

#include "search/profile.h"

namespace strong {
const SearchProfile& profile();
}
