// The picture viewer on a temporary database: a turn is kept for the picture and shown by a new
// viewer; broken, disguised and gigapixel files show nothing and cost no memory; zooming at
// the ends of the ladder and fitting into nothing change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include <gdk/gdk.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <zlib.h>

#include "data/db.h"
#include "data/mediatables.h"
#include "app/threads.h"
#include "media/imagepanel.h"
#include "support/guiutil.h"
#include "support/heavypictures.h"
#include "support/testutil.h"

namespace {

// Resident memory of this process in bytes.
long long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

void PutBe32(std::string& s, uint32_t v)
{
    for (int shift : {24, 16, 8, 0})
        s += static_cast<char>((v >> shift) & 0xff);
}

void PngChunk(std::string& png, const char* type, const std::string& data)
{
    PutBe32(png, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    PutBe32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// 30000 x 30000 grey pixels at one bit each, compressed to a few hundred KB at most.
std::string HugePng()
{
    const uint32_t side = 30000, rowBytes = 1 + (side + 7) / 8;
    std::string png = "\x89PNG\r\n\x1a\n", ihdr;
    PutBe32(ihdr, side);
    PutBe32(ihdr, side);
    ihdr += std::string("\x01\x00\x00\x00\x00", 5);
    PngChunk(png, "IHDR", ihdr);
    std::string raw(static_cast<size_t>(rowBytes) * side, '\0');
    uLongf size = compressBound(raw.size());
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size(),
              9);
    packed.resize(size);
    PngChunk(png, "IDAT", packed);
    PngChunk(png, "IEND", "");
    return png;
}

// The colour the X server shows now at a point of the window.
wxColour ScreenPixel(wxWindow* window, wxPoint point)
{
    const wxPoint at = window->ClientToScreen(point);
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), at.x, at.y, 1, 1);
    if (!pixbuf)
        return wxNullColour;
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf);
    const wxColour colour(p[0], p[1], p[2]);
    g_object_unref(pixbuf);
    return colour;
}

// How many pixels of the window the X server shows in other colours than white.
int NonWhitePixels(wxWindow* window)
{
    const wxSize size = window->GetClientSize();
    const wxPoint at = window->ClientToScreen(wxPoint(0, 0));
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), at.x, at.y, size.x, size.y);
    if (!pixbuf)
        return -1;
    const int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    int count = 0;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
        {
            const guchar* p = pixels + y * stride + x * channels;
            count += p[0] < 200 || p[1] < 200 || p[2] < 200;
        }
    g_object_unref(pixbuf);
    return count;
}

struct ImagePanelTest : ::testing::Test
{
    testutil::TempDir dir;
    std::unique_ptr<DB> db;
    wxFrame* frame = nullptr;

    void SetUp() override
    {
        wxInitAllImageHandlers();
        db = std::make_unique<DB>(dir.File("pictures.db"), SchemaDefaults());
        ASSERT_TRUE(db->IsUsable());
        gDB = db.get();
        frame = new wxFrame(nullptr, wxID_ANY, "viewer", wxDefaultPosition, wxSize(400, 300));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        frame->Show();
        testutil::WaitUntilShown(frame);
    }
    void TearDown() override
    {
        testutil::DestroyAndWait(frame);
        gDB = nullptr;
    }
    // Once its decode (on a thread of its own) has ended: whether the panel shows a picture.
    static bool Decoded(ImagePanel* panel)
    {
        EXPECT_TRUE(testutil::RunEventsUntil([&] { return !panel->IsDecoding(); }, 60000));
        return panel->HasPicture();
    }
    static bool Show(ImagePanel* panel, const wxString& path) { return panel->SetImagePath(path, true) && Decoded(panel); }
    ImagePanel* NewPanel()
    {
        auto* panel = new ImagePanel(frame);
        frame->GetSizer()->Add(panel, 1, wxEXPAND);
        frame->Layout();
        return panel;
    }
};

} // namespace

