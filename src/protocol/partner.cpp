#include "protocol/partner.h"

#include <strings.h>

#include "board/board.h"
#include "notation/notation.h"
#include "shell/console.h"
#include "shell/settings.h"

namespace {

bool same(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

}  // namespace

void partnerHelp(const char* topic) {
    if (same(topic, "intro")) {
        output("tellics ptell Hi.  Thanks for being my partner.  Tell me \"help\" for the commands I understand "
               "and please visit http://quillmoor.example.net/bughouse\n");
    } else if (same(topic, "sitting") || same(topic, "frozen")) {
        output("tellics ptell if you tell me that you are sitting I know that no stuff comes for me or my opponent. \n");
    } else if (same(topic, "sit") || same(topic, "go")) {
        output("tellics ptell sit means to sit, go means to stop sitting. \n");
    } else if (same(topic, "flag")) {
        output("tellics ptell Use flag to tell me to flag my opponent (I usally have autoflag on, but sometimes I "
               "forget).\n");
    } else if (same(topic, "abort")) {
        output("tellics ptell Use abort to make me offer or accept an abort request\n");
    } else if (topic[0] == '\0') {
        output("tellics ptell I understand the following commands:  sitting/frozen, sit, go/move, flag and abort. "
               "Also If you tell me a move then I'll play it. Tell me help <the command> for help on that "
               "command.\n");
    } else {
        outputf("tellics ptell Sorry I don't have help on %s\n", topic);
    }
}

int handlePartnerTell(const char* word1, const char* word2) {
    if (same(word1, "help")) {
        partnerHelp(word2);
        return 1;
    }
    // In crazyhouse there is no team: tells during a game are ignored.
    if (crazyhouse == 1 && gameInProgress) return 1;

    // A told move is taken whoever is to move; the move search tests its
    // legality when it comes to play it.
    if (word1[0] != '\0') {
        Move m = textToMove(gameBoard, word1);
        if (isRealMove(m)) {
            takePartnerMove(m);
            return 0;
        }
    }
    if (same(word1, "sitting") || same(word1, "frozen")) {
        partnerSitting = 1;  // no pieces will come to either board
        clearSitting();
        return 0;
    }
    if (same(word1, "sit")) {
        partnerSaysSit();
        return 0;
    }
    if (same(word1, "go")) {
        partnerSaidGo = 1;
        clearSitting();
        interruptSearch();  // no longer sitting, so this stops a ponder search too
        return 0;
    }
    if (same(word1, "flag")) {
        output("tellics flag\n");
        return 0;
    }
    if (same(word1, "cancel")) {
        partnerSitting = 0;
        engineSitting = 0;
        sittingAnnounced = 0;
        return 0;
    }
    if (same(word1, "abort")) {
        output("tellics abort\n");
        return 0;
    }
    if (same(word1, "hi") || same(word1, "hello") || same(word1, "hiya") || same(word1, "hi!")) {
        output("tellics ptell hi!\n");
        return 1;
    }
    return -1;
}
