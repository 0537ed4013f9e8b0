// The bughouse partner dialogue through the engine binary, as an interface
// program would hold it: lines to standard input, replies read back from
// standard output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/engine.h"
#include "support/engine_process.h"

namespace {

TEST(BinaryDialogue, BughousePartnerDialogue) {
    char dir[] = "/tmp/qm-bughouse-dialogue-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    qmtest::EngineProcess engine(dir, {}, {{"HOME", std::string(dir)}, {"DB_DIRECTORY", std::nullopt}});

    engine.sendLine("xboard");
    engine.sendLine("partner bob");
    ASSERT_TRUE(engine.expect("tellics ptell Hi.  Thanks for being my partner."));
    ASSERT_TRUE(engine.expect("\ntellics set formula f4 && f1 \ntellics unseek\n"));
    engine.sendLine("variant bughouse");
    ASSERT_TRUE(engine.expect("tellics kibitz Hello from Quillmoor 6c.Turbo2xaR3 \n"));

    engine.sendLine("ptell sit");
    ASSERT_TRUE(engine.expect("tellics ptell sitting\n"));
    engine.sendLine("ptell go");
    engine.sendLine("ptell flag");
    ASSERT_TRUE(engine.expect("tellics flag\n"));
    EXPECT_EQ(engine.seen, "tellics flag\n");  // "go" is acted upon without a reply
    engine.sendLine("ptell abort");
    ASSERT_TRUE(engine.expect("tellics abort\n"));
    engine.sendLine("ptell help sit");
    ASSERT_TRUE(engine.expect("tellics ptell sit means to sit, go means to stop sitting. \n"));

    // The engine plays White; a legal move told while it thinks ends the
    // thinking and is played, as the help text promises.
    engine.sendLine("time 60000");
    engine.sendLine("otim 60000");
    engine.sendLine("go");
    engine.sendLine("ptell g1f3");
    ASSERT_TRUE(engine.expect("move g1f3\n", qmtest::milliseconds(10000))) << engine.output();
    EXPECT_EQ(engine.seen.find("Sorry"), std::string::npos);

    engine.sendLine("ptell whatever now");
    ASSERT_TRUE(engine.expect("tellics ptell Sorry , I didn't understand whatever now\n"));
    engine.sendLine("ptell OK, thanks");
    engine.sendLine("partner");
    ASSERT_TRUE(engine.expect("tellics set formula f4 && f2\n"));
    EXPECT_EQ(engine.seen.find("Sorry"), std::string::npos);  // "OK," is not answered

    engine.sendLine("quit");
    engine.closeInput();
    EXPECT_EQ(engine.waitExit(qmtest::milliseconds(5000)), 0);
    std::filesystem::remove_all(dir);
}

// A partner that speaks as Sjeng and Fairy-Stockfish do: understood without
// a "Sorry", except for the one line nobody would understand, and the engine
// still plays its move.
TEST(BinaryDialogue, OtherEnginesVocabulary) {
    char dir[] = "/tmp/qm-bughouse-vocabulary-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    qmtest::EngineProcess engine(dir, {}, {{"HOME", std::string(dir)}, {"DB_DIRECTORY", std::nullopt}});

    engine.sendLine("xboard");
    engine.sendLine("variant bughouse");
    engine.sendLine("partner sjeng");
    ASSERT_TRUE(engine.expect("tellics ptell Hi.  Thanks for being my partner."));
    ASSERT_TRUE(engine.expect("tellics unseek\n"));

    const char* const tells[] = {
        "Hello! I am Sjeng and hope you enjoy playing with me.",
        "For help on some commands that I understand, ptell me 'help'",
        "Greetings.",
        "Ok, I sit next move. Tell me when to go.",
        "---q",
        "Mate in 4, give him no more pieces.",
        "You can trade freely.",
        "partner Fairy-Stockfish is an engine. Ask it 'help' for supported commands.",
        "time 5000",
        "otim 4800",
        "x",
        "Sorry, but I don't understand that command.",
        "I am forcedly mated (dead). Tell me 'go' to start moving into it.",
        "fly me to the moon",
        "FLY ME TO THE MOON",
    };
    for (const char* t : tells) engine.sendLine(std::string("ptell ") + t);
    engine.sendLine("ptell " + std::string(5000, '#') + " \x01\x7f\xff junk");
    engine.sendLine("ptell flag");  // a marker: every tell before it was read
    ASSERT_TRUE(engine.expect("tellics flag\n"));
    EXPECT_EQ(qmtest::countOf(engine.seen, "Sorry"), 2) << engine.seen;
    EXPECT_NE(engine.seen.find("tellics ptell Sorry , I didn't understand fly me\n"), std::string::npos);
    EXPECT_EQ(engine.seen.find("hi!"), std::string::npos);  // the greeting was the intro

    engine.sendLine("ptell help");
    ASSERT_TRUE(engine.expect("---n/++n (pieces)"));

    // With a dead partner nothing comes: the engine moves, and does not tell
    // the partner "go" (it would move into its mate).
    engine.sendLine("time 6000");
    engine.sendLine("otim 6000");
    engine.sendLine("go");
    ASSERT_TRUE(engine.expect("move ", qmtest::milliseconds(10000)));
    EXPECT_EQ(engine.seen.find("ptell go"), std::string::npos);

    engine.sendLine("quit");
    engine.closeInput();
    EXPECT_EQ(engine.waitExit(qmtest::milliseconds(5000)), 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
