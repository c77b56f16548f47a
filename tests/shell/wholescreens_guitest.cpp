// Every screen, the settings pages and the first start's question whole on the screens the
// program is made for, in German (its longest words): every tool and every dialog button lies
// inside the screen and inside the frames around it at its full size, the settings pages' labels
// show their whole text, their tabs' pictures are whole and their check marks grow with the text,
// the Internet screen's address box takes at least a third of its bar, and the contact form lies
// inside its frame.
// The cases run at 1280 x 800, and as variants at 1024 x 768 and at 144 DPI on 1920 x 1080.
// LUMORA_SHOTS=1 also keeps a shot of each screen and page in build/screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <wx/anybutton.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/html/htmlcell.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/toolbook.h>

#include "app/app.h"
#include "modules/browserpanel.h"
#include "modules/contactspanel.h"
#include "settings/settingsframe.h"
#include "shell/navigation.h"
#include "support/guiutil.h"
#include "support/runningapp.h"
#include "support/testutil.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/htmlmessage.h"
#include "ui/toolbar.h"

namespace {

const char* const kGerman = "autoupdate=0\nquitask=0\nlanguage=de\n";

std::string Describe(wxWindow* w)
{
    wxString text = w->GetLabel();
    if (text.empty())
        text = w->GetName();
    const wxRect r = w->GetScreenRect();
    return std::string(text.utf8_str()) + wxString::Format(" at %d,%d %dx%d", r.x, r.y, r.width, r.height).ToStdString();
}

// Every shown button of the window's tree (tools and the toolkit's buttons, check boxes included).
void CollectButtons(wxWindow* window, std::vector<wxWindow*>& out)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (!child->IsShown() || child->IsTopLevel())
            continue;
        if (dynamic_cast<bitmapButton*>(child) || dynamic_cast<wxAnyButton*>(child) || dynamic_cast<wxCheckBox*>(child))
            out.push_back(child);
        CollectButtons(child, out);
    }
}

// The size a button shows its face at: what its label and picture need, or the size the
// program gave it on purpose; a tool's height is its bar's.
wxSize FullSize(wxWindow* button)
{
    wxSize full = button->GetBestSize();
    const wxSize given = button->GetMinSize();
    if (given.x > 0)
        full.x = given.x;
    if (given.y > 0)
        full.y = given.y;
    if (auto* bar = dynamic_cast<Toolbar*>(button->GetParent()); bar && dynamic_cast<bitmapButton*>(button))
        full.y = std::min(full.y, bar->GetButtonHeight());
    return full;
}

// Why the window is not whole: outside the screen, cut by a window around it, or smaller than
// its face; empty when it is whole.
std::string NotWhole(wxWindow* window)
{
    const wxRect rect = window->GetScreenRect();
    const wxRect screen(wxPoint(0, 0), testutil::ScreenSize());
    if (!screen.Contains(rect))
        return "outside the screen";
    for (wxWindow* outer = window->GetParent(); outer; outer = outer->GetParent())
    {
        // A window's children are drawn inside its client area only.
        const wxRect inside(outer->ClientToScreen(wxPoint(0, 0)), outer->GetClientSize());
        if (!inside.Contains(rect))
            return "cut by " + Describe(outer);
        if (outer->IsTopLevel())
            break;
    }
    const wxSize full = FullSize(window);
    if (rect.width < full.x || rect.height < full.y)
        return wxString::Format("smaller than its face %dx%d", full.x, full.y).ToStdString();
    return std::string();
}

// Waits until the window's buttons stay where they are: the tool bars take their rows and the
// screens their sashes a step after the first layout.
void SettleLayout(wxWindow* window)
{
    std::vector<wxRect> before;
    for (int same = 0, round = 0; same < 2 && round < 50; ++round)
    {
        testutil::Settle();
        std::vector<wxWindow*> buttons;
        CollectButtons(window, buttons);
        std::vector<wxRect> now;
        for (wxWindow* b : buttons)
            now.push_back(b->GetScreenRect());
        same = now == before ? same + 1 : 0;
        before = now;
    }
}

void ExpectButtonsWhole(wxWindow* window, const std::string& where)
{
    // The toolkit lays a window out again in its own time after a change of size: the buttons
    // get until then to be whole.
    testutil::RunEventsUntil(
        [&] {
            std::vector<wxWindow*> all;
            CollectButtons(window, all);
            return std::all_of(all.begin(), all.end(), [](wxWindow* b) { return NotWhole(b).empty(); });
        },
        10000);
    std::vector<wxWindow*> buttons;
    CollectButtons(window, buttons);
    EXPECT_FALSE(buttons.empty()) << where;
    for (wxWindow* b : buttons)
        if (const std::string why = NotWhole(b); !why.empty())
            ADD_FAILURE() << where << ": " << Describe(b) << " " << why;
}

