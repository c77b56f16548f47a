// The External programs, Expert and Internet pages under Xvfb: the program list and what the
// Apps screen starts after an edit, the folders and the network settings button, the browser
// switches, the start page, clearing the history and the bookmark import.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filepicker.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toolbook.h>
#include <wx/wxsqlite3.h>

#include "app/app.h"
#include "app/notice.h"
#include "app/texts.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "data/webtables.h"
#include "modules/appspanels.h"
#include "modules/bookmarkimport.h"
#include "platform/process.h"
#include "settings/settingsbrowserpanel.h"
#include "settings/settingsexpertpanel.h"
#include "settings/settingsextappspanel.h"
#include "settings/settingsframe.h"
#include "support/buttonpress.h"
#include "support/dbcheck.h"
#include "support/fakecredentials.h"
#include "support/fakemainwindow.h"
#include "support/guiutil.h"
#include "support/noticeanswers.h"
#include "support/signalrecorder.h"
#include "support/settingspagetest.h"
#include "support/testutil.h"
#include "ui/bitmapbutton.h"

namespace {

// Drives the External programs, Expert and Internet pages, mostly by pressing their buttons, and
// checks the stored settings, the program list, the database and the signals sent to other
// screens. A page works on shared state: app with its list m_launchedApps, the database behind
// gDB, and the signal bus. Tests therefore prepare that state first, build the page, attach
// recorders and only then act. File questions and program starts go through replaceable callbacks,
// which must be put back before the locals they capture disappear.
struct Pages : testutil::SettingsPageTest
{
    void SetUp() override
    {
        SettingsPageTest::SetUp();
        // The program list is shared by the whole application, so it is emptied on both sides of a
        // test and no entry leaks from one into the next.
        app.m_launchedApps.clear();
    }
    void TearDown() override
    {
        app.m_launchedApps.clear();
        SettingsPageTest::TearDown();
    }
    static LaunchedApp Entry(const wxString& label, const wxString& path)
    {
        // Only label and path are set. The other members keep the defaults of LaunchedApp.
        LaunchedApp a;
        a.label = label;
        a.path = path;
        return a;
    }
    static std::vector<wxString> Labels()
    {
        std::vector<wxString> labels;
        // A static method has no fixture object and so cannot use its app member, hence the global
        // access. The order of the list is kept, so comparisons check the order as well.
        for (const LaunchedApp& a : wxGetApp().m_launchedApps)
            labels.push_back(a.label);
        return labels;
    }
};

// A database of the test's own in place of the program's, without bookmarks.
struct PageDatabase
{
    // The order of the members matters: the folder has to exist before the database file is opened
    // in it, and being destroyed in reverse order, the database closes before the folder object
    // goes. saved is filled before the constructor body replaces gDB.
    testutil::TempDir dir;
    DB db{dir.File("pages.db"), SchemaDefaults()};
    DB* saved = gDB;
    PageDatabase()
    {
        gDB = &db;
        // Counts start from zero even if a new database is created with bookmarks in it.
        Sql(db).Update("DELETE FROM bookmarks");
    }
    // This runs before the members are destroyed, so gDB does not point at a database that is
    // already closed.
    ~PageDatabase() { gDB = saved; }
};

// The controls that act on the selected line, and so are enabled only while there is one. ID_NEW
// is left out because it has to work without a selection.
const int kEditControls[] = {settingsExtAppsPanel::ID_LABEL,         settingsExtAppsPanel::ID_PATH,
                             settingsExtAppsPanel::ID_PARAMETER,     settingsExtAppsPanel::ID_CHOOSE,
                             settingsExtAppsPanel::ID_START_MAXIMIZED, settingsExtAppsPanel::ID_USE_SHELLEX,
                             settingsExtAppsPanel::ID_SHOW_IN_MAIN_NAV, settingsExtAppsPanel::ID_DELETE,
                             settingsExtAppsPanel::ID_RESET,         settingsExtAppsPanel::ID_APPLY};

// Null if the id is missing or belongs to another kind of control. The callers use the result
// unchecked, so a wrong id crashes the test instead of failing it.
wxTextCtrl* Field(wxWindow* page, int id)
{
    return dynamic_cast<wxTextCtrl*>(page->FindWindow(id));
}

} // namespace

