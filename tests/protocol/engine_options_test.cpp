// The options of the one option table (EvalFile, BughouseEvalFile, UseNet)
// through each front end: the console's commands, UCI's option lines and
// setoption, protocol 2's option: a net loaded from a file, a missing or
// broken one refused with the net in use kept, no net, each of the two net
// options leaving the other's slot alone, and the choice between net and
// hand-written evaluation.
#include <cstdio>
#include <string>

#include "engine_fixture.h"
#include "eval/nnue/embedded.h"
#include "eval/nnue/network.h"
#include "eval/nnue/nnue_fixture.h"
#include "support/scratch_dir.h"

namespace qmtest {
namespace {

// Drives the net options through three entry points and compares both the text that comes back and
// the state of the two net slots. The fixture first writes one usable net per slot, a truncated
// one and one with another hidden size, and the tests then name these files in commands. Console
// lines go through run, UCI lines through frontend, and protocol 2 lines through frontendCommand,
// and all of them end in the shared captured string. The nets are global state, so the steps
// inside a test build on each other and TearDown unloads what they left.
class EngineOptions : public UciFrontendTest {
protected:
    // The base SetUp comes first because it resets the engine and installs the dispatcher and the
    // output capture. A fatal failure here, also one raised inside writeNet, makes GoogleTest skip
    // the test body, so no test runs against files that were not written.
    void SetUp() override {
        UciFrontendTest::SetUp();
        ASSERT_TRUE(scratch.ready());
        writeNet("good.nnue", nnuetest::netImage(nnuetest::randomWeights(8)));
        std::vector<unsigned char> broken = nnuetest::netImage(nnuetest::randomWeights(8));
        // Cutting the image in half gives the sizes quoted in the refusals: 427552 / 2 = 213776
        // bytes. The header at the front is left as it was, so it is the length that gives the
        // file away.
        broken.resize(broken.size() / 2);
        writeNet("half.nnue", broken);
        writeNet("bughouse.nnue", nnuetest::netImage(nnuetest::randomWeights(9)));
        nnuetest::Header wide;
        // Only the header's hidden size is changed, which yields the refusal "hidden is 512, not
        // 256". This covers a file refused for its shape rather than for its length.
        wide.fields[2] = 512;  // hidden
        writeNet("wide.nnue", nnuetest::netImage(nnuetest::randomWeights(9), wide));
    }
    void TearDown() override {
        nnuetest::unloadNets();
        UciFrontendTest::TearDown();
    }
    // The names are relative, so the files land in the current directory, where the commands under
    // test look up the same bare names. The function returns void because the ASSERT macros leave
    // it with a plain return.
    static void writeNet(const char* name, const std::vector<unsigned char>& bytes) {
        std::FILE* f = std::fopen(name, "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    // Counterpart of run for lines that must pass the front-end dispatcher instead of going
    // straight to interpretCommand. The line is copied because the handler takes a writable
    // buffer; snprintf cuts text longer than kLineSize - 1 and still terminates it. Clearing
    // captured first means the result holds this line's output alone.
    std::string frontend(const std::string& text) {
        captured.clear();
        char buffer[kLineSize];
        std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
        frontendInputLine(buffer);
        return captured;
    }
    // As a member it is constructed before SetUp writes the files and destroyed only after
    // TearDown has unloaded the nets.
    ScratchDirectory scratch{"qm-options"};
};

TEST_F(EngineOptions, TheConsoleLoadsRefusesAndDropsNets) {
    struct Case {
        const char* line;
        const char* output;
        const char* source;  // the net in use afterwards
    };
    const Case cases[] = {
        {"evalfile good.nnue", "EvalFile: net good.nnue loaded\n", "good.nnue"},
        {"evalfile missing.nnue",
         "Error (EvalFile): cannot open missing.nnue: No such file or directory; the net in use stays (good.nnue)\n",
         "good.nnue"},
        {"evalfile half.nnue", "Error (EvalFile): half.nnue: truncated: 213776 bytes, a net has 427552; the net in use "
                               "stays (good.nnue)\n",
         "good.nnue"},
        {"evalfile none", "EvalFile: no net: the strong profile evaluates by hand\n", ""},
        {"evalfile half.nnue",
         "Error (EvalFile): half.nnue: truncated: 213776 bytes, a net has 427552; the net in use stays (<none>)\n", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), c.output) << c.line;
        EXPECT_EQ(nnue::networkSource(), c.source) << c.line;
        // An empty source stands for an empty slot, so the name and the pointer must agree: a net
        // is active exactly when the expected source has a first character.
        EXPECT_EQ(nnue::activeNetwork() != nullptr, c.source[0] != '\0') << c.line;
    }
    // The built-in net, when the build has one; else a refusal.
    if (nnue::hasEmbeddedNetwork()) {
        EXPECT_EQ(run("evalfile embedded"), std::string("EvalFile: net ") + nnue::embeddedNetName() + " loaded\n");
    } else {
        EXPECT_EQ(run("evalfile embedded"),
                  "Error (EvalFile): no net is built into this binary; the net in use stays (<none>)\n");
        EXPECT_EQ(nnue::activeNetwork(), nullptr);
    }
}

// BughouseEvalFile fills the bughouse boards' slot with the words and
// messages of EvalFile: each refusal (a missing file, a truncated one, one
// of another shape) keeps the net it had, "none" empties it, and the
// crazyhouse slot's net stays what EvalFile loaded throughout.
TEST_F(EngineOptions, TheConsoleLoadsRefusesAndDropsTheBughouseNet) {
    ASSERT_EQ(run("evalfile good.nnue"), "EvalFile: net good.nnue loaded\n");
    // The pointer is kept as well as the name, so that a reload of the same file into the
    // crazyhouse slot would also be noticed below.
    const nnue::Network* crazyhouse = nnue::activeNetwork(nnue::NetSlot::Crazyhouse);
    struct Case {
        const char* line;
        const char* output;
        const char* source;  // the bughouse slot's net afterwards
    };
    const Case cases[] = {
        {"bughouseevalfile", "BughouseEvalFile: <none>\n", ""},
        {"bughouseevalfile bughouse.nnue", "BughouseEvalFile: net bughouse.nnue loaded\n", "bughouse.nnue"},
        {"bughouseevalfile missing.nnue",
         "Error (BughouseEvalFile): cannot open missing.nnue: No such file or directory; the net in use stays "
         "(bughouse.nnue)\n",
         "bughouse.nnue"},
        {"bughouseevalfile half.nnue",
         "Error (BughouseEvalFile): half.nnue: truncated: 213776 bytes, a net has 427552; the net in use stays "
         "(bughouse.nnue)\n",
         "bughouse.nnue"},
        {"bughouseevalfile wide.nnue",
         "Error (BughouseEvalFile): wide.nnue: hidden is 512, not 256; the net in use stays (bughouse.nnue)\n",
         "bughouse.nnue"},
        {"bughouseevalfile", "BughouseEvalFile: bughouse.nnue\n", "bughouse.nnue"},
        {"bughouseevalfile none", "BughouseEvalFile: no net: the strong profile evaluates bughouse boards by hand\n",
         ""},
        {"bughouseevalfile wide.nnue",
         "Error (BughouseEvalFile): wide.nnue: hidden is 512, not 256; the net in use stays (<none>)\n", ""},
        {"bughouseevalfile good.nnue", "BughouseEvalFile: net good.nnue loaded\n", "good.nnue"},
        // The default a GUI shows and sends back.
        {"bughouseevalfile <none>", "BughouseEvalFile: no net: the strong profile evaluates bughouse boards by hand\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(c.line), c.output);
        EXPECT_EQ(nnue::networkSource(nnue::NetSlot::Bughouse), c.source);
        EXPECT_EQ(nnue::activeNetwork(nnue::NetSlot::Bughouse) != nullptr, c.source[0] != '\0');
        // Checked after each row, refusals included, because both options share their words and
        // messages and a mix-up of slots would not show in the output.
        EXPECT_EQ(nnue::activeNetwork(nnue::NetSlot::Crazyhouse), crazyhouse);
        EXPECT_EQ(nnue::networkSource(nnue::NetSlot::Crazyhouse), "good.nnue");
    }
    // "embedded" is the bughouse slot's own built-in net; the crazyhouse one
    // goes in by its name.
    const char* bughouseBuiltIn = nnue::embeddedNetName(nnue::NetSlot::Bughouse);
    if (nnue::hasEmbeddedNetwork(nnue::NetSlot::Bughouse)) {
        EXPECT_EQ(run("bughouseevalfile embedded"), std::string("BughouseEvalFile: net ") + bughouseBuiltIn + " loaded\n");
        EXPECT_EQ(nnue::networkSource(nnue::NetSlot::Bughouse), bughouseBuiltIn);
        // Emptying the slot in between makes the load by name prove itself; otherwise the source
        // would already be the built-in net's name.
        EXPECT_EQ(run("bughouseevalfile none"),
                  "BughouseEvalFile: no net: the strong profile evaluates bughouse boards by hand\n");
        EXPECT_EQ(run(std::string("bughouseevalfile ") + bughouseBuiltIn),
                  std::string("BughouseEvalFile: net ") + bughouseBuiltIn + " loaded\n");
        EXPECT_EQ(nnue::networkSource(nnue::NetSlot::Bughouse), bughouseBuiltIn);
    } else {
        // The slot is empty already after the last row, so this also shows that "none" on an empty
        // slot gives the same answer as on a filled one.
        EXPECT_EQ(run("bughouseevalfile none"),
                  "BughouseEvalFile: no net: the strong profile evaluates bughouse boards by hand\n");
        EXPECT_EQ(run("bughouseevalfile embedded"),
                  "Error (BughouseEvalFile): no bughouse net is built into this binary; the net in use stays (<none>)\n");
    }
    if (nnue::hasEmbeddedNetwork()) {
        const std::string name = nnue::embeddedNetName();
        EXPECT_EQ(run("bughouseevalfile " + name), "BughouseEvalFile: net " + name + " loaded\n");
        EXPECT_EQ(nnue::networkSource(nnue::NetSlot::Bughouse), name);
        // The crazyhouse slot still holds good.nnue here, so the two slots must point at different
        // networks even though this one now carries the crazyhouse built-in.
        EXPECT_NE(nnue::activeNetwork(nnue::NetSlot::Bughouse), nnue::activeNetwork(nnue::NetSlot::Crazyhouse));
    }
    EXPECT_EQ(nnue::networkSource(nnue::NetSlot::Crazyhouse), "good.nnue");
    // And EvalFile's "none" leaves the bughouse slot alone.
    ASSERT_EQ(run("bughouseevalfile bughouse.nnue"), "BughouseEvalFile: net bughouse.nnue loaded\n");
    EXPECT_EQ(run("evalfile none"), "EvalFile: no net: the strong profile evaluates by hand\n");
    EXPECT_EQ(nnue::networkSource(nnue::NetSlot::Bughouse), "bughouse.nnue");
}

TEST_F(EngineOptions, TheConsoleChoosesTheEvaluation) {
    EXPECT_TRUE(mode().useNet);
    EXPECT_EQ(run("usenet"), "UseNet: on\n");
    EXPECT_EQ(run("usenet off"), "UseNet: off\n");
    EXPECT_FALSE(mode().useNet);
    // A word that is neither on nor off is quoted in the error, and the unchanged setting is
    // reported after it. It is tried while the setting is off, so falling back to the default, on,
    // would be caught.
    EXPECT_EQ(run("usenet maybe"), "Error (usenet must be on or off): maybe\nUseNet: off\n");
    EXPECT_FALSE(mode().useNet);
    EXPECT_EQ(run("usenet 1"), "UseNet: on\n");
    EXPECT_TRUE(mode().useNet);
}

TEST_F(EngineOptions, UciListsAndSetsThem) {
    // The listing holds other lines too, so the options are searched for in it. Their defaults are
    // taken before any net is loaded and compared with the second listing below.
    const std::string listed = frontend("uci");
    EXPECT_NE(listed.find("option name EvalFile type string default <none>\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("option name BughouseEvalFile type string default <none>\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("option name UseNet type check default true\n"), std::string::npos) << listed;
    EXPECT_EQ(frontend("setoption name BughouseEvalFile value bughouse.nnue"),
              "info string net bughouse.nnue loaded\n");
    EXPECT_EQ(nnue::networkSource(nnue::NetSlot::Bughouse), "bughouse.nnue");
    // UCI carries the same refusal text as the console, but behind "info string" and without the
    // option's name in front.
    EXPECT_EQ(frontend("setoption name BughouseEvalFile value half.nnue"),
              "info string half.nnue: truncated: 213776 bytes, a net has 427552; the net in use stays (bughouse.nnue)\n");
    EXPECT_EQ(nnue::networkSource(nnue::NetSlot::Bughouse), "bughouse.nnue");
    EXPECT_EQ(frontend("setoption name EvalFile value good.nnue"), "info string net good.nnue loaded\n");
    EXPECT_EQ(nnue::networkSource(), "good.nnue");
    EXPECT_EQ(frontend("setoption name EvalFile value missing.nnue"),
              "info string cannot open missing.nnue: No such file or directory; the net in use stays (good.nnue)\n");
    EXPECT_EQ(nnue::networkSource(), "good.nnue");
    // The name is given in lower case on purpose: it must match UseNet all the same, and a check
    // option that was set says nothing.
    EXPECT_EQ(frontend("setoption name usenet value false"), "");
    EXPECT_FALSE(mode().useNet);
    // The default shown in the listing is the current value, not the start-up one: after the loads
    // above it names good.nnue and bughouse.nnue.
    const std::string after = frontend("uci");
    EXPECT_NE(after.find("option name EvalFile type string default good.nnue\n"), std::string::npos) << after;
    EXPECT_NE(after.find("option name BughouseEvalFile type string default bughouse.nnue\n"), std::string::npos)
        << after;
    EXPECT_EQ(frontend("setoption name BughouseEvalFile value none"),
              "info string no net: the strong profile evaluates bughouse boards by hand\n");
    EXPECT_EQ(nnue::activeNetwork(nnue::NetSlot::Bughouse), nullptr);
    EXPECT_EQ(nnue::networkSource(nnue::NetSlot::Crazyhouse), "good.nnue");
}

TEST_F(EngineOptions, ProtocolTwoSetsThemByName) {
    captured.clear();
    // An array rather than a literal, because frontendCommand takes a writable line. The switch
    // must come first, as the option lines below are sent in protocol 2's form.
    char level[] = "protocol 2";
    frontendCommand(level);
    auto send = [](const char* text) {
        captured.clear();
        char buffer[kLineSize];
        std::snprintf(buffer, sizeof buffer, "%s", text);
        frontendCommand(buffer);
        return captured;
    };
    // Success is silent in this dialect, so the source has to be checked to see that the net went
    // in. Refusals do write, with the option's name as on the console.
    EXPECT_EQ(send("option EvalFile=good.nnue"), "");
    EXPECT_EQ(nnue::networkSource(), "good.nnue");
    EXPECT_NE(send("option EvalFile=missing.nnue").find("Error (EvalFile): cannot open missing.nnue"), std::string::npos);
    EXPECT_EQ(nnue::networkSource(), "good.nnue");
    EXPECT_EQ(send("option BughouseEvalFile=bughouse.nnue"), "");
    EXPECT_EQ(nnue::networkSource(nnue::NetSlot::Bughouse), "bughouse.nnue");
    EXPECT_NE(send("option BughouseEvalFile=wide.nnue").find("Error (BughouseEvalFile): wide.nnue: hidden is 512"),
              std::string::npos);
    EXPECT_EQ(nnue::networkSource(nnue::NetSlot::Bughouse), "bughouse.nnue");
    EXPECT_EQ(nnue::networkSource(nnue::NetSlot::Crazyhouse), "good.nnue");
    EXPECT_EQ(send("option UseNet=0"), "");
    EXPECT_FALSE(mode().useNet);
    // One search string for three lines also fixes their order and that nothing stands between
    // them. The values are the current ones: UseNet was set to 0 above and shows as -check 0.
    EXPECT_NE(send("protover 2").find("feature option=\"EvalFile -file good.nnue\"\n"
                                      "feature option=\"BughouseEvalFile -file bughouse.nnue\"\n"
                                      "feature option=\"UseNet -check 0\"\n"),
              std::string::npos);
}

}  // namespace
}  // namespace qmtest
