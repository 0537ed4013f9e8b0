// The bughouse partner dialogue through the engine binary, as an interface
// program would hold it: lines to standard input, replies read back from
// standard output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

}  // namespace
