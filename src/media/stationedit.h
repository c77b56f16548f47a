#pragma once
// The small form in which the user adds a radio or TV station or changes one: name, stream
// address, logo address and language. A saved station is the user's own (list downloads leave
// it alone) and is marked for its stream address to be worked out again.
#include <wx/dialog.h>

#include "data/stationtables.h"

class wxChoice;
class wxTextCtrl;

class InternetStreamEditDialog : public wxDialog
{
public:
    // stationId -1: a new station; isTv picks "tvstreams" over "radiostreams".
    InternetStreamEditDialog(wxWindow* parent, int stationId, bool isTv);

    void LoadStation();

    wxTextCtrl* GetNameText() const { return m_nameText; }
    wxTextCtrl* GetUrlText() const { return m_urlText; }
    wxTextCtrl* GetLogoUrlText() const { return m_logoUrlText; }
    wxChoice* GetLanguageChoice() const { return m_languageChoice; }

    // The code of a choice entry ("de", ..., empty for Other) and the entry of a code.
    static wxString CodeOfChoice(int index);
    static int ChoiceOfCode(const wxString& code);

private:
    void OnButton(wxCommandEvent& event);
    // Writes the form; false (the user told) when no row took it.
    bool Save();

    int m_stationId;
    StationKind m_kind;
    wxTextCtrl* m_nameText = nullptr;
    wxTextCtrl* m_urlText = nullptr;
    wxTextCtrl* m_logoUrlText = nullptr;
    wxChoice* m_languageChoice = nullptr;
    // The stored code and its entry: a code the choice does not offer is kept unless changed.
    wxString m_loadedCode;
    int m_loadedChoice = -1;
    wxDECLARE_EVENT_TABLE();
};
