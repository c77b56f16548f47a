// An HTML page in a real wxHtmlWindow shows an inline picture stored in related_items through
// a "dbfs:" location, with the handlers the start-up registers.
#include <gtest/gtest.h>

#include <memory>

#include <wx/dcmemory.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/mstream.h>

#include "app/app.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "shell/lifecycle.h"
#include "support/guiutil.h"
#include "support/testutil.h"

namespace {

// Builds a PNG in memory, stores it as a database blob and checks that an HTML page naming it by
// row id draws it. The bytes go into related_items through the same database that gDB points to,
// and the new row's id goes into the page's address. Once the window is on screen, the page is
// painted into a bitmap and its red pixels are counted. The image handlers must be registered
// before the PNG is encoded.
std::string SolidPng(int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), r, g, b);
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_PNG));
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// Draws the window's laid-out page into a bitmap of the given size.
wxImage RenderPage(wxHtmlWindow* html, const wxSize& size)
{
    wxBitmap bitmap(size);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    wxHtmlRenderingInfo info;
    html->GetInternalRepresentation()->Draw(dc, 0, 0, 0, size.y, info);
    // The bitmap must leave the device context before it is read, since wxWidgets does not allow
    // reliable access to one still selected.
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

TEST(DbfsInHtml, InlinePictureIsShown)
{
    wxInitAllImageHandlers();
    startup::RegisterFileSystemHandlers(wxGetApp());

    testutil::TempDir dir;
    DB db(dir.File("html.db"), SchemaDefaults());
    ASSERT_TRUE(db.IsUsable());
    // The global borrows a local object, so it is cleared at the end, after the frame is destroyed
    // and before db goes out of scope.
    gDB = &db;
    const std::string red = SolidPng(24, 16, 255, 0, 0);
    Sql(db).Update("INSERT INTO related_items (email_id, filename, cid, data) VALUES(1, 'red.png', 'part1', ?)",
                   DBValue(red.data(), static_cast<int>(red.size())));
    // Read right after the insert, because a later insert on this connection would change it.
    const int id = static_cast<int>(db.GetLastRowId());

    auto* frame = new wxFrame(nullptr, wxID_ANY, "dbfs", wxDefaultPosition, wxSize(300, 200));
    auto* html = new wxHtmlWindow(frame, wxID_ANY, wxDefaultPosition, wxSize(300, 200));
    html->SetBorders(0);
    frame->Show();
    // The second picture names a different table, sqlite_master, and must add nothing to the red
    // count.
    const wxString page = wxString::Format(
        "<html><body marginwidth=0 marginheight=0 leftmargin=0 topmargin=0>"
        "<img src=\"dbfs:related_items/%d/red.png\"><img src=\"dbfs:sqlite_master/1/x.png\">"
        "</body></html>",
        id);
    ASSERT_TRUE(html->SetPage(page));
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return html->GetInternalRepresentation() && html->IsShownOnScreen(); }));

    const wxImage shot = RenderPage(html, wxSize(100, 40));
    // The picture's pixels are red where it stands, the page white beside it.
    int redPixels = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            if (shot.GetRed(x, y) > 200 && shot.GetGreen(x, y) < 50 && shot.GetBlue(x, y) < 50)
                ++redPixels;
    // The full 24 by 16 picture gives 384 red pixels, so a missing, clipped or scaled one fails;
    // it fits well inside the 100 by 40 bitmap.
    EXPECT_EQ(redPixels, 24 * 16);

    testutil::DestroyAndWait(frame);
    gDB = nullptr;
}

} // namespace