TEST_F(Pages, AnEmptyProgramListOffersOnlyNewWhichAddsASelectedEmptyLine)
{
    auto* page = new settingsExtAppsPanel(frame, &owner);
    for (int id : kEditControls)
        EXPECT_FALSE(page->FindWindow(id)->IsEnabled()) << id;
    EXPECT_TRUE(page->FindWindow(settingsExtAppsPanel::ID_NEW)->IsEnabled());
    testutil::SignalRecorder signals;
    // Connected after the page is made, so signals sent while it is being built would not be
    // counted.
    SignalBus::Get().Connect(SIGNAL_EXTAPPS_CHANGED, &signals);
    Press(page, settingsExtAppsPanel::ID_NEW);
    ASSERT_EQ(app.m_launchedApps.size(), 1u);
    EXPECT_EQ(page->GetList()->GetSelection(), 0);
    for (int id : kEditControls)
        EXPECT_TRUE(page->FindWindow(id)->IsEnabled()) << id;
    EXPECT_FALSE(dynamic_cast<wxCheckBox*>(page->FindWindow(settingsExtAppsPanel::ID_START_MAXIMIZED))->GetValue());
    // The entry is in the list at once, yet nothing is announced and no restart is marked. That
    // happens for edits when they are applied.
    EXPECT_TRUE(signals.ids.empty());
    EXPECT_FALSE(app.modified);
}

TEST_F(Pages, DeletingALineSelectsTheNextOrTheNewLast)
{
    // Each case gives the lines before, the index deleted and the index selected afterwards.
    // Deleting index 2 of 3 leaves 0 and 1, so the selection falls back to 1; deleting the only
    // line leaves none, which is -1.
    const struct
    {
        int count, deleted, selected;
    } cases[] = {{3, 0, 0}, {3, 1, 1}, {3, 2, 1}, {1, 0, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "delete " << c.deleted << " of " << c.count);
        app.m_launchedApps.clear();
        // The labels run A, B, C, so a label identifies its entry. After index 1 of three is
        // deleted, index 1 holds C, and the label field must show it.
        for (int i = 0; i < c.count; ++i)
            app.m_launchedApps.push_back(Entry(wxString(wxUniChar('A' + i)), "/bin/true"));
        auto* page = new settingsExtAppsPanel(frame, &owner);
        testutil::SignalRecorder signals;
        SignalBus::Get().Connect(SIGNAL_EXTAPPS_CHANGED, &signals);
        page->GetList()->SetSelection(c.deleted);
        // SetSelection alone sends no event. The page needs this one to load the fields of the
        // selected line.
        testutil::SendCommand(page->GetList(), wxEVT_LISTBOX, c.deleted);
        // No does nothing.
        notices.answer = wxNO;
        Press(page, settingsExtAppsPanel::ID_DELETE);
        EXPECT_EQ(static_cast<int>(app.m_launchedApps.size()), c.count);
        notices.answer = wxYES;
        Press(page, settingsExtAppsPanel::ID_DELETE);
        EXPECT_EQ(static_cast<int>(app.m_launchedApps.size()), c.count - 1);
        EXPECT_EQ(page->GetList()->GetSelection(), c.selected);
        // With -1 there is no entry to compare, and using it as an index would read outside the
        // list.
        if (c.selected >= 0)
        {
            EXPECT_EQ(Field(page, settingsExtAppsPanel::ID_LABEL)->GetValue(), app.m_launchedApps[c.selected].label);
        }
        for (int id : kEditControls)
            EXPECT_EQ(page->FindWindow(id)->IsEnabled(), c.selected >= 0) << id;
        // The recorder has been listening since before the answer No, so a single element also
        // proves that the declined deletion announced nothing.
        EXPECT_EQ(signals.ids, std::vector<int>{-1});
        EXPECT_FALSE(app.modified);
        page->Destroy();
    }
}

