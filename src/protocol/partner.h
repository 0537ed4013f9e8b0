// The engine's side of the bughouse partner dialogue: what the partner tells
// it through the server ("ptell" lines), in its own words and in those of
// other engines and of players on chess servers, and the help texts, greeting
// and "Sorry" it sends back.
#pragma once

// Acts on a partner's tell, the text after "ptell" (free text: any bytes,
// any case; only its first words are read).
// Returns 1 when the tell was answered or needs no answer (greetings,
// acknowledgements, apologies, other engines' notes on themselves), 0 when it
// was acted upon, -1 when no rule applies (answerNotUnderstood then answers).
int handlePartnerTell(const char* text);

// The answer to a tell no rule understood: "Sorry , I didn't understand" and
// its first two words (printable characters only, cut short). Not for a blank
// tell, nor for a line already answered so this game (the last few are
// remembered), nor after a handful of answers in one game.
void answerNotUnderstood(const char* text);

// Writes the help text for a topic ("intro" is the greeting sent when a
// partner is announced; an empty topic lists the commands understood).
void partnerHelp(const char* topic);

// A new game: the lines answered and the tells sent are forgotten.
void resetPartnerTalkForGame();
// A new partner: the greeting is owed again as well.
void resetPartnerTalk();
