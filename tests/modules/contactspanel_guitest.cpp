// The Contacts screen over a test database: unapplied edits are never dropped without a
// question, failures keep the form, the photo rules, the e-mail receiver, the delete question
// and the user's order.
#include <gtest/gtest.h>

#include <memory>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/texts.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "modules/contactspanel.h"
#include "support/buttonpress.h"
#include "support/fakemainwindow.h"
#include "support/heavypictures.h"
#include "support/runningapp.h"
#include "ui/rearrangedialog.h"

namespace {

enum Column
{
    FIRST = 0,
    LAST = 1,
    EMAIL = 9
};

struct ContactsScreen : ::testing::Test
{
    std::unique_ptr<testutil::RunningApp> app;
    wxFrame* frame = nullptr;
    std::unique_ptr<testutil::FakeMainWindow> owner;
    contactsPanel* panel = nullptr;
    std::vector<wxString> questions;
    int answer = wxNO;

    void SetUp() override
    {
        app = std::make_unique<testutil::RunningApp>("topic_id=6301\n");
        ASSERT_TRUE(app->started);
        ASSERT_TRUE(Sql(gDB)->Run("INSERT INTO contacts(firstname, lastname, email) VALUES('Anna', 'Alpha', 'anna@x.de')"));
        ASSERT_TRUE(Sql(gDB)->Run("INSERT INTO contacts(firstname, lastname, email) VALUES('Bert', 'Beta', 'bert@x.de')"));
        ASSERT_TRUE(Sql(gDB)->Run("INSERT INTO contacts(email) VALUES('bare@x.de')"));
        // Above the full-screen main window, so that simulated clicks reach it.
        frame = new wxFrame(nullptr, wxID_ANY, "contacts", wxPoint(0, 0), wxSize(1100, 760),
                            wxDEFAULT_FRAME_STYLE | wxSTAY_ON_TOP);
        owner = std::make_unique<testutil::FakeMainWindow>(frame);
        panel = new contactsPanel(owner.get(), frame);
        frame->Show();
        ASSERT_TRUE(testutil::WaitUntilShown(frame));
        SetNoticeHandler([this](const wxString& message, const wxString&, long style, wxWindow*) {
            questions.push_back(message);
            return (style & wxYES_NO) ? answer : static_cast<int>(wxOK);
        });
    }
    void TearDown() override
    {
        SetNoticeHandler(nullptr);
        if (frame)
            testutil::DestroyAndWait(frame);
        app.reset();
    }

    ContactsList* List() { return panel->GetList(); }
    int IdOf(const char* lastname)
    {
        return Sql(gDB)->QueryInt(wxString::Format("SELECT id FROM contacts WHERE lastname='%s'", lastname), -1);
    }
    wxString Stored(const char* column, int id)
    {
        DBRows rs = Sql(gDB)->Query(wxString::Format("SELECT %s FROM contacts WHERE id=?", column), id);
        return rs.NextRow() ? rs.GetAsString(0) : wxString("<no row>");
    }
    // A real click on a row of the list.
    void ClickRow(int index)
    {
        ASSERT_TRUE(testutil::WaitUntilPlaced(List()));
        const wxRect r = List()->GetItemRect(index);
        const wxPoint at = List()->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
        wxUIActionSimulator sim;
        sim.MouseMove(at);
        testutil::Settle();
        sim.MouseClick();
        testutil::Settle();
    }
    void Command(int id)
    {
        testutil::PressButton(panel, id);
    }
    void Type(int column, const wxString& text) { panel->GetField(column)->SetValue(text); }
};

TEST_F(ContactsScreen, EditingAndChoosingAnotherContactAsks)
{
    // Listed by last name: the one without names first, then Alpha, then Beta.
    ASSERT_EQ(List()->IdAt(1), IdOf("Alpha"));
    ASSERT_NO_FATAL_FAILURE(ClickRow(1));
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return panel->GetCurrentId() == IdOf("Alpha"); }));
    EXPECT_TRUE(questions.empty()) << "nothing was edited";
    EXPECT_EQ(panel->GetField(FIRST)->GetValue(), "Anna");

    Type(FIRST, "Annabel");
    answer = wxNO;
    ASSERT_NO_FATAL_FAILURE(ClickRow(2));
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return panel->GetCurrentId() == IdOf("Beta"); }));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], TextOf("CONTACTS_APPLY_Q"));
    EXPECT_EQ(Stored("firstname", IdOf("Alpha")), "Anna") << "No drops the edit";
    EXPECT_EQ(panel->GetField(FIRST)->GetValue(), "Bert");

    Type(FIRST, "Berta");
    answer = wxYES;
    ASSERT_NO_FATAL_FAILURE(ClickRow(1));
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return panel->GetCurrentId() == IdOf("Alpha"); }));
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(Stored("firstname", IdOf("Beta")), "Berta") << "Yes applies it";

    // New asks too.
    Type(LAST, "Alphabet");
    answer = wxYES;
    Command(ID_CONTACTS_NEW);
    EXPECT_EQ(questions.size(), 3u);
    EXPECT_EQ(Sql(gDB)->QueryInt("SELECT count(*) FROM contacts WHERE lastname='Alphabet'", -1), 1);
    EXPECT_EQ(Stored("lastname", panel->GetCurrentId()), "") << "the new contact is current";
    EXPECT_FALSE(panel->HasUnappliedEdits());
}