TEST_F(ImagePanelTest, TurnIsKeptForTheNextViewer)
{
    // Left half red, right half blue: after a quarter turn clockwise red is on top.
    wxImage two(40, 20);
    two.SetRGB(wxRect(0, 0, 20, 20), 255, 0, 0);
    two.SetRGB(wxRect(20, 0, 20, 20), 0, 0, 255);
    const wxString path = dir.File("two.png");
    ASSERT_TRUE(two.SaveFile(path, wxBITMAP_TYPE_PNG));

    ImagePanel* first = NewPanel();
    ASSERT_TRUE(Show(first, path));
    EXPECT_EQ(first->GetPictureSize(), wxSize(40, 20));
    ASSERT_TRUE(first->RotateRight());
    ASSERT_TRUE(Decoded(first));
    EXPECT_EQ(first->GetOrientation(), 1);
    EXPECT_EQ(first->GetPictureSize(), wxSize(20, 40));
    EXPECT_EQ(GetImageOrientation(path, -1), 1);

    ImagePanel* second = NewPanel();
    ASSERT_TRUE(Show(second, path));
    EXPECT_EQ(second->GetOrientation(), 1);
    EXPECT_EQ(second->GetPictureSize(), wxSize(20, 40));

    for (int i = 0; i < 3; ++i)
        second->RotateRight();
    EXPECT_EQ(second->GetOrientation(), 0) << "four turns come back";
    second->RotateLeft();
    EXPECT_EQ(second->GetOrientation(), 3);
}

TEST_F(ImagePanelTest, TheSamePathIsReadOnce)
{
    wxImage image(8, 8);
    ASSERT_TRUE(image.SaveFile(dir.File("a.png"), wxBITMAP_TYPE_PNG));
    ImagePanel* panel = NewPanel();
    ASSERT_TRUE(panel->SetImagePath(dir.File("a.png"), true));
    ASSERT_TRUE(panel->SetImagePath(dir.File("a.png"), true));
    EXPECT_EQ(panel->GetLoadCount(), 1);
}

TEST_F(ImagePanelTest, BrokenDisguisedAndHugePicturesShowNothing)
{
    wxImage image(64, 64);
    image.SetRGB(wxRect(0, 0, 32, 64), 10, 200, 10);
    wxMemoryOutputStream out;
    ASSERT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_JPEG));
    std::string jpeg(out.GetSize(), '\0');
    out.CopyTo(jpeg.data(), jpeg.size());
    ASSERT_TRUE(testutil::WriteFile(dir.File("cut.jpg"), jpeg.substr(0, jpeg.size() * 2 / 3)));
    std::string noise(4096, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    ASSERT_TRUE(testutil::WriteFile(dir.File("noise.png"), noise));
    const std::string huge = HugePng();
    ASSERT_TRUE(testutil::WriteFile(dir.File("huge.png"), huge));

    ImagePanel* panel = NewPanel();
    const long long before = ResidentBytes();
    for (const char* name : {"cut.jpg", "noise.png", "huge.png", "missing.png"})
    {
        panel->SetImagePath(dir.File(name), true);
        EXPECT_FALSE(Decoded(panel)) << name;
        panel->Update();
    }
    EXPECT_LT(ResidentBytes() - before, 64ll << 20) << "the 30000 x 30000 picture was not decoded";
}

