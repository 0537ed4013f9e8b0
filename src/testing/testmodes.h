// The two command-line modes that replay the board-A game of a BGPN file:
// "test" searches the positions reached and prints the engine's suggestions
// and search statistics; "speedtest" times make/unmake, eval and the
// non-capture generator over the replayed game. The process entry calls them
// after the ordinary start-up with its whole argument vector (argv[1] is the
// mode word) and then ends with exit status 0 whatever they return.
#pragma once

// quillmoor test <input file> [<position number> <colour>]
// Result 1 after printing the usage text, else 0.
int runTestSuite(int argc, char** argv);

// quillmoor speedtest <input file>
// Result 1 after printing the usage text, else 0.
int runSpeedTest(int argc, char** argv);