TEST_F(Pages, ApplyStoresTheFieldsMarksARestartAndAnnouncesTheChangeOnce)
{
    app.m_launchedApps = {Entry("A", "/bin/true"), Entry("B", "/bin/false")};
    auto* page = new settingsExtAppsPanel(frame, &owner);
    testutil::SignalRecorder signals;
    SignalBus::Get().Connect(SIGNAL_EXTAPPS_CHANGED, &signals);
    page->GetList()->SetSelection(1);
    testutil::SendCommand(page->GetList(), wxEVT_LISTBOX, 1);
    // ChangeValue sends no text event, unlike SetValue. The new text can therefore reach the entry
    // only through Apply.
    Field(page, settingsExtAppsPanel::ID_LABEL)->ChangeValue("Bee");
    // The quotes belong to the value: the parameter line has to be stored exactly as typed,
    // neither split nor unquoted.
    Field(page, settingsExtAppsPanel::ID_PARAMETER)->ChangeValue("--x \"y z\"");
    dynamic_cast<wxCheckBox*>(page->FindWindow(settingsExtAppsPanel::ID_SHOW_IN_MAIN_NAV))->SetValue(true);
    Press(page, settingsExtAppsPanel::ID_APPLY);
    EXPECT_EQ(app.m_launchedApps[1].label, "Bee");
    EXPECT_EQ(app.m_launchedApps[1].parameter, "--x \"y z\"");
    EXPECT_TRUE(app.m_launchedApps[1].showInMainNav);
    EXPECT_EQ(page->GetList()->GetString(1), "Bee");
    // The list shows the new label without losing the selection, so the fields still belong to the
    // line being edited.
    EXPECT_EQ(page->GetList()->GetSelection(), 1);
    EXPECT_EQ(signals.ids, std::vector<int>{-1});
    EXPECT_TRUE(app.modified);

    // An edit without Apply is gone when another line is selected.
    Field(page, settingsExtAppsPanel::ID_LABEL)->ChangeValue("lost");
    page->GetList()->SetSelection(0);
    testutil::SendCommand(page->GetList(), wxEVT_LISTBOX, 0);
    page->GetList()->SetSelection(1);
    testutil::SendCommand(page->GetList(), wxEVT_LISTBOX, 1);
    EXPECT_EQ(Field(page, settingsExtAppsPanel::ID_LABEL)->GetValue(), "Bee");
    // Checks both labels, so the unsaved text must not have slipped into the line that was
    // selected next either.
    EXPECT_EQ(Labels(), (std::vector<wxString>{"A", "Bee"}));
}

TEST_F(Pages, ChoosingAProgramFillsAnEmptyLabelOnly)
{
    app.m_launchedApps = {Entry("", "")};
    auto* page = new settingsExtAppsPanel(frame, &owner);
    wxString chosen = "/opt/tools/run.sh";
    // Takes the place of the file dialog. The lambda refers to chosen itself, so assigning to it
    // later changes the next answer without setting a new chooser.
    auto previous = settingsExtAppsPanel::SetProgramChooser([&](wxWindow*) { return chosen; });
    Press(page, settingsExtAppsPanel::ID_CHOOSE);
    EXPECT_EQ(Field(page, settingsExtAppsPanel::ID_PATH)->GetValue(), "/opt/tools/run.sh");
    // The label is the file name without folder and extension: /opt/tools/run.sh gives run.
    EXPECT_EQ(Field(page, settingsExtAppsPanel::ID_LABEL)->GetValue(), "run");
    chosen = "/usr/bin/gimp";
    Press(page, settingsExtAppsPanel::ID_CHOOSE);
    EXPECT_EQ(Field(page, settingsExtAppsPanel::ID_PATH)->GetValue(), "/usr/bin/gimp");
    // The label is no longer empty, so the second program changes the path and leaves the label
    // alone.
    EXPECT_EQ(Field(page, settingsExtAppsPanel::ID_LABEL)->GetValue(), "run");
    // Cancel changes nothing.
    chosen.clear();
    Press(page, settingsExtAppsPanel::ID_CHOOSE);
    EXPECT_EQ(Field(page, settingsExtAppsPanel::ID_PATH)->GetValue(), "/usr/bin/gimp");
    // Put back before chosen goes out of scope, because the lambda holds a reference to it.
    settingsExtAppsPanel::SetProgramChooser(previous);
    // Nothing reaches the entry before Apply.
    EXPECT_TRUE(app.m_launchedApps[0].path.empty());
}

