#include "email/emaileditview.h"

#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/texts.h"
#include "app/textconv.h"
#include "data/db.h"
#include "email/emaillist.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/statictext.h"

EmailEditViewPanel::EmailEditViewPanel(wxWindow* parent, int editMode, int fontSize)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      m_editMode(editMode), m_fontSize(fontSize)
{
    auto* main = new wxBoxSizer(wxVERTICAL);

    auto* header = new wxStaticBoxSizer(wxVERTICAL, this, TextOf("EMAIL_HEADER"));
    wxWindow* box = header->GetStaticBox();
    auto* grid = new wxGridBagSizer(0, 4);
    const char* keys[] = {"EMAIL_FROM", "EMAIL_TO", "EMAIL_SUBJECT"};
    qxStaticText** labels[] = {&m_senderLabel, &m_receiverLabel, &m_subjectLabel};
    for (int row = 0; row < 3; ++row)
    {
        const wxString caption = row == 2 ? TextOf(keys[row]) + ":" : TextOf(keys[row]);
        grid->Add(new wxStaticText(box, wxID_ANY, caption), wxGBPosition(row, 0), wxDefaultSpan,
                  wxALIGN_CENTER_VERTICAL | wxALL, 1);
        *labels[row] = new qxStaticText(box, wxID_ANY, wxString());
        grid->Add(*labels[row], wxGBPosition(row, 1), wxDefaultSpan, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 1);
    }
    m_subjectLabel->SetFont(m_subjectLabel->GetFont().Bold());
    const int ids[] = {ID_NEWER, ID_OLDER};
    const int icons[] = {6364, 6365};
    const char* tips[] = {"EMAIL_PREV_HELP", "EMAIL_NEXT_HELP"};
    for (int i = 0; i < 2; ++i)
    {
        auto* button = new bitmapButton(box, ids[i], gIcons32 ? gIcons32->GetBitmap(icons[i]) : nullptr,
                                        wxString(), TextOf(tips[i]), 42, 42, 0);
        grid->Add(button, wxGBPosition(0, 2 + i), wxGBSpan(3, 1), wxALIGN_CENTER_VERTICAL | wxALL, 1);
    }
    grid->AddGrowableCol(1);
    header->Add(grid, 1, wxEXPAND);
    main->Add(header, 0, wxEXPAND);

    m_bodyText = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_AUTO_URL | wxTE_RICH2, wxDefaultValidator, "text");
    m_bodyText->SetBackgroundColour(EmailBackgroundColour());
    wxFont bodyFont = EmailNormalFont();
    bodyFont.SetPointSize(m_fontSize);
    m_bodyText->SetFont(bodyFont);
    main->Add(m_bodyText, 1, wxEXPAND | wxTOP, 4);
    SetSizer(main);
    ShowEmail();
}

void EmailEditViewPanel::SetEmailId(int id)
{
    if (id == m_emailId)
        return;
    m_emailId = id;
    ShowEmail();
}

void EmailEditViewPanel::SetViewFlags(int flags, bool redisplay)
{
    m_viewFlags = flags;
    if (redisplay)
        ShowEmail();
}

bool EmailEditViewPanel::Print()
{
    return false;
}

wxString EmailEditViewPanel::GetShownSubject() const
{
    return m_subjectLabel->GetLabel();
}

wxString EmailEditViewPanel::GetShownText() const
{
    return m_bodyText->GetValue();
}

void EmailEditViewPanel::Clear()
{
    m_senderLabel->SetLabel(wxString());
    m_receiverLabel->SetLabel(wxString());
    m_subjectLabel->SetLabel(wxString());
    m_bodyText->Clear();
}

void EmailEditViewPanel::ShowEmail()
{
    if (m_emailId < 0 || !gDB || !gDB->IsOpen())
    {
        Clear();
        Layout();
        return;
    }
    gDB->Run("UPDATE emails SET read=1 WHERE id=?", m_emailId);
    wxSQLite3ResultSet rs =
        gDB->Query("SELECT sender, receiver, subject, content_text, content_html FROM emails WHERE id=?", m_emailId);
    if (!rs.IsOk() || !rs.NextRow())
    {
        Clear(); // deleted meanwhile
        Layout();
        return;
    }
    m_senderLabel->SetLabel(rs.GetString(0, wxString()));
    m_receiverLabel->SetLabel(rs.GetString(1, wxString()));
    m_subjectLabel->SetLabel(rs.GetString(2, wxString()));
    const wxString text = rs.GetString(3, wxString());
    const wxString html = rs.GetString(4, wxString());
    m_bodyText->ChangeValue(text.empty() && !html.empty() ? HtmlToPlainText(html) : DecodeHtmlEntities(text));
    m_bodyText->SetInsertionPoint(0);
    Layout();
}
