// The pointer over nested windows in a real window: plain windows answer the toolkit's cursor
// question themselves, so a pointer event costs one position query to the X server however
// deep the window lies, and the cursor on the screen stays the one a window or its parent set.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "support/guiutil.h"
#include "support/testutil.h"
#include "ui/bitmapbutton.h"
#include "ui/cursorqueries.h"

// Last: Xlib's macros would clash with the headers above.
#include <gdk/gdkx.h>
#include <X11/extensions/Xfixes.h>

namespace {

int gPositionQueries = 0;

} // namespace

// Each call is a round trip to the X server: counted, then done (the toolkit's calls come here,
// the test program exports it).
extern "C" Bool XTranslateCoordinates(Display* display, Window from, Window to, int x, int y, int* toX, int* toY,
                                      Window* child)
{
    using Real = Bool (*)(Display*, Window, Window, int, int, int*, int*, Window*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XTranslateCoordinates"));
    ++gPositionQueries;
    return real(display, from, to, x, y, toX, toY, child);
}

namespace {

class NestedWindows : public testing::Test
{
protected:
    void SetUp() override
    {
        AnswerCursorQueriesInPlainWindows();
        m_frame = new wxFrame(nullptr, wxID_ANY, "cursor", wxPoint(100, 100), wxSize(500, 400));
        // Four levels of panels, as the main window's screens lie, with a button inside.
        wxWindow* parent = m_frame;
        for (int level = 0; level < 4; ++level)
        {
            auto* panel = new wxPanel(parent, wxID_ANY, wxPoint(10, 10), wxSize(440 - 40 * level, 340 - 40 * level));
            m_panels.push_back(panel);
            parent = panel;
        }
        m_button = new bitmapButton(parent, wxID_ANY, nullptr, "B", "", 120, 60, BB_LABEL_CENTRE);
        m_button->Move(20, 20);
        for (wxWindow* w : std::vector<wxWindow*>{m_frame, m_panels[0], m_panels[1], m_panels[2], m_panels[3], m_button})
        {
            w->Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& e) { ++m_pointerEvents, e.Skip(); });
            w->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { ++m_pointerEvents, e.Skip(); });
        }
        m_frame->Show();
        ASSERT_TRUE(testutil::WaitUntilShown(m_button));
        ASSERT_TRUE(testutil::WaitUntilPlaced(m_frame));
    }
    void TearDown() override { testutil::DestroyAndWait(m_frame); }

    // Moves the pointer off the window, then into the window's corner (outside its children).
    void PointAt(wxWindow* w)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(m_frame->GetScreenRect().GetBottomRight() + wxPoint(30, 30));
        testutil::Settle();
        const wxPoint target = w->GetScreenRect().GetPosition() + wxPoint(5, 5);
        m_pointerEvents = 0;
        gPositionQueries = 0;
        sim.MouseMove(target);
        testutil::Settle();
    }
    // The serial of the cursor the screen shows now.
    static unsigned long CursorShown()
    {
        Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        XFixesCursorImage* image = XFixesGetCursorImage(display);
        const unsigned long serial = image ? image->cursor_serial : 0;
        if (image)
            XFree(image);
        return serial;
    }

    wxFrame* m_frame = nullptr;
    std::vector<wxPanel*> m_panels;
    bitmapButton* m_button = nullptr;
    int m_pointerEvents = 0;
};

TEST_F(NestedWindows, APointerEventAsksForOnePositionAtAnyDepth)
{
    // The toolkit asked once more for every parent of the window under the pointer: moving
    // onto the button, five levels deep, took 33 queries for 8 pointer events. One query more
    // than the events is let pass: on a busy machine a crossing the windows do not report as an
    // event of theirs can come in the count.
    struct Case
    {
        const char* what;
        wxWindow* target;
    };
    for (const Case& c : {Case{"the innermost panel", m_panels[3]}, Case{"the button in it", m_button}})
    {
        SCOPED_TRACE(c.what);
        PointAt(c.target);
        EXPECT_GT(m_pointerEvents, 0) << "the pointer never reached the window";
        EXPECT_LE(gPositionQueries, m_pointerEvents + 1);
    }
}

TEST_F(NestedWindows, TheCursorIsTheOneTheWindowOrItsParentSet)
{
    PointAt(m_panels[3]);
    const unsigned long plain = CursorShown();
    m_panels[1]->SetCursor(wxCursor(wxCURSOR_HAND));
    m_panels[2]->SetCursor(wxCursor(wxCURSOR_CROSS));
    PointAt(m_panels[1]);
    const unsigned long hand = CursorShown();
    PointAt(m_panels[2]);
    const unsigned long cross = CursorShown();
    EXPECT_NE(hand, plain);
    EXPECT_NE(cross, hand);
    // Inside a window that set a cursor, a window without one of its own shows its parent's.
    PointAt(m_panels[3]);
    EXPECT_EQ(CursorShown(), cross);
    PointAt(m_button);
    EXPECT_EQ(CursorShown(), cross);
    m_panels[2]->SetCursor(wxNullCursor);
    PointAt(m_button);
    EXPECT_EQ(CursorShown(), hand);
}

} // namespace