// The pictures that once froze the viewer are decoded on a thread: a click on the window is
// answered while the decode still runs, another picture cancels it, the large PNG shows, and
// the shut-down's stop of the workers ends a decode in work at once.
TEST_F(ImagePanelTest, HeavyPicturesLeaveTheWindowAnswering)
{
    ASSERT_TRUE(testutil::MakeHeavyPictures(dir.Path()));
    wxImage small(30, 20);
    ASSERT_TRUE(small.SaveFile(dir.File("small.png"), wxBITMAP_TYPE_PNG));
    auto* button = new wxButton(frame, wxID_ANY, "Click", wxDefaultPosition, wxSize(120, 40));
    frame->GetSizer()->Add(button, 0);
    ImagePanel* panel = NewPanel();
    testutil::Settle();
    int clicks = 0;
    bool decodingAtClick = false;
    button->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        ++clicks;
        decodingAtClick = panel->IsDecoding();
    });

    ASSERT_TRUE(panel->SetImagePath(dir.File("bomb.jpg"), true));
    EXPECT_TRUE(panel->IsDecoding());
    wxUIActionSimulator sim;
    sim.MouseMove(button->GetScreenPosition() + wxPoint(20, 20));
    sim.MouseClick();
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return clicks > 0; }));
    EXPECT_TRUE(decodingAtClick) << "the click waited for the decode";
    EXPECT_FALSE(Decoded(panel)) << "a picture of thousands of scans is not shown";

    // Moving on cancels the decode in work; the new picture shows.
    ASSERT_TRUE(panel->SetImagePath(dir.File("bomb.jpg"), true));
    ASSERT_TRUE(Show(panel, dir.File("small.png")));
    EXPECT_EQ(panel->GetPictureSize(), wxSize(30, 20));
    EXPECT_TRUE(testutil::RunEventsUntil([] { return !ThreadManager::Get().IsRunning("PictureDecode"); }));

    // The large PNG, beyond what may be decoded whole, is decoded small enough for the display
    // and shown fitted: its red, blue and green parts are on the screen where they belong.
    clicks = 0;
    ASSERT_TRUE(panel->SetImagePath(dir.File("large.png"), true));
    EXPECT_TRUE(panel->IsDecoding());
    sim.MouseMove(button->GetScreenPosition() + wxPoint(20, 20));
    sim.MouseClick();
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return clicks > 0; }));
    ASSERT_TRUE(Decoded(panel));
    const wxSize picture = panel->GetPictureSize();
    EXPECT_EQ(picture.x, picture.y);
    EXPECT_LT(picture.x, 10000) << "decoded reduced";
    const int side = static_cast<int>(picture.x * panel->GetZoom());
    EXPECT_EQ(side, std::min(panel->GetClientSize().x, panel->GetClientSize().y)) << "fitted";
    panel->Refresh();
    panel->Update();
    testutil::Settle();
    for (const testutil::LargePngPart& part : testutil::LargePngParts(side))
    {
        const wxColour shown = ScreenPixel(panel, wxPoint(part.x, part.y));
        EXPECT_NEAR(shown.Red(), part.colour.Red(), 8) << part.x << "," << part.y;
        EXPECT_NEAR(shown.Green(), part.colour.Green(), 8) << part.x << "," << part.y;
        EXPECT_NEAR(shown.Blue(), part.colour.Blue(), 8) << part.x << "," << part.y;
    }

    // The shut-down's stop ends a decode in work, of either picture.
    for (const char* name : {"bomb.jpg", "large.png"})
    {
        SCOPED_TRACE(name);
        panel->Clear();
        ASSERT_TRUE(panel->SetImagePath(dir.File(name), true));
        ASSERT_TRUE(ThreadManager::Get().IsRunning("PictureDecode")) << "the decode was still in work";
        EXPECT_EQ(ThreadManager::Get().DeleteAllThreads(2000), 0u) << "the stop waited for the decode";
        EXPECT_FALSE(ThreadManager::Get().IsRunning("PictureDecode"));
        testutil::Settle();
    }
}

TEST_F(ImagePanelTest, ZoomEndsAndFittingIntoNothing)
{
    wxImage image(100, 50);
    ASSERT_TRUE(image.SaveFile(dir.File("z.png"), wxBITMAP_TYPE_PNG));
    ImagePanel* panel = NewPanel();
    ASSERT_TRUE(Show(panel, dir.File("z.png")));
    EXPECT_NEAR(panel->GetZoom(), double(panel->GetClientSize().x) / 100, 1e-9) << "fitted by its width";

    panel->SetZoom(64, 64);
    panel->m_fitToWindow = true;
    panel->ZoomIn();
    EXPECT_EQ(panel->GetZoom(), 64);
    EXPECT_TRUE(panel->m_fitToWindow) << "nothing changes at the end";
    panel->SetZoom(1.0 / 64, 1.0 / 64);
    panel->ZoomOut();
    EXPECT_EQ(panel->GetZoom(), 1.0 / 64);

    panel->SetZoom(0.3, 0.3);
    panel->ZoomIn();
    EXPECT_DOUBLE_EQ(panel->GetZoom(), 1.0 / 3);
    EXPECT_FALSE(panel->m_fitToWindow);
    panel->SetZoom(0, 0);
    EXPECT_DOUBLE_EQ(panel->GetZoom(), 1.0 / 3) << "a zero zoom is never taken";

    panel->SetSize(0, 0);
    panel->FitToWindow();
    EXPECT_DOUBLE_EQ(panel->GetZoom(), 1.0 / 3) << "nothing fits into 0 x 0";
    panel->Update();
}

