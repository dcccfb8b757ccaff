// The order and the repeat rule of the font family list.
#include <state/FontFamilies.h>

#include <gtest/gtest.h>

using namespace pavix;

TEST(FontOrder, SortFoldsAllLettersAndRepeatsOnlyAsciiOnes)
{
    struct Case {
        std::vector<std::string> collected;
        std::vector<std::string> listed;
    } const cases[] = {
        { { "arial", "Arial Black", "Bahnschrift", "ARIAL" }, { "arial", "Arial Black", "Bahnschrift" } },
        { { "Consolas", "consolas" }, { "Consolas" } },
        { { "consolas", "Consolas" }, { "consolas" } },
        // Letters beyond ASCII sort after every ASCII letter, whatever the case.
        { { "\xc3\x89tude", "zeta", "\xd0\x96uk", "Zulu", "\xe6\x98\x8e\xe6\x9c\x9d" }, { "zeta", "Zulu", "\xc3\x89tude", "\xd0\x96uk", "\xe6\x98\x8e\xe6\x9c\x9d" } },
        // Equal lower-case forms keep their order; only ASCII case makes a repeat,
        // and each name is compared with the one kept just before it.
        { { "\xc3\x89" "a", "\xc3\xa9" "a", "\xc3\x89" "A" }, { "\xc3\x89" "a", "\xc3\xa9" "a", "\xc3\x89" "A" } },
        // A final capital sigma folds to the final small sigma.
        { { "\xce\xa3\xce\xa3", "\xcf\x83\xcf\x82", "\xcf\x83\xcf\x83" }, { "\xce\xa3\xce\xa3", "\xcf\x83\xcf\x82", "\xcf\x83\xcf\x83" } },
        { { "b", "B", "a" }, { "a", "b" } },
        { { "Only" }, { "Only" } },
        { {}, {} },
    };
    for (auto const& c : cases) {
        auto names = c.collected;
        sort_font_families(names);
        dedup_font_families(names);
        EXPECT_EQ(names, c.listed);
    }
    EXPECT_TRUE(font_family_is_less("Arial", "arial black"));
    EXPECT_FALSE(font_family_is_less("ARIAL", "arial"));
    EXPECT_TRUE(font_family_is_less("\xcf\x83\xcf\x82", "\xce\xa3\xce\xa3" "a"));
}