// Every shown label of the window's tree draws its whole text: the text as the label lays it out
// (wrapped where the label wraps) fits the room the label was given.
void CollectCutLabels(wxWindow* window, std::vector<std::string>& cut)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (!child->IsShownOnScreen() || child->IsTopLevel())
            continue;
        if (auto* text = dynamic_cast<wxStaticText*>(child); text && GTK_IS_LABEL(text->GetHandle()))
        {
            GtkWidget* label = text->GetHandle();
            int width = 0, height = 0;
            pango_layout_get_pixel_size(gtk_label_get_layout(GTK_LABEL(label)), &width, &height);
            const int roomX = gtk_widget_get_allocated_width(label), roomY = gtk_widget_get_allocated_height(label);
            if (!text->GetLabel().empty() && (width > roomX || height > roomY))
                cut.push_back(Describe(child) + wxString::Format(" draws %dx%d in %dx%d", width, height, roomX, roomY).ToStdString());
        }
        CollectCutLabels(child, cut);
    }
}

void ExpectLabelsWhole(wxWindow* window, const std::string& where)
{
    std::vector<std::string> cut;
    testutil::RunEventsUntil(
        [&] {
            cut.clear();
            CollectCutLabels(window, cut);
            return cut.empty();
        },
        5000);
    for (const std::string& c : cut)
        ADD_FAILURE() << where << ": label " << c;
}

// The tool bar's tools show their whole pictures (at the size the icon cache gives them at the
// screen's resolution) and get the height they ask for: a lower bar cuts them at the top.
void ExpectToolsWhole(wxToolBarBase* bar, const std::string& where)
{
    const int side = gIcons32 ? gIcons32->GetWidth() : 32;
    for (size_t i = 0; i < bar->GetToolsCount(); ++i)
    {
        const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
        EXPECT_EQ(tool->GetNormalBitmap().GetSize(), wxSize(side, side))
            << where << ": the picture of tool " << tool->GetLabel();
    }
    GtkWidget* toolbar = bar->GetHandle();
    if (GTK_IS_BIN(toolbar) && !GTK_IS_TOOLBAR(toolbar))
        toolbar = gtk_bin_get_child(GTK_BIN(toolbar));
    ASSERT_TRUE(GTK_IS_TOOLBAR(toolbar)) << where;
    for (int i = 0, n = gtk_toolbar_get_n_items(GTK_TOOLBAR(toolbar)); i < n; ++i)
    {
        GtkWidget* item = GTK_WIDGET(gtk_toolbar_get_nth_item(GTK_TOOLBAR(toolbar), i));
        int minimum = 0, natural = 0;
        gtk_widget_get_preferred_height(item, &minimum, &natural);
        EXPECT_GE(gtk_widget_get_allocated_height(item), minimum) << where << ": tool " << i;
    }
}

// The check boxes' marks grow with their text: the room before a box's label (its mark and the
// gap after it) at least the height of a line of the label's text, as at the usual resolution.
void ExpectCheckMarksScaled(wxWindow* window, const std::string& where)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (!child->IsShownOnScreen() || child->IsTopLevel())
            continue;
        // Boxes without a label (a table's columns) have no text to match.
        auto* box = dynamic_cast<wxCheckBox*>(child);
        GtkWidget* label = box && !box->GetLabel().empty() && GTK_IS_BIN(box->GetHandle())
                               ? gtk_bin_get_child(GTK_BIN(box->GetHandle()))
                               : nullptr;
        if (label && GTK_IS_LABEL(label))
        {
            GtkAllocation button{}, text{};
            gtk_widget_get_allocation(box->GetHandle(), &button);
            gtk_widget_get_allocation(label, &text);
            int width = 0, height = 0;
            pango_layout_get_pixel_size(gtk_label_get_layout(GTK_LABEL(label)), &width, &height);
            EXPECT_GE(text.x - button.x, height) << where << ": " << Describe(child) << " has " << text.x - button.x
                                                 << " px for its mark beside text " << height << " px high";
        }
        ExpectCheckMarksScaled(child, where);
    }
}

std::string ShotName(const std::string& what)
{
    const wxSize screen = testutil::ScreenSize();
    return wxString::Format("whole_%dx%d_%d_%s.png", screen.x, screen.y, wxGetApp().m_screenDPI, what).ToStdString();
}

void Shoot(const std::string& what)
{
    if (std::getenv("LUMORA_SHOTS"))
        testutil::SaveScreen(ShotName(what));
}

} // namespace

