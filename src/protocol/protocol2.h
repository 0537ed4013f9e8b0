// The protocol-2 layer of the xboard dialogue, switched on by "protocol 2"
// (the default level is 1, which leaves every line to interpretCommand just
// as before). At level 2 this layer answers "protover" with the feature
// line and adds ping, setboard, memory, "exit" as leaving analysis, "." and a
// set of harmless GUI commands; a word that is neither a command nor a move
// is answered "Error (unknown command): %s".
#pragma once

// 1 (the default) or 2.
extern int protocolLevel;

// The one line sent in answer to "protover N" with N >= 2 at level 2.
extern const char* const kFeatureLine;

// "protocol N": N of 1 or 2 selects the level; anything else changes nothing.
void setProtocolLevel(const char* argument);

// Offers a line to the level-2 layer; true when the layer carried it out (the
// interpreter must then not see it), false when it is for the interpreter.
// Call only at level 2.
bool protocol2Command(const char* line);

// A word the level-2 layer takes and does nothing with ("accepted", "hint",
// "nopost", ...).
bool protocol2Ignores(const char* word);

// A ping that arrives while the engine is on move in a game is answered once
// its move is out; the polls call this to send such pongs when they are due.
void flushDeferredPongs();
// True while the owed pongs fill their buffer and the move they wait for is
// on its way (the engine is on move, does not sit, and has not yet decided
// on a move that did not go out): the front end then leaves further lines in
// the input queue. The search ends on its own clock or depth, the move goes
// out, the pongs follow and the lines are read in turn.
bool pongsHoldInput();
// Pongs still waiting (tests).
int deferredPongCount();
// Level back to 1 and no pongs waiting (tests).
void resetProtocol2();

// The "setboard" command: true when the position was taken.
bool setBoardFromFen(const char* fen);
