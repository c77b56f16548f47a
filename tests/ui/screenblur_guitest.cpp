// The cover behind modal dialogs: laid over the main window while the dialog is open, gone
// afterwards; without a compositor (Xvfb) a darkened or blurred picture, never a black veil.
#include <gtest/gtest.h>
#include <wx/dialog.h>

#include "platform/screengrab.h"
#include "support/runningapp.h"
#include "ui/screenblur.h"

namespace {

int CoverCount()
{
    int n = 0;
    for (wxWindow* w : wxTopLevelWindows)
        if (dynamic_cast<ScreenBlurFrame*>(w))
            ++n;
    return n;
}

} // namespace

TEST(ScreenBlur, CoverPictureIsDarkenedOrBlurredGrey)
{
    wxImage image(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.SetRGB(x, y, x < 4 ? 200 : 0, x < 4 ? 100 : 0, 255);
    const wxImage veil = MakeCoverPicture(image, true);
    ASSERT_TRUE(veil.IsOk());
    EXPECT_EQ(veil.GetRed(1, 1), (200 * 63 + 127) / 255) << "a quarter of the light, not black";
    EXPECT_EQ(veil.GetGreen(1, 1), (100 * 63 + 127) / 255);
    EXPECT_EQ(veil.GetBlue(6, 1), (255 * 63 + 127) / 255);
    // Blurred at radius 2, then faded toward grey 127 (0.4 of the colour, 0.6 of the grey).
    const wxImage faded = MakeCoverPicture(image, false);
    ASSERT_EQ(faded.GetSize(), image.GetSize());
    EXPECT_NEAR(faded.GetRed(0, 4), 200 * 0.4 + 127 * 0.6, 1);
    EXPECT_NEAR(faded.GetGreen(7, 4), 0 * 0.4 + 127 * 0.6, 1);
    EXPECT_NEAR(faded.GetBlue(7, 4), 255 * 0.4 + 127 * 0.6, 1);
    EXPECT_LT(faded.GetRed(3, 4), faded.GetRed(0, 4)) << "the edge is blurred";
    EXPECT_GT(faded.GetRed(4, 4), faded.GetRed(7, 4));
    EXPECT_FALSE(MakeCoverPicture(wxImage(), true).IsOk());
}

TEST(ScreenBlur, ModalDialogStandsOnTheCoverWhichGoesAfterwards)
{
    struct Case
    {
        const char* ini;
        bool cover;
        bool veil;
    };
    const Case cases[] = {
        {"", true, true}, // the defaults: the veil (a darkened picture here); the keyboard flag is on
                          // by default, but this variant has no keyboard, so it never shows
        {"fade_background_alt=0\n", true, false}, // the blurred grey picture
        {"fade_background=0\n", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ini);
        testutil::RunningApp app(c.ini);
        ASSERT_TRUE(app.started);
        wxWindow* main = wxGetApp().GetMainWindow();
        ASSERT_NE(main, nullptr);
        ASSERT_FALSE(platform::IsCompositing()) << "Xvfb runs without a compositor";
        const wxRect rect(main->ClientToScreen(wxPoint(0, 0)), main->GetClientSize()); // what shows of it
        const wxImage before = platform::GrabScreen(rect);
        ASSERT_TRUE(before.IsOk());

        bool seen = false;
        {
            ScreenBlurScope scope;
            ScreenBlurFrame* cover = scope.GetCover();
            ASSERT_EQ(cover != nullptr, c.cover);
            EXPECT_EQ(scope.GetParent(), cover ? static_cast<wxWindow*>(cover) : main);
            if (cover)
            {
                EXPECT_TRUE(testutil::RunEventsUntil([&] {
                    return testutil::LookAtWindow(testutil::XidOf(cover)).rect == rect;
                })) << "the cover lies exactly over the window";
                EXPECT_TRUE(cover->ShowsPicture()) << "no compositor: a picture, never an opaque veil";
                const wxImage picture = cover->GetPicture().ConvertToImage();
                ASSERT_EQ(picture.GetSize(), rect.GetSize());
                const int x = rect.width / 2, y = rect.height / 3;
                if (c.veil)
                    EXPECT_NEAR(picture.GetRed(x, y), (before.GetRed(x, y) * 63 + 127) / 255, 1);
                else
                    EXPECT_NEAR(picture.GetRed(x, y), before.GetRed(x, y) * 0.4 + 127 * 0.6, 12) << "faded";
            }
            wxDialog dialog(scope.GetParent(), wxID_ANY, "Question");
            dialog.CallAfter([&] {
                seen = !c.cover || (scope.GetCover()->IsShownOnScreen() && CoverCount() == 1);
                dialog.EndModal(wxID_OK);
            });
            EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        }
        EXPECT_TRUE(seen);
        EXPECT_EQ(CoverCount(), 0) << "the cover goes with its scope";
    }
}