TEST_F(Pages, AfterDeletingAProgramEveryAppsButtonStartsTheProgramItShows)
{
    testutil::TempDir dir;
    wxString paths[2];
    for (int i = 0; i < 2; ++i)
    {
        paths[i] = dir.File(i == 0 ? "a" : "b");
        // Two separate files, so that the recorded path tells which of the two entries was
        // started.
        ASSERT_TRUE(testutil::WriteFile(paths[i], "#!/bin/sh\n"));
        ASSERT_EQ(chmod(paths[i].fn_str(), 0755), 0);
    }
    app.m_launchedApps = {Entry("A", paths[0]), Entry("B", paths[1])};
    // This screen exists before the deletion and the test never tells it to rebuild, so it has to
    // follow the change made on the settings page by itself.
    auto* apps = new extAppsPanel(frame);
    auto* page = new settingsExtAppsPanel(frame, &owner);
    ASSERT_EQ(apps->GetButtons().size(), 2u);
    std::vector<wxString> started;
    // Stands in for starting a process and notes only the program, which is the first argument. An
    // empty argument list is noted as an empty string, so the start still counts.
    platform::SetLaunchRecorder([&](const std::vector<wxString>& argv, bool) {
        started.push_back(argv.empty() ? wxString() : argv[0]);
        return 4242L;
    });
    page->GetList()->SetSelection(0);
    // No answer is set here, so the test relies on the question about deleting being answered Yes
    // by default.
    Press(page, settingsExtAppsPanel::ID_DELETE);
    ASSERT_EQ(Labels(), std::vector<wxString>{"B"});
    // The screen was rebuilt: one button, and it starts B.
    ASSERT_EQ(apps->GetButtons().size(), 1u);
    EXPECT_EQ(apps->GetButtons()[0]->GetLabel(), "B");
    // B was at index 1 and is now at 0. A button that had kept its old index would point past the
    // end of a list with one entry.
    testutil::SendCommand(apps->GetButtons()[0], wxEVT_BUTTON);
    platform::SetLaunchRecorder({});
    EXPECT_EQ(started, std::vector<wxString>{paths[1]});
}