TEST_F(ContactsScreen, AClosedDatabaseIsReportedAndTheFormKept)
{
    std::unique_ptr<DB> closed;
    {
        testutil::ExpectLoggedErrors opening;
        closed = std::make_unique<DB>(wxString(), SchemaDefaults());
    }
    questions.clear();
    struct Restore
    {
        DB* db;
        ~Restore() { gDB = db; }
    } restore{gDB};
    gDB = closed.get();
    Type(FIRST, "Not lost");
    auto* apply = dynamic_cast<wxButton*>(panel->FindWindow(ID_CONTACTS_APPLY));
    ASSERT_NE(apply, nullptr);
    testutil::ClickCentre(apply);
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return !questions.empty(); }));
    EXPECT_EQ(questions[0], TextOf("CONTACTS_SAVE_FAILED"));
    EXPECT_EQ(panel->GetField(FIRST)->GetValue(), "Not lost");
    EXPECT_TRUE(panel->HasUnappliedEdits());
    Command(ID_CONTACTS_NEW); // asks to apply (No), then cannot add
    answer = wxNO;
    Command(ID_CONTACTS_NEW);
    EXPECT_EQ(questions.back(), TextOf("CONTACTS_NEW_FAILED"));
}

TEST_F(ContactsScreen, APhotoIsStoredWithItsThumbAndResetToNothing)
{
    testutil::TempDir dir;
    wxImage wide(200, 100);
    wide.SetRGB(wxRect(0, 0, 200, 100), 0, 150, 0);
    ASSERT_TRUE(wide.SaveFile(dir.File("wide.png"), wxBITMAP_TYPE_PNG));
    const int id = panel->GetCurrentId();
    ASSERT_NE(id, -1);

    owner->chosenFile = dir.File("wide.png");
    Command(ID_CONTACTS_LOAD_PICTURE);
    EXPECT_EQ(owner->calls.back(), "ChooseFileToOpen(" + TextOf("CONTACTS_LOAD_PICTURE_FSEL").ToStdString() + ", 5)");
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return !panel->IsDecodingPicture(); }));
    ASSERT_TRUE(panel->HasOwnPicture());
    EXPECT_EQ(panel->GetPicture().GetSize(), wxSize(96, 96));
    EXPECT_EQ(panel->GetThumb().GetSize(), wxSize(64, 32));
    EXPECT_EQ(Sql(gDB)->QueryInt(wxString::Format("SELECT count(*) FROM contacts WHERE id=%d AND picture IS NULL", id), -1),
              1)
        << "nothing is stored before Apply";
    Command(ID_CONTACTS_APPLY);
    EXPECT_FALSE(List()->ShowsPersonIcon(List()->IndexOfId(id)));

    owner->chosenFile = dir.File("missing.png");
    Command(ID_CONTACTS_LOAD_PICTURE);
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return !panel->IsDecodingPicture(); }));
    EXPECT_TRUE(panel->HasOwnPicture()) << "a file that is no picture leaves the photo";
    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(questions.back(), TextOf("PICTURE_CANNOT_BE_SHOWN"));

    answer = wxYES;
    Command(ID_CONTACTS_RESET_PICTURE);
    EXPECT_FALSE(panel->HasOwnPicture());
    Command(ID_CONTACTS_APPLY);
    EXPECT_EQ(
        Sql(gDB)->QueryInt(wxString::Format("SELECT count(*) FROM contacts WHERE id=%d AND picture IS NULL AND thumb IS NULL", id),
                           -1),
        1);
    EXPECT_TRUE(List()->ShowsPersonIcon(List()->IndexOfId(id)));
}

