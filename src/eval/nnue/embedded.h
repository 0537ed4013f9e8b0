// The net file built into the binary (CMake's QM_NET_FILE), if any: the
// build generates the definitions, empty when no net was given.
#pragma once

#include <cstddef>

namespace nnue {

const unsigned char* embeddedNetData();  // nullptr when none is built in
std::size_t embeddedNetSize();
const char* embeddedNetName();  // the file's name, "" when none

}  // namespace nnue
