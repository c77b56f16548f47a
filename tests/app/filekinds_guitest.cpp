// The file icons come from the desktop's icon theme, so they need a display.
#include <gtest/gtest.h>

#include <wx/imaglist.h>

#include "app/filekinds.h"

TEST(FileIconList, IndexesByExtensionInAnyCase)
{
    BuildFileIconList();
    ASSERT_NE(GetFileIconList(), nullptr);
    const int count = GetFileIconList()->GetImageCount();
    const int jpg = GetFileIconIndex("jpg");
    EXPECT_GE(jpg, 0) << "the icon theme has an image icon";
    EXPECT_LT(jpg, count);
    EXPECT_EQ(GetFileIconIndex("JPG"), jpg);
    EXPECT_EQ(GetFileIconIndex("xyz"), -1);
    EXPECT_EQ(GetFileIconIndex(""), -1);
    EXPECT_EQ(GetFileIconList()->GetSize(), wxSize(16, 16));
}
