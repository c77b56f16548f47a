// Printing a picture: drawn on one page through a printout, so the page is never blank and a
// file name with quotes or angle brackets prints like any other.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/threads.h"
#include "platform/pdfprint.h"
#include "support/guiutil.h"
#include "support/heavypictures.h"
#include "support/testutil.h"
#include "ui/pictureprint.h"

namespace {

// The share of the page's pixels that are not white, after pdftoppm has drawn it.
double InkOnFirstPage(const wxString& pdf, const wxString& dir)
{
    const wxString prefix = dir + "page";
    const char* argv[] = {"pdftoppm", "-r", "30", "-png", "-f", "1", "-l", "1", nullptr, nullptr, nullptr};
    const std::string pdfPath(pdf.utf8_str()), prefixPath(prefix.utf8_str());
    argv[8] = pdfPath.c_str();
    argv[9] = prefixPath.c_str();
    if (wxExecute(const_cast<char**>(argv), wxEXEC_SYNC) != 0)
        return -1;
    wxString png = prefix + "-1.png";
    if (!wxFileName::FileExists(png))
        png = prefix + "-01.png";
    wxImage page;
    if (!page.LoadFile(png, wxBITMAP_TYPE_PNG))
        return -1;
    long inked = 0;
    const unsigned char* p = page.GetData();
    const long n = static_cast<long>(page.GetWidth()) * page.GetHeight();
    for (long i = 0; i < n; ++i, p += 3)
        if (p[0] < 200 || p[1] < 200 || p[2] < 200)
            ++inked;
    return double(inked) / n;
}

} // namespace

TEST(PicturePrint, APictureFillsThePageWhateverItsName)
{
    wxArrayString out, err;
    if (wxExecute("pdftoppm -v", out, err, wxEXEC_SYNC) == -1)
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxInitAllImageHandlers();
    testutil::TempDir tmp;
    wxImage picture(400, 300);
    picture.SetRGB(wxRect(0, 0, 400, 300), 20, 90, 200);
    picture.SetRGB(wxRect(100, 100, 200, 100), 250, 200, 0);

    wxString printed;
    PrintRunner old = SetPrintRunner([&](wxWindow*, wxPrintout& printout) {
        printed = tmp.File("out.pdf");
        return platform::PrintToPdf(printout, printed);
    });
    for (const char* name : {"plain.jpg", "a\"<b>.jpg", "x' onerror='y.png", "m&m #1.png"})
    {
        SCOPED_TRACE(name);
        const wxString path = tmp.File(name);
        ASSERT_TRUE(picture.SaveFile(path)) << "the fixture";
        printed.clear();
        ASSERT_TRUE(PrintPicture(nullptr, path));
        ASSERT_FALSE(printed.empty()) << "the printout reached the printer";
        // The picture covers most of the page's width; a blank page would give about nothing.
        const double ink = InkOnFirstPage(printed, tmp.Path());
        EXPECT_GT(ink, 0.3) << "share of inked pixels";
    }

    // A file that is no picture prints nothing at all.
    printed.clear();
    testutil::WriteFile(tmp.File("notes.jpg"), "not a picture");
    EXPECT_FALSE(PrintPicture(nullptr, tmp.File("notes.jpg")));
    EXPECT_FALSE(PrintPicture(nullptr, tmp.File("missing.jpg")));
    EXPECT_TRUE(printed.empty());
    SetPrintRunner(old);
}

TEST(PicturePrint, PlacementKeepsTheShapeInsideTheMargins)
{
    struct Case
    {
        wxSize picture, page;
        wxRect place;
    } cases[] = {
        {{400, 300}, {595, 842}, {29, 220, 537, 402}},   // landscape on portrait: the width decides
        {{300, 600}, {595, 842}, {108, 42, 379, 758}},   // tall: the height decides
        {{1, 1}, {595, 842}, {29, 152, 537, 537}},       // tiny pictures grow to fit
        {{0, 10}, {595, 842}, {}},                        // nothing to place
    };
    for (const Case& c : cases)
        EXPECT_EQ(PicturePrintout::PlaceOnPage(c.picture, c.page), c.place) << c.picture.x << "x" << c.picture.y;
}

// A picture to print is decoded off the window's thread: a real click is answered while the scan
// bomb decodes, and the refused picture prints nothing.
TEST(PicturePrint, TheWindowAnswersWhileAPictureToPrintDecodes)
{
    wxInitAllImageHandlers();
    testutil::TempDir tmp;
    ASSERT_TRUE(testutil::MakeHeavyPictures(tmp.Path()));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "print", wxDefaultPosition, wxSize(300, 200));
    auto* button = new wxButton(frame, wxID_ANY, "Click", wxPoint(10, 10), wxSize(120, 40));
    frame->Show();
    ASSERT_TRUE(testutil::WaitUntilShown(frame));
    testutil::Settle();
    bool clicked = false, decodingAtClick = false;
    button->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        clicked = true;
        decodingAtClick = ThreadManager::Get().IsRunning("PictureDecode");
    });
    bool printed = false;
    PrintRunner old = SetPrintRunner([&](wxWindow*, wxPrintout&) { return printed = true; });
    wxUIActionSimulator sim;
    wxTheApp->CallAfter([&] {
        sim.MouseMove(button->GetScreenPosition() + wxPoint(20, 20));
        sim.MouseClick();
    });
    EXPECT_FALSE(PrintPicture(frame, tmp.File("bomb.jpg")));
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return clicked; }));
    EXPECT_TRUE(decodingAtClick) << "the click waited for the decode";
    EXPECT_FALSE(printed);
    SetPrintRunner(old);
    testutil::DestroyAndWait(frame);
}