TEST_F(Pages, ExpertFoldersAreStoredEachInItsOwnSettingAndMarkARestart)
{
    testutil::TempDir base;
    const int ids[] = {SETTING_USER_IMAGE_PATH, SETTING_USER_AUDIO_PATH, SETTING_USER_VIDEO_PATH,
                       SETTING_USER_LETTER_PATH, SETTING_USER_OTHER_PATH};
    // The switch is off and one folder is stored before the page is made, because the page's first
    // state is what gets checked.
    app.SetBool(SETTING_USER_PATHS_ENABLE, false, false);
    app.SetString(SETTING_USER_VIDEO_PATH, "/stored/videos", false);
    auto* page = new settingsExpertPanel(frame, &owner);
    // Off: the group is disabled but shows the stored folders.
    EXPECT_FALSE(page->GetFolderGroup()->GetStaticBox()->IsEnabled());
    EXPECT_EQ(page->GetPicker(SETTING_USER_VIDEO_PATH)->GetPath(), "/stored/videos");
    Click(page, SETTING_USER_PATHS_ENABLE);
    EXPECT_TRUE(page->GetFolderGroup()->GetStaticBox()->IsEnabled());
    EXPECT_TRUE(app.modified);
    // Switching the group on has set the mark already. Clearing it makes the later check depend on
    // the folder changes alone.
    app.modified = false;

    for (int id : ids)
    {
        const wxString folder = base.File(wxString::Format("folder%d", id));
        ASSERT_TRUE(wxMkdir(folder));
        wxDirPickerCtrl* picker = page->GetPicker(id);
        // SetPath sends no event, so the change event that a user's choice would cause is built
        // and sent by hand.
        picker->SetPath(folder);
        wxFileDirPickerEvent changed(wxEVT_DIRPICKER_CHANGED, picker, picker->GetId(), folder);
        picker->ProcessWindowEvent(changed);
    }
    // A second loop, run after all the changes, so a folder written into another folder's setting
    // is noticed. The id in each folder name makes the values distinct.
    for (int id : ids)
        EXPECT_EQ(app.GetString(id), base.File(wxString::Format("folder%d", id))) << id;
    EXPECT_TRUE(app.modified);

    // Leaving the page stores what the user changed there, and nothing else: a folder set
    // elsewhere meanwhile stays.
    page->GetPicker(SETTING_USER_OTHER_PATH)->SetPath(base.Path());
    // The image picker still holds its earlier folder while the setting now differs. A page that
    // wrote back all its pickers on closing would overwrite this value.
    app.SetString(SETTING_USER_IMAGE_PATH, "/set/elsewhere", false);
    // A child window is destroyed at once, so whatever the page stores on leaving is in place for
    // the checks below.
    page->Destroy();
    EXPECT_EQ(app.GetString(SETTING_USER_OTHER_PATH), base.Path());
    EXPECT_EQ(app.GetString(SETTING_USER_IMAGE_PATH), "/set/elsewhere");
}

TEST_F(Pages, ExpertMailProxyFollowsTheWebProxyFromTheStart)
{
    for (bool webProxy : {false, true})
    {
        SCOPED_TRACE(webProxy);
        // Set before the page is made, since the first check concerns the state right after
        // construction.
        app.SetBool(SETTING_USE_PROXY, webProxy, false);
        auto* page = new settingsExpertPanel(frame, &owner);
        // As the saved setting holds when the page is made, not only once it is clicked.
        EXPECT_EQ(page->FindWindow(SETTING_USE_PROXY_EMAIL)->IsEnabled(), webProxy);
        // Two clicks go there and back. Starting from false, the mail box is disabled, then
        // enabled, then disabled again.
        Click(page, SETTING_USE_PROXY);
        EXPECT_EQ(page->FindWindow(SETTING_USE_PROXY_EMAIL)->IsEnabled(), !webProxy);
        Click(page, SETTING_USE_PROXY);
        EXPECT_EQ(page->FindWindow(SETTING_USE_PROXY_EMAIL)->IsEnabled(), webProxy);
        page->Destroy();
    }
}

TEST_F(Pages, TheNetworkSettingsButtonExistsOnlyWithTheProgramAndStartsIt)
{
    wxString oldPath;
    wxGetEnv("PATH", &oldPath);
    testutil::TempDir bin;
    // The search path holds only an empty folder, so a copy of the program installed on the test
    // machine cannot be found.
    wxSetEnv("PATH", bin.Path());
    auto* without = new settingsExpertPanel(frame, &owner);
    EXPECT_EQ(without->FindWindow(settingsExpertPanel::ID_OPEN_NETWORK_SETTINGS), nullptr);
    without->Destroy();

    const wxString program = bin.File("gnome-control-center");
    ASSERT_TRUE(testutil::WriteFile(program, "#!/bin/sh\n"));
    // Without the execute bit the file would not count as a program when the search path is looked
    // through.
    ASSERT_EQ(chmod(program.fn_str(), 0755), 0);
    // A second page is needed because the button is either created with the page or not there at
    // all; the first page was made when no program could be found.
    auto* page = new settingsExpertPanel(frame, &owner);
    std::vector<std::vector<wxString>> started;
    platform::SetLaunchRecorder([&](const std::vector<wxString>& argv, bool) {
        started.push_back(argv);
        return 4242L;
    });
    Press(page, settingsExpertPanel::ID_OPEN_NETWORK_SETTINGS);
    platform::SetLaunchRecorder({});
    // The old search path returns before the results are compared, so a failing check cannot leave
    // the changed one behind.
    wxSetEnv("PATH", oldPath);
    EXPECT_EQ(owner.calls, std::vector<std::string>{"ShowSettings(false, -1)"});
    // The program is started by its full path, with network as its single argument.
    EXPECT_EQ(started, (std::vector<std::vector<wxString>>{{program, "network"}}));
}