namespace {

// A mouse event as the panel would get it from the pointer.
void Mouse(ImagePanel* panel, wxEventType type, wxPoint pos, bool alt = false)
{
    wxMouseEvent event(type);
    event.SetEventObject(panel);
    event.SetPosition(pos);
    event.m_altDown = alt;
    event.m_leftDown = type == wxEVT_LEFT_DOWN || (type == wxEVT_MOTION && panel->HasCapture());
    panel->GetEventHandler()->ProcessEvent(event);
}

wxPoint ViewStart(ImagePanel* panel)
{
    wxPoint view;
    panel->GetViewStart(&view.x, &view.y);
    return view;
}

} // namespace

TEST_F(ImagePanelTest, DraggingMovesThePictureWithThePointerWithinItsBounds)
{
    wxImage image(200, 150);
    ASSERT_TRUE(image.SaveFile(dir.File("drag.png"), wxBITMAP_TYPE_PNG));
    ImagePanel* panel = NewPanel();
    ASSERT_TRUE(Show(panel, dir.File("drag.png")));
    panel->m_fitToWindow = false;
    panel->SetZoom(8, 8); // 1600 x 1200 pixels in units of 16
    panel->Scroll(20, 20);
    ASSERT_EQ(ViewStart(panel), wxPoint(20, 20));

    const wxPoint start(200, 150);
    Mouse(panel, wxEVT_LEFT_DOWN, start);
    EXPECT_TRUE(panel->HasCapture()) << "the drag holds the pointer";
    Mouse(panel, wxEVT_MOTION, start + wxPoint(-160, -80));
    EXPECT_EQ(ViewStart(panel), wxPoint(30, 25)) << "the picture follows the pointer: 160 and 80 pixels";
    Mouse(panel, wxEVT_MOTION, start + wxPoint(10000, 10000));
    EXPECT_EQ(ViewStart(panel), wxPoint(0, 0)) << "not past the left and top edges";
    Mouse(panel, wxEVT_MOTION, start - wxPoint(10000, 10000));
    const wxPoint far = ViewStart(panel) * 16;
    const wxSize client = panel->GetClientSize();
    EXPECT_GT(far.x, 0);
    EXPECT_LE(far.x + client.x, 1600 + 16) << "not past the right edge";
    EXPECT_LE(far.y + client.y, 1200 + 16) << "not past the bottom edge";
    Mouse(panel, wxEVT_LEFT_UP, start);
    EXPECT_FALSE(panel->HasCapture());
    Mouse(panel, wxEVT_MOTION, start + wxPoint(320, 320));
    EXPECT_EQ(ViewStart(panel) * 16, far) << "the drag ended with the button";
    EXPECT_EQ(panel->GetZoom(), 8) << "a plain click does not zoom";

    // The toolkit takes the pointer away (wx releases it, then tells the window).
    Mouse(panel, wxEVT_LEFT_DOWN, start);
    ASSERT_TRUE(panel->HasCapture());
    panel->ReleaseMouse();
    wxMouseCaptureLostEvent lost(panel->GetId());
    lost.SetEventObject(panel);
    panel->GetEventHandler()->ProcessEvent(lost);
    Mouse(panel, wxEVT_MOTION, start + wxPoint(320, 320));
    EXPECT_EQ(ViewStart(panel) * 16, far) << "a lost capture ends the drag";
    panel->Update();
}

