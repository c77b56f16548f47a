/*
 * Checks how a program path picks a row of gProductVariants and how that row in turn picks an
 * entry of gEditions. The first test compares the returned pointers with the addresses of table
 * rows, so reordering either table means changing the expected indices. The second walks both
 * tables up to their -1 end marks and checks the properties that such a lookup depends on.
 */
#include <gtest/gtest.h>
#include <set>

#include "app/variants.h"

struct VariantCase
{
    const char* programPath;
    int expectedRow;
    // Kept apart from expectedRow because variants can share an edition: rows 2 and 3 both lead to
    // edition 2.
    int expectedEditionRow;
};

TEST(Variants, SelectionByProgramName)
{
    const VariantCase cases[] = {
        {"/usr/bin/lumora", 0, 0},
        {"lumora", 0, 0},
        {"/opt/x/solvane", 1, 1},
        {"/opt/x/Marindo", 2, 2},
        {"/opt/x/marindo-reha", 3, 2},
        {"/opt/x/celtrix", 4, 3},
        {"/opt/x/CELTRIX-REHA", 5, 3},    // lower-cased before comparing
        {"/opt/x/celtrix-reha.bin", 5, 3}, // the extension is dropped
        {"/opt/x/unknown-name", 0, 0},
        {"", 0, 0},
        {"/opt/celtrix-reha/lumora", 0, 0}, // only the file name counts
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.programPath);
        const ProductVariant* v = SelectProductVariant(c.programPath);
        EXPECT_EQ(v, &gProductVariants[c.expectedRow]);
        EXPECT_EQ(SelectEdition(v), &gEditions[c.expectedEditionRow]);
    }
}

TEST(Variants, TablesAreWellFormed)
{
    std::set<std::string> codes, keys;
    for (const EditionInfo* e = gEditions; e->id != -1; ++e)
        keys.insert(e->key);
    int rows = 0;
    for (const ProductVariant* v = gProductVariants; v->productId != -1; ++v, ++rows)
    {
        std::string code = v->productCode;
        ASSERT_EQ(code.size(), 5u) << v->exeName;
        for (char ch : code)
            EXPECT_TRUE(ch >= 'A' && ch <= 'Z') << code;
        EXPECT_TRUE(codes.insert(code).second) << "duplicate code " << code;
        EXPECT_TRUE(keys.count(v->editionKey)) << v->exeName;
        EXPECT_STRNE(v->vendorHost, "");
        // Two rows with the same exeName would fail here, since one path can return just one of
        // them.
        EXPECT_EQ(SelectProductVariant(std::string("/opt/x/") + v->exeName), v) << "each row is reachable by its name";
    }
    EXPECT_GT(rows, 0);
    EXPECT_STREQ(gProductVariants[0].productCode, "LUMRA");
    // Row 5 shares row 4's display name but keeps its own file names.
    EXPECT_STREQ(gProductVariants[5].displayName, gProductVariants[4].displayName);
    EXPECT_STREQ(gProductVariants[5].exeName, "celtrix-reha");
    EXPECT_STRNE(gEditions[2].secondLogo, "");
}