TEST_F(Pages, ZoomSwitchAnnouncesTheBrowserOptionsOnce)
{
    auto* page = new settingsBrowserPanel(frame, &owner);
    testutil::SignalRecorder signals;
    SignalBus::Get().Connect(SIGNAL_BROWSER_OPTIONS_CHANGED, &signals);
    Click(page, SETTING_BROWSER_SHOW_ZOOM_BUTTONS);
    EXPECT_EQ(signals.ids, std::vector<int>{-1});
    // The other engine is never there: its note shows and the autofill switches do not.
    EXPECT_NE(page->FindWindow(SETTING_BROWSER_USE_EDGE_CHROMIUM), nullptr);
    // The autofill switches are absent, not merely disabled: no window has their ids.
    EXPECT_EQ(page->FindWindow(SETTING_BROWSER_AUTOFILL_FORMS), nullptr);
    EXPECT_EQ(page->FindWindow(SETTING_BROWSER_AUTOFILL_PASSWORDS), nullptr);
}

TEST_F(Pages, TheOtherEngineSwitchShowsButCannotBeChanged)
{
    auto* page = new settingsBrowserPanel(frame, &owner);
    // The click further down is aimed at a place in the window, so the frame has to be on screen
    // and laid out first. Both happen with a delay under X11, hence the two waits before it.
    frame->Show();
    frame->Layout();
    wxWindow* box = page->FindWindow(SETTING_BROWSER_USE_EDGE_CHROMIUM);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(testutil::WaitUntilShown(box));
    EXPECT_FALSE(box->IsEnabled());
    const bool before = app.GetBool(SETTING_BROWSER_USE_EDGE_CHROMIUM);
    app.modified = false;
    ASSERT_TRUE(testutil::WaitUntilPlaced(box));
    // A click is used here because a command event handed straight to the handler would not show
    // that disabling the box keeps the user out.
    testutil::ClickCentre(box);
    EXPECT_EQ(app.GetBool(SETTING_BROWSER_USE_EDGE_CHROMIUM), before);
    EXPECT_FALSE(app.modified) << "no restart is offered for it";
}

TEST_F(Pages, StartPageIsCheckedOnApplyOnly)
{
    app.SetString(SETTING_BROWSER_START_PAGE, "https://start.example/", false);
    auto* page = new settingsBrowserPanel(frame, &owner);
    wxTextCtrl* field = page->GetStartPageField();
    EXPECT_EQ(field->GetValue(), "https://start.example/");
    const struct
    {
        const char* typed;
        const char* stored; // null: refused with a message, the old value kept
    } cases[] = {
        {"example.org", "http://example.org"},
        {"HTTPS://Secure.example/x", "https://Secure.example/x"},
        {"javascript:alert(1)", nullptr},
        {"data:text/html,<b>x</b>", nullptr},
        {"file:///etc/passwd", nullptr},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        notices.messages.clear();
        // A value that appears in none of the cases, so a refused entry that leaves the setting
        // alone can be told from one that changes it.
        app.SetString(SETTING_BROWSER_START_PAGE, "https://before.example/", false);
        field->ChangeValue(c.typed);
        Press(page, settingsBrowserPanel::ID_START_PAGE_APPLY);
        // This tests the pointer and not the text, so the empty string takes the branch for
        // accepted input.
        if (c.stored)
        {
            EXPECT_EQ(app.GetString(SETTING_BROWSER_START_PAGE), c.stored);
            EXPECT_TRUE(notices.messages.empty());
        }
        else
        {
            EXPECT_EQ(app.GetString(SETTING_BROWSER_START_PAGE), "https://before.example/");
            EXPECT_EQ(notices.messages, std::vector<wxString>{TextOf("SB_START_PAGE_REFUSED")});
        }
    }
    // Typing without Apply stores nothing.
    field->ChangeValue("https://typed.example/");
    // The empty value comes from the last case of the table. Moving that case or adding one after
    // it changes what has to be expected here.
    EXPECT_EQ(app.GetString(SETTING_BROWSER_START_PAGE), "");
}