TEST_F(ImagePanelTest, AltClicksZoomAStepKeepingTheTopLeftPoint)
{
    wxImage image(200, 150);
    ASSERT_TRUE(image.SaveFile(dir.File("alt.png"), wxBITMAP_TYPE_PNG));
    ImagePanel* panel = NewPanel();
    ASSERT_TRUE(Show(panel, dir.File("alt.png")));
    ASSERT_TRUE(panel->m_fitToWindow);
    panel->SetZoom(4, 4);
    panel->Scroll(10, 6); // picture point (40, 24) at the top-left corner

    const wxPoint at(100, 80);
    Mouse(panel, wxEVT_LEFT_DOWN, at, true);
    EXPECT_FALSE(panel->HasCapture()) << "no drag starts with Alt";
    Mouse(panel, wxEVT_MOTION, at + wxPoint(-64, -64), true);
    EXPECT_EQ(ViewStart(panel), wxPoint(10, 6));
    Mouse(panel, wxEVT_LEFT_UP, at, true);
    EXPECT_EQ(panel->GetZoom(), 6) << "Alt and the left button: one step in";
    EXPECT_FALSE(panel->m_fitToWindow);
    EXPECT_EQ(ViewStart(panel) * 16, wxPoint(240, 144)) << "the same picture point stays at the corner";

    Mouse(panel, wxEVT_RIGHT_UP, at, false);
    EXPECT_EQ(panel->GetZoom(), 6) << "the right button alone does not zoom";
    Mouse(panel, wxEVT_RIGHT_UP, at, true);
    EXPECT_EQ(panel->GetZoom(), 4) << "Alt and the right button: one step out";
    EXPECT_EQ(ViewStart(panel) * 16, wxPoint(160, 96));
    panel->Update();
}

// Pictures whose cost their first bytes hide, as a mail attachment or a file in the media folder:
// the window answers a real click while each decodes, the process stays small, a refused one
// shows the "cannot show" picture and says so, an animation shows its first frame.
TEST_F(ImagePanelTest, HostilePicturesAreRefusedOrShowTheirFirstFrame)
{
    ASSERT_TRUE(testutil::MakeHostilePictures(dir.Path()));
    auto* button = new wxButton(frame, wxID_ANY, "Click", wxDefaultPosition, wxSize(120, 40));
    frame->GetSizer()->Add(button, 0);
    ImagePanel* panel = NewPanel();
    testutil::Settle();
    int clicks = 0;
    button->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++clicks; });
    wxUIActionSimulator sim;
    for (const testutil::HostilePicture& p : testutil::HostilePictures())
    {
        SCOPED_TRACE(p.name);
        testutil::ResetPeakResident();
        const long long before = testutil::PeakResidentBytes();
        clicks = 0;
        ASSERT_TRUE(panel->SetImagePath(dir.File(p.name), true));
        sim.MouseMove(button->GetScreenPosition() + wxPoint(20, 20));
        sim.MouseClick();
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return clicks > 0; })) << "the click was not answered";
        EXPECT_EQ(Decoded(panel), p.first.x > 0);
        EXPECT_LT(testutil::PeakResidentBytes() - before, 300ll << 20) << "memory held while decoding";
        panel->Refresh();
        panel->Update();
        testutil::Settle();
        if (p.first.x > 0)
        {
            EXPECT_EQ(panel->GetPictureSize(), p.first) << "the first frame";
            EXPECT_EQ(ScreenPixel(panel, wxPoint(panel->GetClientSize().x / 2, 5)), wxColour(220, 30, 30));
            continue;
        }
        EXPECT_TRUE(panel->IsRefused());
        EXPECT_GT(NonWhitePixels(panel), 200) << "a refused picture leaves the viewer blank";
        if (std::string(p.name) == "frame.gif")
            testutil::SaveScreen("viewer-cannot-show.png");
    }

    // A picture that is no picture is told the same way; none at all leaves the viewer empty.
    ASSERT_TRUE(testutil::WriteFile(dir.File("noise.gif"), "GIF89a and nothing a decoder can read"));
    panel->SetImagePath(dir.File("noise.gif"), true);
    EXPECT_FALSE(Decoded(panel));
    EXPECT_TRUE(panel->IsRefused());
    panel->Clear();
    panel->Update();
    testutil::Settle();
    EXPECT_FALSE(panel->IsRefused());
    EXPECT_EQ(NonWhitePixels(panel), 0);
}