TEST(WholeScreens, EveryScreensToolsAndFieldsAreWholeInGerman)
{
    testutil::RunningApp app(std::string(kGerman) + "topic_id=6310\n");
    ASSERT_TRUE(app.started);
    mainFrame* frame = app.frame;
    int visited = 0;
    for (int topic : {NAV_INTERNET, NAV_EMAIL, NAV_WRITER, NAV_MEDIA, NAV_CONTACTS, NAV_CALENDAR, NAV_GAMES,
                      NAV_EXTAPPS})
    {
        if (!frame->GetPage(topic))
            continue;
        ++visited;
        frame->ShowTopic(topic);
        wxWindow* page = frame->GetPage(topic);
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return page->IsShownOnScreen(); }));
        SettleLayout(frame);
        const std::string where = "screen " + std::to_string(topic);
        ExpectButtonsWhole(frame, where);

        if (auto* browser = dynamic_cast<BrowserPanel*>(page))
        {
            const int box = browser->GetAddressBox()->GetSize().x, bar = browser->GetToolbar()->GetClientSize().x;
            EXPECT_GE(3 * box, bar) << "the address box " << box << " of a bar " << bar;
        }
        if (auto* contacts = dynamic_cast<contactsPanel*>(page))
        {
            // The fields, labels and buttons of the form inside the frame around it.
            wxWindow* form = contacts->GetField(0)->GetParent();
            const wxRect frameRect(form->ClientToScreen(wxPoint(0, 0)), form->GetClientSize());
            for (wxWindow* child : form->GetChildren())
                if (child->IsShown())
                    EXPECT_TRUE(frameRect.Contains(child->GetScreenRect())) << Describe(child) << " outside the form";
        }
        Shoot(std::to_string(topic));
    }
    EXPECT_GE(visited, 5);
}

TEST(WholeScreens, TheSettingsPagesAreWholeInGerman)
{
    testutil::RunningApp app(std::string(kGerman) + "topic_id=6310\n");
    ASSERT_TRUE(app.started);
    app.frame->ShowSettings(true, 0);
    settingsFrame* settings = app.frame->GetSettingsWindow();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(testutil::WaitUntilShown(settings));
    // The window grows to what a page needs after the page's first paint. The pages outlive this
    // test's locals (a paint may come while the program ends), so the record is shared.
    auto painted = std::make_shared<std::set<wxWindow*>>();
    for (int i = 0; i < settings->GetPageCount(); ++i)
    {
        wxWindow* page = settings->GetBook()->GetPage(i);
        page->Bind(wxEVT_PAINT, [painted, page](wxPaintEvent& event) {
            painted->insert(page);
            event.Skip();
        });
    }
    for (int i = 0; i < settings->GetPageCount(); ++i)
    {
        settings->SelectPage(i);
        wxWindow* page = settings->GetBook()->GetPage(i);
        // The first page may have painted before the record began: it paints again for it.
        page->Refresh();
        EXPECT_TRUE(testutil::RunEventsUntil([&] { return page->IsShownOnScreen() && painted->count(page); }))
            << "page " << i << " never painted";
        if (page->GetSizer())
            testutil::RunEventsUntil(
                [&] {
                    const wxSize needed = page->GetSizer()->CalcMin(), room = page->GetClientSize();
                    return room.x >= needed.x && room.y >= needed.y;
                },
                5000); // where the screen is too small for it, the page keeps what it has
        SettleLayout(settings);
        EXPECT_TRUE(wxRect(wxPoint(0, 0), testutil::ScreenSize()).Contains(settings->GetScreenRect()))
            << "page " << i;
        ExpectButtonsWhole(settings, "settings page " + std::to_string(i));
        ExpectLabelsWhole(settings, "settings page " + std::to_string(i));
        ExpectToolsWhole(settings->GetBook()->GetToolBar(), "settings page " + std::to_string(i));
        ExpectCheckMarksScaled(settings, "settings page " + std::to_string(i));
        Shoot("settings" + std::to_string(i));
    }
}

TEST(WholeScreens, TheFirstStartsQuestionShowsItsWholeTextAndButtons)
{
    bool asked = false;
    const HtmlMessageRunner old = SetHtmlMessageRunner([&](htmlMessageDialog& dialog) {
        if (asked)
            return static_cast<int>(wxID_OK); // the answer's message
        asked = true;
        dialog.Show();
        EXPECT_TRUE(testutil::WaitUntilShown(&dialog));
        SettleLayout(&dialog);
        ExpectButtonsWhole(&dialog, "the question");
        EXPECT_TRUE(wxRect(wxPoint(0, 0), testutil::ScreenSize()).Contains(dialog.GetScreenRect()));
        // The whole text in its window, or, where the window cannot grow further, a scroll bar
        // to reach the rest.
        htmlMessageWin* html = dialog.GetHtmlWindow();
        const int text = html->GetInternalRepresentation()->GetHeight();
        const int most = wxDisplay(0u).GetGeometry().height * 2 / 3;
        if (html->GetSize().y < most)
            EXPECT_LE(text, html->GetClientSize().y) << "the text cut in a window that could be taller";
        else
            EXPECT_GT(html->GetScrollRange(wxVERTICAL), html->GetScrollThumb(wxVERTICAL)) << "no scrolling";
        Shoot("privacy");
        dialog.Hide();
        return static_cast<int>(wxID_OK);
    });
    {
        testutil::RunningApp app("autoupdate=1\nquitask=0\nlanguage=de\ntopic_id=6310\n");
        EXPECT_TRUE(app.started);
    }
    SetHtmlMessageRunner(old);
    EXPECT_TRUE(asked);
}
