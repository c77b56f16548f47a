// The program's dialogs as a screen reader names them (the accessibility objects the desktop's
// bridge serves): every field by the label before it, every button by its text or, where its
// face is a picture or a sign, by what it does; never a field by its value.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <wx/anybutton.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/print.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "app/texts.h"
#include "email/emaileditdialog.h"
#include "media/filedialog.h"
#include "media/player/mediacontrols.h"
#include "media/stationedit.h"
#include "modules/bookmarkpanel.h"
#include "platform/widgets.h"
#include "support/guiutil.h"
#include "support/runningapp.h"
#include "ui/accessiblenames.h"

namespace {

std::string Utf8(const wxString& s)
{
    return std::string(s.utf8_str());
}

// What a field shows: a screen reader that reads it as its name says nothing about the field.
wxString ValueOf(wxWindow* w)
{
    if (auto* text = dynamic_cast<wxTextCtrl*>(w))
        return text->GetValue();
    if (auto* combo = dynamic_cast<wxComboBox*>(w))
        return combo->GetValue();
    if (auto* choice = dynamic_cast<wxChoice*>(w))
        return choice->GetStringSelection();
    if (auto* slider = dynamic_cast<wxSlider*>(w))
        return wxString::Format("%d", slider->GetValue());
    return wxString();
}

// Every shown field and button under root with the name it reads as; unnamed ones, or ones
// named by their value or by a sign, are added to faults.
void ReadNames(wxWindow* root, std::set<std::string>& names, std::vector<std::string>& faults)
{
    for (wxWindow* w : root->GetChildren())
    {
        if (!w->IsShown() || w->IsTopLevel())
            continue;
        const bool field = dynamic_cast<wxTextCtrl*>(w) || dynamic_cast<wxComboBox*>(w) ||
                           dynamic_cast<wxChoice*>(w) || dynamic_cast<wxSlider*>(w) || dynamic_cast<wxSpinCtrl*>(w);
        const bool button = dynamic_cast<wxAnyButton*>(w) != nullptr;
        if (field || button)
        {
            const wxString name = platform::GetAccessibleName(w);
            names.insert(Utf8(name));
            const std::string what = Utf8(w->GetClassInfo()->GetClassName()) + " '" + Utf8(name) + "'";
            if (name.empty() || IsSignOnly(name))
                faults.push_back(what + " has no name that says what it is");
            else if (field && !ValueOf(w).empty() && name == ValueOf(w))
                faults.push_back(what + " is named by its value");
        }
        if (!field && !button)
            ReadNames(w, names, faults);
    }
}

struct DialogNames : ::testing::Test
{
    testutil::RunningApp app{"autoupdate=0\nquitask=0\ntopic_id=6310\n"};

    // Shows the window as the program does and checks what its fields and buttons read as.
    void Expect(wxWindow* window, std::initializer_list<wxString> expected)
    {
        window->Show();
        ASSERT_TRUE(testutil::WaitUntilShown(window));
        std::set<std::string> names;
        std::vector<std::string> faults;
        ReadNames(window, names, faults);
        for (const std::string& f : faults)
            ADD_FAILURE() << Utf8(window->GetLabel()) << ": " << f;
        for (const wxString& name : expected)
            EXPECT_TRUE(names.count(Utf8(name))) << Utf8(window->GetLabel()) << ": nothing named '" << Utf8(name) << "'";
    }
};

wxString Label(const char* key)
{
    return AccessibleNameOfLabel(TextOf(key));
}

struct OnePage : wxPrintout
{
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override
    {
        *minPage = *from = 1;
        *maxPage = *to = 1;
    }
    bool OnPrintPage(int) override { return true; }
};

} // namespace

TEST_F(DialogNames, TheDialogsFieldsAndButtonsAreNamedByTheirLabels)
{
    ASSERT_TRUE(app.started);
    wxWindow* main = app.frame;

    auto* composer = new EmailEditDialog(main, "composer", 0, false);
    Expect(composer, {Label("EMAIL_FROM"), Label("EMAIL_RECEIVER"), Label("EMAIL_SUBJECT")});
    testutil::DestroyAndWait(composer);

    auto* bookmark = new BookmarkEditDialog(main, "https://www.example.org/", "Example");
    Expect(bookmark, {Label("URL"), Label("LABEL")});
    testutil::DestroyAndWait(bookmark);

    auto* station = new InternetStreamEditDialog(main, 0, false);
    Expect(station, {Label("NAME"), Label("URL"), Label("LOGOURL")});
    testutil::DestroyAndWait(station);

    auto* save = new FileDialog(main, "save", wxFD_SAVE, 0, wxGetHomeDir(), wxArrayString(), wxGetHomeDir(), "letter.txt");
    Expect(save, {Label("FILE_NAME")});
    testutil::DestroyAndWait(save);

    auto* player = new wxFrame(main, wxID_ANY, "player");
    new MediaControlsPanel(player, nullptr, 0);
    Expect(player, {wxGetTranslation("Position")});
    testutil::DestroyAndWait(player);

    auto* preview = new wxPreviewFrame(new wxPrintPreview(new OnePage, new OnePage), main, "preview");
    preview->Initialize();
    Expect(preview, {wxGetTranslation("First page"), wxGetTranslation("Zoom In")});
    testutil::DestroyAndWait(preview);
}
