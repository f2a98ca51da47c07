/*
 * Checks the text parsing used when the viewer starts or is handed a command: plain strings go in,
 * and the returned path, print flag, command list or extension is compared, with no window or real
 * file needed.
 */
#include <gtest/gtest.h>

#include "viewer/commandline.h"

using viewer::DdeCommand;

TEST(CommandLine, SwitchQuotesAndPath) {
    struct Case {
        const char* text;
        const char* path;
        bool print;
    } cases[] = {
        {"", "", false},
        {"/tmp/a.tif", "/tmp/a.tif", false},
        {"\"/tmp/with blank.tif\"", "/tmp/with blank.tif", false},
        {"-p /tmp/a.tif", "/tmp/a.tif", true},
        {"/p \"/tmp/b c.tif\"  ", "/tmp/b c.tif", true},
        {"-p", "", false},        // nothing left to print
        {"-p   ", "", false},
        {"/P /tmp/a.tif", "/P /tmp/a.tif", false},  // upper case is no switch
        {"-P x", "-P x", false},
        {"a\"b\"c", "abc", false},
    };
    for (const Case& c : cases) {
        auto r = viewer::parseCommandLine(c.text);
        EXPECT_EQ(r.path, c.path) << c.text;
        // The flag depends on a path being left: "-p" followed only by blanks gives an empty path
        // and false.
        EXPECT_EQ(r.printAndExit, c.print) << c.text;
    }
}

TEST(CommandLine, ArgumentsJoinedByBlanks) {
    const char* argv[] = {"viewer", "-p", "/tmp/a b.tif"};
    // The program name is dropped and no quotes are added, so the blank inside the last argument
    // looks the same as the one joining it to the switch.
    EXPECT_EQ(viewer::joinArguments(3, argv), "-p /tmp/a b.tif");
    EXPECT_EQ(viewer::joinArguments(1, argv), "");
}

TEST(DdeCommands, Table) {
    using K = DdeCommand::Kind;
    struct Case {
        const char* text;
        int result;
        std::vector<K> kinds;
        const char* firstPath;
    } cases[] = {
        {"[open(\"/tmp/a.tif\")][print()][close()]", 1, {K::Open, K::Print, K::Close}, "/tmp/a.tif"},
        {"[open(\"/tmp/a.tif\")] [exit()]", 1, {K::Open, K::Exit}, "/tmp/a.tif"},  // skipped to the next "["
        {"[open(\"/tmp/a.tif\") trailing", 1, {K::Open}, "/tmp/a.tif"},
        {"[Print()]", 0, {}, ""},
        {"[print()][Close()]", 0, {K::Print}, ""},
        {"[print()] [close()]", 0, {K::Print}, ""},  // a blank is no command
        {"[open(\"/tmp/no-end.tif)]", 0, {}, ""},
        {"[open(/tmp/a.tif)]", 0, {}, ""},
        {"", 1, {}, ""},
    };
    for (const Case& c : cases) {
        auto r = viewer::parseDdeCommands(c.text);
        // A result of 0 can still come with commands: "[print()][Close()]" stops at the second one
        // and keeps Print.
        EXPECT_EQ(r.result, c.result) << c.text;
        std::vector<K> kinds;
        for (auto& cmd : r.commands) kinds.push_back(cmd.kind);
        EXPECT_EQ(kinds, c.kinds) << c.text;
        // The empty check comes first because rows such as "[Print()]" leave no element 0 to read.
        if (!r.commands.empty() && r.commands[0].kind == K::Open) {
            EXPECT_EQ(r.commands[0].path, c.firstPath);
        }
    }
}

TEST(CommandLine, Extensions) {
    EXPECT_TRUE(viewer::hasExtension("/a/b.BXK", "bxk"));
    // A dot in a folder name does not count, and the whole extension must match, ignoring case.
    EXPECT_FALSE(viewer::hasExtension("/a.bxk/b", "bxk"));
    EXPECT_FALSE(viewer::hasExtension("/a/b.tiff", "tif"));
    EXPECT_EQ(viewer::extensionOf("/a/b.fax"), ".fax");
    EXPECT_EQ(viewer::extensionOf("/a.b/c"), "");
}
