/*
 * Pins the exact wording of error texts, which callers and users see as plain strings. Each case
 * builds an error through a factory or by hand, formats it once and compares the whole result, so
 * a changed word, quote or space fails here.
 */
#include <base/ErrorText.h>

#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>

using namespace pavix;

TEST(ErrorText, SystemErrorsNameTheirNumber)
{
    EXPECT_EQ(io_error_text(IoError::from_errno(ENOENT)), "No such file or directory (os error 2)");
    EXPECT_EQ(io_error_text(IoError::from_errno(EEXIST)), "File exists (os error 17)");
    // The code keeps its number when it arrives as a std::error_code: EACCES must still print as
    // 13.
    EXPECT_EQ(io_error_text(IoError::from_error_code(std::error_code(EACCES, std::generic_category()))),
        "Permission denied (os error 13)");
}

TEST(ErrorText, ErrorsWithoutANumberUseTheirOwnText)
{
    EXPECT_EQ(io_error_text(IoError::unexpected_eof()), "failed to fill whole buffer");
    EXPECT_EQ(io_error_text(IoError::write_zero()), "failed to write whole buffer");
    EXPECT_EQ(io_error_text(IoError::invalid_utf8()), "stream did not contain valid UTF-8");
    EXPECT_EQ(io_error_text(IoError::program_not_found()), "program not found");
    EXPECT_EQ(io_error_text(IoError::from_kind(IoErrorKind::NotFound)), "entity not found");
    EXPECT_EQ(io_error_text(IoError::from_kind(IoErrorKind::PermissionDenied)), "permission denied");
    EXPECT_EQ(io_error_text(IoError::custom(IoErrorKind::Other, "archive is damaged")), "archive is damaged");
}

TEST(ErrorText, JsonErrorsAppendTheirPlaceOnlyWhenTheyHaveOne)
{
    EXPECT_EQ(json_error_text({ "missing field `length`", { 1, 2 } }), "missing field `length` at line 1 column 2");
    EXPECT_EQ(json_error_text({ "missing field `length`", { 0, 0 } }), "missing field `length`");
    auto parsed = json_parse("");
    ASSERT_TRUE(parsed.is_error());
    EXPECT_EQ(json_error_text(parsed.error()), "EOF while parsing a value at line 1 column 0");
}
