// The engine's side of the bughouse partner dialogue: what the partner tells
// it through the server ("ptell" lines), and the help texts and greeting it
// sends back.
#pragma once

// Acts on the first two words of a partner's tell.
// Returns 1 when the tell was answered or ignored, 0 when it was acted upon,
// -1 when no rule applies (the interpreter then answers that it did not
// understand).
int handlePartnerTell(const char* word1, const char* word2);

// Writes the help text for a topic ("intro" is the greeting sent when a
// partner is announced; an empty topic lists the commands understood).
void partnerHelp(const char* topic);