// A photo chosen from anywhere is decoded off the window's thread: the form answers a real click
// while the scan bomb decodes, pictures whose cost their header hides are refused with a word
// (the photo stays), an animation gives its first frame, and the process stays small.
TEST_F(ContactsScreen, HostilePhotosLeaveTheFormAnswering)
{
    testutil::TempDir dir;
    ASSERT_TRUE(testutil::MakeHeavyPictures(dir.Path()));
    ASSERT_TRUE(testutil::MakeHostilePictures(dir.Path()));
    wxTextCtrl* field = panel->GetField(LAST);
    bool clicked = false, decodingAtClick = false;
    field->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& event) {
        clicked = true;
        decodingAtClick = panel->IsDecodingPicture();
        event.Skip();
    });
    owner->chosenFile = dir.File("bomb.jpg");
    Command(ID_CONTACTS_LOAD_PICTURE);
    ASSERT_TRUE(panel->IsDecodingPicture());
    ASSERT_TRUE(testutil::WaitUntilPlaced(field));
    wxUIActionSimulator sim;
    sim.MouseMove(field->GetScreenPosition() + wxPoint(10, 10));
    sim.MouseClick();
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return clicked; }));
    EXPECT_TRUE(decodingAtClick) << "the click waited for the decode";
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return !panel->IsDecodingPicture(); }));
    EXPECT_FALSE(panel->HasOwnPicture());
    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(questions.back(), TextOf("PICTURE_CANNOT_BE_SHOWN"));

    for (const testutil::HostilePicture& p : testutil::HostilePictures())
    {
        SCOPED_TRACE(p.name);
        questions.clear();
        testutil::ResetPeakResident();
        const long long before = testutil::PeakResidentBytes();
        owner->chosenFile = dir.File(p.name);
        Command(ID_CONTACTS_LOAD_PICTURE);
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return !panel->IsDecodingPicture(); }));
        EXPECT_LT(testutil::PeakResidentBytes() - before, 300ll << 20) << "memory held while decoding";
        if (p.first.x > 0)
        {
            EXPECT_TRUE(panel->HasOwnPicture());
            EXPECT_EQ(panel->GetThumb().GetSize(), wxSize(64, 64));
            EXPECT_TRUE(questions.empty());
        }
        else
        {
            EXPECT_EQ(questions, std::vector<wxString>{TextOf("PICTURE_CANNOT_BE_SHOWN")});
        }
    }
}

TEST_F(ContactsScreen, EmailTakesTheNamesAsTheFormShowsThem)
{
    ASSERT_EQ(Stored("firstname", panel->GetCurrentId()), "") << "the contact without names is first";
    Command(ID_CONTACTS_EMAIL);
    EXPECT_EQ(owner->calls.back(), "ComposeEmail(bare@x.de, )");
    ASSERT_NO_FATAL_FAILURE(ClickRow(1));
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return panel->GetCurrentId() == IdOf("Alpha"); }));
    Type(LAST, "Alpha-Beta");
    Command(ID_CONTACTS_EMAIL);
    EXPECT_EQ(owner->calls.back(), "ComposeEmail(Anna Alpha-Beta <anna@x.de>, )");
}

TEST_F(ContactsScreen, DeleteAsksUnlessTheStoredContactIsEmpty)
{
    // A stored contact whose form was cleared: still asked.
    ASSERT_NO_FATAL_FAILURE(ClickRow(1));
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return panel->GetCurrentId() == IdOf("Alpha"); }));
    for (int c = 0; c < kContactFieldCount; ++c)
        Type(c, "");
    answer = wxNO;
    Command(ID_CONTACTS_DELETE);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], TextOf("CONTACTS_DELETE_Q"));
    EXPECT_EQ(Sql(gDB)->QueryInt("SELECT count(*) FROM contacts", -1), 3);

    // A new, never applied contact with text typed in: nothing stored, so no question.
    answer = wxNO; // drop the cleared form
    Command(ID_CONTACTS_NEW);
    const int fresh = panel->GetCurrentId();
    Type(FIRST, "typed only");
    questions.clear();
    Command(ID_CONTACTS_DELETE);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(Stored("id", fresh), "<no row>");
    EXPECT_EQ(Sql(gDB)->QueryInt("SELECT count(*) FROM contacts", -1), 3);
}

TEST_F(ContactsScreen, ChangeOrderStoresTheOrder)
{
    const std::vector<int> before{List()->IdAt(0), List()->IdAt(1), List()->IdAt(2)};
    wxTimer timer;
    bool done = false;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<RearrangeDbTableDialog*>(w); dialog && dialog->IsModal() && !done)
            {
                done = true;
                ASSERT_NE(dialog->GetList(), nullptr);
                dialog->GetList()->SelectIndex(0, true);
                for (int id : {wxID_DOWN, wxID_DOWN, wxID_OK})
                {
                    testutil::PressButton(dialog, id);
                }
            }
    });
    timer.Start(20);
    wxCommandEvent menu(wxEVT_MENU, ID_CONTACTS_CHANGE_ORDER);
    panel->GetEventHandler()->ProcessEvent(menu);
    timer.Stop();
    ASSERT_TRUE(done);
    EXPECT_EQ(List()->IdAt(2), before[0]);
    EXPECT_EQ(List()->IdAt(0), before[1]);
    EXPECT_EQ(Sql(gDB)->QueryInt(wxString::Format("SELECT sort FROM contacts WHERE id=%d", before[0]), -1), 2);
}

} // namespace