TEST_F(Pages, TheStartPageFieldFollowsAStartPageSetElsewhere)
{
    // Declared before the window is made, so the fake store is there while the pages are built,
    // and it outlives the window that is destroyed at the end.
    testutil::FakeCredentialStore store;
    // The whole window is needed here, because showing it and changing pages are the moments at
    // which the field has to catch up.
    auto* settings = new settingsFrame(&owner, 50, 50, -1, -1);
    settings->SelectPage(SETTINGS_PAGE_INTERNET);
    auto* page = dynamic_cast<settingsBrowserPanel*>(settings->GetBook()->GetPage(SETTINGS_PAGE_INTERNET));
    ASSERT_NE(page, nullptr);
    // As the bookmark menu does it, while the window is hidden.
    app.SetString(SETTING_BROWSER_START_PAGE, "https://bookmark.example/", true);
    // The Internet page is selected already, so no page change takes place and the field must be
    // refreshed by showing the window.
    settings->Show();
    EXPECT_EQ(page->GetStartPageField()->GetValue(), "https://bookmark.example/");
    // And while another page is shown.
    settings->SelectPage(SETTINGS_PAGE_GENERAL);
    app.SetString(SETTING_BROWSER_START_PAGE, "https://second.example/", true);
    settings->SelectPage(SETTINGS_PAGE_INTERNET);
    EXPECT_EQ(page->GetStartPageField()->GetValue(), "https://second.example/");
    // A top-level window is not deleted inside Destroy but later from the event loop, so the test
    // waits until it is really gone.
    testutil::DestroyAndWait(settings);
}

TEST_F(Pages, ClearHistoryEmptiesTheVisitsAndTheSitesNoBookmarkUses)
{
    PageDatabase data;
    ASSERT_TRUE(data.db.IsUsable());
    DB& db = data.db;
    // The functions called here take no database and work on the one behind gDB, which
    // PageDatabase has replaced.
    AddBookmark("https://kept.example/", "Kept", "");
    for (const char* url : {"https://kept.example/", "https://gone.example/"})
    {
        // Both addresses get a site row and a visit. They differ only in the bookmark, so that
        // alone decides which row survives.
        GetOrAddUrlInfoId(url);
        TouchVisitedUrl(url);
    }
    auto* page = new settingsBrowserPanel(frame, &owner);
    Press(page, settingsBrowserPanel::ID_CLEAR_HISTORY);
    wxArrayString visited;
    ListVisitedUrls(visited, "");
    EXPECT_TRUE(visited.empty());
    DBRows rs = Sql(db).Query("SELECT url FROM url_infos");
    std::vector<wxString> sites;
    // A failed query leaves the list empty, and the comparison below then fails, so an error
    // cannot pass for a cleared history.
    while (rs.IsOk() && rs.NextRow())
        sites.push_back(rs.GetAsString(0));
    EXPECT_EQ(sites, std::vector<wxString>{"https://kept.example/"});
    EXPECT_EQ(notices.messages, std::vector<wxString>{TextOf("SB_HISTORY_CLEARED")}) << "the user is told";
}

