/*
 * Checks the capability's rules directly, without a bridge or a host process. Tables of cases
 * cover the label matcher and then the decision built on it, and a last test guards the order of
 * the command list that the lookup depends on.
 */
#include <host/Capability.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace pavix::host;

// In "abcbc" against "a*bc" the star first takes nothing and "bc" matches too early, with "bc"
// left over. The matcher then goes back and lets the star take "bc", so the label matches. "abcbd"
// fails because no retry ends in "bc".
TEST(Capability, LabelPatterns)
{
    struct Case {
        char const* label;
        char const* pattern;
        bool matches;
    } cases[] = {
        { "main", "main", true },
        { "main2", "main", false },
        { "detached-1", "detached-*", true },
        { "detached-", "detached-*", true },
        { "detached", "detached-*", false },
        { "xdetached-1", "detached-*", false },
        { "tab-preview-a-b", "tab-preview-*", true },
        { "abcbc", "a*bc", true },
        { "abcbd", "a*bc", false },
        { "", "*", true },
    };
    for (auto const& c : cases)
        EXPECT_EQ(label_matches(c.label, c.pattern), c.matches) << c.label << " ~ " << c.pattern;
}

TEST(Capability, CommandsPerWindowLabel)
{
    // "window|hold_close" is refused for tab-preview-1 although its label is covered, as it has a
    // rule of its own. "window|set_position|x" shows that a command must match whole, not by its
    // beginning.
    struct Case {
        char const* label;
        char const* command;
        bool allowed;
    } cases[] = {
        { "main", "window|set_position", true },
        { "main", "window|set_size", false },
        { "main", "window|set_title", false },
        { "main", "window|show", false },
        { "main", "window|hide", false },
        { "main", "window|minimize", false },
        { "main", "event|emit", true },
        { "main", "fs|read_text_file", true },
        { "main", "fs|remove", false },
        { "main", "shell|open", false },
        { "main", "single-instance|any", false },
        { "detached-tab-3", "webview|create_webview_window", true },
        { "detached-tab-3", "dialog|save", true },
        { "tab-preview-1", "window|set_position", true },
        { "tab-preview-1", "window|set_ignore_cursor_events", true },
        { "main", "window|hold_close", true },
        { "detached-1", "window|hold_close", true },
        { "tab-preview-1", "window|hold_close", false },
        { "other", "window|hold_close", false },
        { "main", "window|await_paint", true },
        { "tab-preview-1", "window|await_paint", true },
        { "other", "window|await_paint", false },
        { "tab-preview-1", "window|close", true },
        { "tab-preview-1", "window|set_size", false },
        { "other", "window|set_position", false },
        { "other", "event|emit", false },
        { "", "app|version", false },
        { "main", "window|set_position|x", false },
        { "main", "", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(capability_allows(c.label, c.command), c.allowed) << c.label << " " << c.command;
    EXPECT_EQ(not_allowed_text("window|set_size", "tab-preview-1"), "window|set_size not allowed for window tab-preview-1");
}

TEST(Capability, TableIsSortedAndUnique)
{
    auto commands = capability_commands();
    // capability_allows uses a binary search, which can miss entries in an unsorted list.
    EXPECT_TRUE(std::is_sorted(commands.begin(), commands.end()));
    // adjacent_find compares neighbours only, so it finds every duplicate just because the list is
    // sorted.
    EXPECT_EQ(std::adjacent_find(commands.begin(), commands.end()), commands.end());
    for (auto command : commands)
        EXPECT_TRUE(capability_allows("main", command)) << command;
}
