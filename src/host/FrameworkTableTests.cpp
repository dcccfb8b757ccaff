/*
 * Checks that a second entry is refused without replacing the first, and that lookup needs the
 * exact name.
 */
#include <host/FrameworkTable.h>

#include <gtest/gtest.h>

using namespace pavix;
using namespace pavix::host;

TEST(FrameworkTable, FindsByExactNameAndRefusesASecondEntry)
{
    FrameworkTable table;
    ASSERT_TRUE(table.add("app|name", [](FrameworkCall const&) -> Result<Json> { return Json("one"); }).has_value());
    // Two parameters select the callback overload, so the refusal is shown to hold across both
    // kinds.
    auto again = table.add("app|name", [](FrameworkCall const&, FrameworkDone done) { done(Json("two")); });
    ASSERT_TRUE(again.is_error());
    EXPECT_EQ(again.error().message, "the framework command app|name is already there");

    EXPECT_EQ(table.find("app|Name"), nullptr);
    EXPECT_EQ(table.find("app|"), nullptr);
    auto const* handler = table.find("app|name");
    ASSERT_NE(handler, nullptr);
    // Named variables, because the call holds references to them.
    std::string label = "main", command = "app|name";
    Json args = Json::object();
    // Stays empty unless the handler answers before returning.
    std::optional<Result<Json>> answer;
    (*handler)(FrameworkCall { label, command, args }, [&](Result<Json> result) { answer.emplace(std::move(result)); });
    ASSERT_TRUE(answer && answer->has_value());
    EXPECT_EQ(answer->value().as_string(), "one");
}