TEST_F(Pages, BookmarkImportHidesTheWindowAsksForAFolderAndCancelOpensNothing)
{
    PageDatabase data;
    ASSERT_TRUE(data.db.IsUsable());
    DB& db = data.db;
    const testutil::TempDir& dir = data.dir;
    ASSERT_TRUE(testutil::WriteFile(dir.File("favs/one.url"), "[InternetShortcut]\nURL=https://one.example/\n"));
    ASSERT_TRUE(testutil::WriteFile(dir.File("favs/two.url"), "[InternetShortcut]\nURL=https://two.example/\n"));
    // A main window with the frame behind it takes the place of owner, because the folder question
    // and the import dialog are expected to have that frame as their parent.
    testutil::FakeMainWindow main(frame);
    frame->Show();
    auto* page = new settingsBrowserPanel(frame, &main);

    // The two listed rows of the second case are the two .url files written above. That case also
    // ends in Cancel, but only inside the import dialog.
    const struct
    {
        const char* folder; // what the folder question answers; empty: Cancel
        size_t listed;      // rows of the import dialog; none when it must not open
        bool opened;
    } cases[] = {
        {"", 0, false},
        {"favs", 2, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.folder);
        main.calls.clear();
        std::vector<wxWindow*> askedOver;
        // Notes the parent it is given, so both the number of questions and the window they belong
        // to can be checked. An empty name yields an empty path, which means the question was
        // cancelled.
        const auto old = settingsBrowserPanel::SetFolderChooser([&](wxWindow* parent) {
            askedOver.push_back(parent);
            return *c.folder ? dir.File(c.folder) : wxString();
        });
        // The import dialog is modal: look at it from inside its loop, then cancel it.
        bool seen = false;
        // Press does not return while the modal dialog is open, so the checks have to run from a
        // timer started beforehand.
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            for (wxWindow* w : wxTopLevelWindows)
            {
                auto* dialog = dynamic_cast<BookmarkImportDialog*>(w);
                // The dialog may exist before its modal loop has begun. It is then passed over,
                // and a later tick looks again.
                if (!dialog || !dialog->IsModal())
                    continue;
                // Stopped before the wait below, which runs events itself: another tick during it
                // would enter this handler a second time.
                timer.Stop();
                seen = true;
                EXPECT_EQ(dialog->GetParent(), frame);
                // Its size once the window manager has framed it: until the manager's answer
                // the toolkit reports the placeholder it realized the window at.
                testutil::RunEventsUntil([&] { return dialog->GetSize() == app.GetSizeOnMainPanel(500.0, 0.5); });
                // Checked again after the wait, so that a size that never became right is reported
                // with both values.
                EXPECT_EQ(dialog->GetSize(), app.GetSizeOnMainPanel(500.0, 0.5));
                EXPECT_EQ(dialog->GetList()->GetItemCount(), c.listed);
                // Cancel ends the modal loop, which lets the Press below return.
                testutil::PressButton(dialog, wxID_CANCEL);
                return;
            }
        });
        timer.Start(20);
        Press(page, settingsBrowserPanel::ID_BOOKMARK_IMPORT);
        // Needed for the case without a dialog, where the handler has not stopped the timer.
        timer.Stop();
        // The chooser refers to askedOver and to the current case, so it must not outlast this
        // pass of the loop.
        settingsBrowserPanel::SetFolderChooser(old);
        EXPECT_EQ(seen, c.opened);
        // Exactly one question in both cases, asked over the main frame and not over the settings
        // page.
        EXPECT_EQ(askedOver, std::vector<wxWindow*>{frame});
        // The settings window goes before anything is asked and is not brought back.
        EXPECT_EQ(main.calls, std::vector<std::string>{"ShowSettings(false, -1)"});
    }
    DBRows rs = Sql(db).Query("SELECT COUNT(*) FROM bookmarks");
    ASSERT_TRUE(rs.NextRow());
    // Read once after both passes: neither way of cancelling may have stored a bookmark.
    EXPECT_EQ(rs.GetInt(0), 0);
}
