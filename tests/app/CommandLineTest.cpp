/*
 * Checks ParseCommandLine on its own, without starting a game: each parsing test hands it a list
 * of arguments and reads the ParseResult that comes back. An empty error means the options can be
 * used; otherwise the text must mention what was refused. The help text is checked apart from the
 * parser, by looking for the flags in it.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace rc {
namespace {

TEST(CommandLine, GoodFlagsSetTheirOptions) {
    ParseResult r = ParseCommandLine({"--headless", "--data-dir", "/tmp/d", "--scene", "FreeFlight", "--frames", "12",
                                      "--dt", "0.02", "--screen", "1920x1080", "--dpi", "400", "--platform", "android",
                                      "--seed", "42", "--script", "s.json", "--dump-state", "o.json", "--log-level",
                                      "debug"});
    ASSERT_EQ(r.error, "");
    const Options& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.scene, "FreeFlight");
    EXPECT_EQ(o.frames, 12);
    // Not given, so it stays unset instead of becoming 0. The two limits exclude each other, as
    // the refusal cases check.
    EXPECT_FALSE(o.seconds.has_value());
    EXPECT_DOUBLE_EQ(o.dt, 0.02);
    EXPECT_EQ(o.screenWidth, 1920);
    EXPECT_EQ(o.screenHeight, 1080);
    EXPECT_FLOAT_EQ(*o.dpi, 400.0f);
    EXPECT_EQ(o.platform, "android");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.script, "s.json");
    EXPECT_EQ(o.dumpState, "o.json");
    EXPECT_EQ(o.logLevel, "debug");
}

TEST(CommandLine, DefaultsWithoutFlags) {
    ParseResult r = ParseCommandLine({});
    ASSERT_EQ(r.error, "");
    EXPECT_FALSE(r.options.headless);
    EXPECT_EQ(r.options.scene, "Menu");
    EXPECT_NEAR(r.options.dt, 1.0 / 30.0, 1e-12);
    EXPECT_EQ(r.options.screenWidth, 1280);
    EXPECT_EQ(r.options.screenHeight, 720);
    EXPECT_EQ(r.options.platform, "desktop");
}

TEST(CommandLine, BadInputIsRefusedWithAMessage) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    // Several values sit just outside what is accepted: a dt of 0 or 2 fails where 0.02 passes,
    // 12x has a letter after its number, and 0x100 is a screen of zero width.
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--frames"}, "--frames"},
        {{"--frames", "-3"}, "--frames"},
        {{"--frames", "12x"}, "--frames"},
        {{"--seconds", "nan"}, "--seconds"},
        {{"--dt", "0"}, "--dt"},
        {{"--dt", "2"}, "--dt"},
        {{"--screen", "1920"}, "--screen"},
        {{"--screen", "0x100"}, "--screen"},
        {{"--dpi", "-1"}, "--dpi"},
        {{"--platform", "ios"}, "--platform"},
        {{"--log-level", "loud"}, "--log-level"},
        {{"--seed", "abc"}, "--seed"},
        {{"--frames", "10", "--seconds", "2"}, "together"},
        {{"--data-dir"}, "--data-dir"},
    };
    for (const Case& c : cases) {
        ParseResult r = ParseCommandLine(c.args);
        SCOPED_TRACE(c.args[0]);
        // Searching an empty error gives npos, so input that was accepted by mistake fails here
        // too.
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
    }
}

TEST(CommandLine, UsageListsEveryFlag) {
    const std::string usage = UsageText();
    // The list is kept by hand, so a new flag is checked only once it is added here.
    for (const char* flag : {"--headless", "--data-dir", "--scene", "--frames", "--seconds", "--dt", "--screen", "--dpi",
                             "--platform", "--seed", "--script", "--dump-state", "--log-level", "--help"})
        EXPECT_NE(usage.find(flag), std::string::npos) << flag;
}

}  // namespace
}  // namespace rc
