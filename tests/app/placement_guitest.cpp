// Dialog sizes and placements by DPI and display, keeping windows on a display, and the
// window, font, drawing and file-icon helpers, on a real X display.
//
// The DPI comes from the X display, so the 96 and 144 DPI runs need displays of their own:
// the test starts a private Xvfb with "-dpi 96" or "-dpi 144" (no settings daemon and no
// Xft.dpi resource there, so the X screen's own resolution is what counts) and runs the
// PlacementOnDisplay tests of this same program on it in a child process.
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/sysutils.h"
#include "support/guiutil.h"
#include "support/testutil.h"

namespace {

// Sets the application object's DPI for one test and puts the old value back.
class DpiScope
{
public:
    // The initialiser saves the old DPI before the body overwrites it.
    explicit DpiScope(int dpi) : m_old(wxGetApp().m_screenDPI) { wxGetApp().m_screenDPI = dpi; }
    ~DpiScope() { wxGetApp().m_screenDPI = m_old; }

private:
    int m_old;
};

// A stand-in main window with its main panel, registered with the application object.
class MainWindowScope
{
public:
    // Saves what the application object has registered, then puts its own frame and panel there.
    // The code under test finds the panel through the application object, so the scope must be
    // alive while sizes are computed.
    explicit MainWindowScope(const wxPoint& pos = wxPoint(0, 0), const wxSize& size = wxSize(1000, 700))
    {
        lumoraApp& app = wxGetApp();
        m_oldFrame = app.m_mainFrame;
        m_oldWindow = app.GetMainWindow();
        m_oldPanel = app.GetMainPanel();
        frame = new wxFrame(nullptr, wxID_ANY, "main", pos, size);
        panel = new wxPanel(frame);
        frame->Show();
        // A frame resizes its only child to fill the client area, but only once its size events
        // have run. Without this wait the tests would measure a panel that still has its initial
        // size.
        testutil::RunEventsUntil([&] { return panel->GetSize().x > 100 && panel->IsShownOnScreen(); });
        // The first argument wants a mainFrame, which this plain wxFrame is not, so it is
        // registered as the main window only.
        app.SetMainWindow(nullptr, frame);
        app.SetMainPanel(panel);
    }
    // The old registrations go back before the frame is destroyed, so the application object never
    // points at a window that is gone.
    ~MainWindowScope()
    {
        lumoraApp& app = wxGetApp();
        app.SetMainWindow(m_oldFrame, m_oldWindow);
        app.SetMainPanel(m_oldPanel);
        testutil::DestroyAndWait(frame);
    }
    // Both belong to wxWidgets: the panel is a child of the frame and is destroyed with it.
    wxFrame* frame;
    wxPanel* panel;

private:
    // The frame and the window are kept apart because SetMainWindow takes both, and they need not
    // be the same object.
    mainFrame* m_oldFrame;
    wxWindow* m_oldWindow;
    wxWindow* m_oldPanel;
};

// The scaling rule, written out independently of the code under test.
int Scaled(int v, int dpi) { return v >= 0 ? static_cast<int>(v * dpi / 96.0 + 0.5) : static_cast<int>(v + 0.5); }

// Runs this program again with the given NAME=value settings added to its environment. Returns the
// child's exit code, 128 plus the signal number if a signal ended it, or -1 if it was killed after
// two minutes.
int RunChild(const std::vector<std::string>& env)
{
    pid_t pid = fork();
    if (pid == 0)
    {
        // putenv keeps the pointer it is given instead of a copy, so each string gets memory of
        // its own that still exists when execl passes the environment on.
        for (const std::string& e : env)
            putenv(strdup(e.c_str()));
        // The link /proc/self/exe leads to the running test program wherever it was built. The
        // second argument is just the name the child sees as its own.
        execl("/proc/self/exe", "placement_child", "--gtest_filter=PlacementOnDisplay.*",
              static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves without running the exit handlers and
        // flushing the buffers that the child copied from its parent.
        _exit(127);
    }
    // The child is asked for every 50 ms without blocking, so one that hangs cannot hold up the
    // test run for ever.
    for (int waited = 0; waited < 120000; waited += 50)
    {
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid)
            return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        usleep(50000);
    }
    // The second waitpid collects the killed child, which would otherwise stay behind as a zombie
    // process.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

} // namespace

TEST(Placement, ScalingAndSizeComputationByDpi)
{
    lumoraApp& app = wxGetApp();
    for (int dpi : {96, 120, 144})
    {
        SCOPED_TRACE(dpi);
        DpiScope scope(dpi);
        // Lengths below zero are not multiplied by the DPI, only rounded by adding 0.5 and cutting
        // towards zero: -1 gives 0 and -2 gives -1. That is also why the height of -1 below
        // becomes 0.
        for (int v : {0, 1, 10, 400, 500, 1023, -1, -2})
            EXPECT_EQ(app.ScaleLength(v), Scaled(v, dpi)) << v;
        EXPECT_EQ(app.ScaleSize(wxSize(500, -1)), wxSize(Scaled(500, dpi), 0));
    }
    {
        DpiScope scope(120);
        // At 120 DPI the factor is 1.25: 400 gives 500, and 10 gives 12.5, which is rounded up to
        // 13.
        EXPECT_EQ(app.ScaleLength(400), 500);
        EXPECT_EQ(app.ScaleLength(10), 13);
    }
    {
        DpiScope scope(96);
        // A value up to 1.0 is a share of the width or height passed first, a larger one is a
        // length, and the last two arguments are upper limits. Here 0.75 of 1000 is 750, below the
        // limit of 800, while 0.9 in the next line gives 900 and is cut to 800. Limits of -1 and 0
        // both mean no limit.
        EXPECT_EQ(app.ComputeSize(1000, 700, 0.75, 0.5, 800, -1), wxSize(750, 350));
        EXPECT_EQ(app.ComputeSize(1000, 700, 0.9, 0.5, 800, -1), wxSize(800, 350));
        EXPECT_EQ(app.ComputeSize(1000, 700, 1.0, 1.0, -1, -1), wxSize(1000, 700)) << "1.0 is the full size";
        EXPECT_EQ(app.ComputeSize(1000, 700, 1.5, 300, -1, 0), wxSize(1, 300)) << "1.5 is a length of 1";
        EXPECT_EQ(app.ComputeSize(1000, 700, 0.4, 0.8, 400, 600), wxSize(400, 560));
    }
    {
        DpiScope scope(144);
        // Limits and lengths grow by 1.5 at 144 DPI, shares do not. A limit of 600 becomes 900,
        // the lengths 400 and 300 become 600 and 450, and limits of 400 cut 900 x 630 down to 600
        // x 600.
        EXPECT_EQ(app.ComputeSize(1000, 700, 0.75, 0.5, 800, -1), wxSize(750, 350)) << "the cap is 1200 here";
        EXPECT_EQ(app.ComputeSize(1000, 700, 0.9, 0.5, 600, -1), wxSize(900, 350));
        EXPECT_EQ(app.ComputeSize(1000, 700, 400, 300, -1, -1), wxSize(600, 450));
        EXPECT_EQ(app.ComputeSize(1000, 700, 0.9, 0.9, 400, 400), wxSize(600, 600));
    }
}

TEST(Placement, WithoutMainPanelOrMainWindow)
{
    lumoraApp& app = wxGetApp();
    // The fallbacks below apply only without a panel, so a test that left one registered would
    // make the rest meaningless.
    ASSERT_EQ(app.GetMainPanel(), nullptr);
    EXPECT_EQ(app.GetSizeOnMainPanel(0.5, 0.5), wxSize(100, 100));
    wxFrame* f = new wxFrame(nullptr, wxID_ANY, "dlg", wxPoint(40, 30), wxSize(300, 200));
    app.CenterOnMainPanel(f);
    // With no panel to centre on, the window keeps its position; SizeAndCenterOnMainPanel still
    // gives it the fallback size.
    EXPECT_EQ(f->GetPosition(), wxPoint(40, 30));
    app.SizeAndCenterOnMainPanel(f, 0.5, 0.5);
    EXPECT_EQ(f->GetSize(), wxSize(100, 100));
    EXPECT_EQ(f->GetPosition(), wxPoint(40, 30));
    // The size of 640 x 480 is the answer without a main window. With one registered, the size
    // would follow its display instead.
    if (!app.GetMainWindow())
    {
        EXPECT_EQ(app.GetSizeOnDisplay(0.7, 0.7), wxSize(640, 480));
    }
    EXPECT_FALSE(app.IsWindowOnScreen(nullptr));
    f->Destroy();
}

TEST(Placement, WindowLargerThanPanelIsPlacedLeftAndAbove)
{
    lumoraApp& app = wxGetApp();
    MainWindowScope main(wxPoint(0, 0), wxSize(600, 400));
    wxFrame* f = new wxFrame(nullptr, wxID_ANY, "big", wxPoint(0, 0), wxSize(900, 700));
    app.CenterOnMainPanel(f);
    const wxPoint origin = main.panel->GetScreenPosition();
    const wxSize ps = main.panel->GetSize();
    // The offset is negative when the window is the larger one: a panel 600 wide would give (600 -
    // 900) / 2 = -150. Centring does not push the window back onto the display.
    EXPECT_EQ(f->GetPosition(), wxPoint(origin.x + (ps.x - 900) / 2, origin.y + (ps.y - 700) / 2));
    EXPECT_LT(f->GetPosition().x, origin.x);
    f->Destroy();
}

TEST(Placement, WindowOffEveryDisplayComesBack)
{
    lumoraApp& app = wxGetApp();
    wxFrame* f = new wxFrame(nullptr, wxID_ANY, "lost", wxPoint(5000, 4000), wxSize(400, 300));
    f->Show();
    testutil::RunEventsUntil([&] { return f->IsShownOnScreen(); });
    EXPECT_FALSE(app.IsWindowOnScreen(f));
    KeepFrameOnDisplay(f);
    // The client area leaves out the space that desktop panels reserve, so the window must land
    // clear of them too.
    const wxRect area = wxDisplay(0u).GetClientArea();
    const wxRect r(f->GetPosition(), f->GetSize());
    EXPECT_TRUE(area.Contains(r)) << r.x << "," << r.y;
    EXPECT_TRUE(app.IsWindowOnScreen(f));

    // On a display that starts at (0, 0), the 400 x 300 window still shows its last 100 x 100
    // pixels here. Being partly visible is not enough: it is moved until its top left corner is on
    // the display.
    f->Move(-300, -200);
    KeepFrameOnDisplay(f);
    EXPECT_EQ(f->GetPosition(), area.GetTopLeft());

    f->Move(area.x + 20, area.y + 30);
    KeepFrameOnDisplay(f);
    EXPECT_EQ(f->GetPosition(), wxPoint(area.x + 20, area.y + 30)) << "a window on the display stays";
    f->Destroy();
}

TEST(Placement, DisplaysAreLogged)
{
    lumoraApp& app = wxGetApp();
    // LogDisplays writes to the global log, so a local one takes its place for this call. The
    // global is put back at once, because it must not point at the local log after the test
    // returns.
    DebugLog* old = gDebugLog;
    DebugLog log;
    gDebugLog = &log;
    app.LogDisplays();
    gDebugLog = old;
    const wxRect g = wxDisplay(0u).GetGeometry();
    // Besides writing the log, LogDisplays stores the rectangle around all displays in the
    // application object. The Screen line in the log is checked against that same rectangle.
    EXPECT_EQ(app.m_displayRect, UnionOfDisplays(GetDisplayRects()));
    const wxString text = log.GetMemoryCopy();
    EXPECT_NE(text.Find(wxString::Format("Display 0: (%d, %d) (%d, %d)", g.x, g.y, g.width, g.height)), wxNOT_FOUND)
        << text;
    EXPECT_NE(text.Find(wxString::Format("Screen: (%d, %d) (%d, %d)", app.m_displayRect.x, app.m_displayRect.y,
                                         app.m_displayRect.width, app.m_displayRect.height)),
              wxNOT_FOUND);
}

TEST(PlacementAtDpi, SizesAndPlacementsOnDisplaysOf96And144Dpi)
{
    // The variable marks the child process, which must not start displays and children of its own.
    if (getenv("LUMORA_EXPECT_DPI"))
        GTEST_SKIP() << "inside the child";
    for (int dpi : {96, 144})
    {
        SCOPED_TRACE(dpi);
        pid_t xvfb = -1;
        // Returns the number of the new display, or a negative value on failure, and passes back
        // the process id that StopXvfb needs.
        const int display = testutil::StartXvfb(dpi, xvfb);
        ASSERT_GE(display, 0) << "Xvfb did not start";
        const int rc = RunChild({"DISPLAY=:" + std::to_string(display), "LUMORA_EXPECT_DPI=" + std::to_string(dpi)});
        // The server is stopped before the result is checked, so it does not outlive a failed run.
        testutil::StopXvfb(xvfb);
        EXPECT_EQ(rc, 0) << "the PlacementOnDisplay tests failed at " << dpi << " DPI (output above)";
    }
}

// Runs only in the child that PlacementAtDpi starts on its own display.
TEST(PlacementOnDisplay, MatchesTheFormulas)
{
    const char* expect = getenv("LUMORA_EXPECT_DPI");
    if (!expect)
        GTEST_SKIP() << "runs on a display of its own";
    const int dpi = std::atoi(expect);
    lumoraApp& app = wxGetApp();
    // Everything below is computed for this DPI, so the test ends here if the display reports
    // another.
    ASSERT_EQ(GetScreenDpi(), dpi);
    DpiScope scope(GetScreenDpi());

    EXPECT_EQ(app.ScaleSize(wxSize(500, -1)), wxSize(Scaled(500, dpi), 0));
    // 400 becomes 600 at 144 DPI and stays 400 at 96.
    EXPECT_EQ(app.ScaleByDisplayDpi(400), dpi > 96 ? 400 * dpi / 96 : 400);

    app.LogDisplays();
    EXPECT_EQ(app.m_displayRect, wxRect(0, 0, 1280, 800));

    MainWindowScope main(wxPoint(10, 20), wxSize(1000, 700));
    const wxSize ps = main.panel->GetSize();
    const wxPoint origin = main.panel->GetScreenPosition();

    // The e-mail compose dialog: 0.75 x 0.9 of the panel, at most 800 pixels (scaled) wide.
    wxDialog* dlg = new wxDialog(main.frame, wxID_ANY, "compose");
    app.SizeAndCenterOnMainPanel(dlg, 0.75, 0.9, 800, -1);
    // Shares are cut to whole pixels, not rounded. In a frame 1000 wide the panel gives at most
    // 750, which is under the limit at both resolutions (800 and 1200), so the share decides the
    // width.
    const wxSize want(std::min(static_cast<int>(ps.x * 0.75), Scaled(800, dpi)), static_cast<int>(ps.y * 0.9));
    EXPECT_EQ(dlg->GetSize(), want);
    EXPECT_EQ(dlg->GetPosition(), wxPoint(origin.x + (ps.x - want.x) / 2, origin.y + (ps.y - want.y) / 2));
    dlg->Destroy();

    // Lengths at 96 DPI grow with the display's DPI.
    EXPECT_EQ(app.GetSizeOnMainPanel(400, 300), wxSize(Scaled(400, dpi), Scaled(300, dpi)));
    // The TV channel overlay: 0.7 x 0.7 of the display that shows the main window.
    EXPECT_EQ(app.GetSizeOnDisplay(0.7, 0.7), wxSize(896, 560));
    EXPECT_TRUE(app.IsWindowOnScreen(main.frame));
}

// The search starts at the window itself and goes up through its parents, and the nearest colour
// that was set explicitly wins. If none is found, the result is the window's own current
// background.
TEST(WindowHelpers, InheritedBackgroundColour)
{
    wxFrame* f = new wxFrame(nullptr, wxID_ANY, "bg");
    f->SetBackgroundColour(*wxGREEN);
    wxPanel* outer = new wxPanel(f);
    wxPanel* inner = new wxPanel(outer);
    // Only the frame has a colour of its own, and frames do not count.
    EXPECT_EQ(GetInheritedBackgroundColour(inner), inner->GetBackgroundColour());
    outer->SetBackgroundColour(*wxRED);
    EXPECT_EQ(GetInheritedBackgroundColour(inner), *wxRED);
    inner->SetBackgroundColour(*wxBLUE);
    EXPECT_EQ(GetInheritedBackgroundColour(inner), *wxBLUE);
    EXPECT_EQ(GetInheritedBackgroundColour(nullptr), wxNullColour);
    f->Destroy();
}

// The call reports false and must not have changed the font, which the description string taken
// beforehand shows. A font that was never set up is refused in the same way.
TEST(WindowHelpers, FontNativeFieldIsLeftAloneOnThisToolkit)
{
    wxFont font(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    const wxString before = font.GetNativeFontInfoDesc();
    EXPECT_FALSE(SetFontNativeInfoField(font, 12, 5));
    EXPECT_EQ(font.GetNativeFontInfoDesc(), before);
    wxFont invalid;
    EXPECT_FALSE(SetFontNativeInfoField(invalid, 12, 5));
}

TEST(DrawingHelpers, TextAndBitmapLandWhereTheFlagsSay)
{
    wxBitmap canvas(200, 100);
    wxMemoryDC dc(canvas);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    wxBitmap square(10, 10);
    {
        // This DC lives in a block of its own so that it lets go of the square before the square
        // is drawn: a bitmap should not be selected into one DC while another uses it.
        wxMemoryDC sdc(square);
        sdc.SetBackground(*wxRED_BRUSH);
        sdc.Clear();
    }
    // With right and bottom alignment the two fives are distances from those edges: the left side
    // is at 200 - 5 - 10 = 185 and the top at 100 - 5 - 10 = 85.
    DrawBitmapAligned(dc, square, 5, 5, kAlignRight | kAlignBottom);
    wxFont font(14, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    dc.SetTextForeground(*wxBLACK);
    DrawTextAligned(dc, "MMM", font, 4, 2, 0, false, 0);
    // Takes the canvas out of the DC, so that the drawing is complete in the bitmap before it is
    // converted.
    dc.SelectObject(wxNullBitmap);
    const wxImage img = canvas.ConvertToImage();
    EXPECT_EQ(img.GetRed(190, 90), 255); // the red square's corner at (185..194, 85..94)
    EXPECT_EQ(img.GetGreen(190, 90), 0);
    EXPECT_EQ(img.GetGreen(196, 96), 255) << "outside the square";
    // The scan sorts every dark pixel into one of two regions: the top left 80 x 40, where the
    // text belongs, or anywhere else up to column 179. Red pixels do not count as dark, since
    // their red value is high.
    bool darkTopLeft = false, darkElsewhere = false;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 180; ++x)
            if (img.GetRed(x, y) < 100 && img.GetGreen(x, y) < 100)
                (x < 80 && y < 40 ? darkTopLeft : darkElsewhere) = true;
    EXPECT_TRUE(darkTopLeft);
    EXPECT_FALSE(darkElsewhere);
}

TEST(FileTypes, IconsFromTheIconTheme)
{
    // The icon has to come from the name's extension, as nothing here creates these files. The
    // bitmap must have exactly the size asked for, whatever sizes the icon theme offers.
    for (const char* name : {"holiday.jpg", "report.pdf", "notes.txt"})
    {
        SCOPED_TRACE(name);
        bool hasOpen = false;
        const wxBitmap icon = GetFileIcon(wxString("/nowhere/") + name, 32, &hasOpen);
        ASSERT_TRUE(icon.IsOk());
        EXPECT_EQ(icon.GetSize(), wxSize(32, 32));
    }
    bool untouched = false;
    GetFileIcon("/nowhere/setup.exe", 32, &untouched);
    EXPECT_FALSE(untouched) << "programs never report an open command";
}
