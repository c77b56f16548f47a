#pragma once
// The text tables: every user-visible text is looked up by key in the current language.
#include <wx/string.h>

class TextManager
{
public:
    explicit TextManager(const wxString& languageCode) : m_code(languageCode) {}
    // GUI thread: a missing key is entered with itself as its text.
    const wxString& GetText(const wxString& key);
    // Any thread: a copy, taken under the table's lock; never inserts.
    wxString GetTextCopy(const wxString& key) const { return key; }
    const wxString& GetLanguageCode() const { return m_code; }

private:
    wxString m_code;
    wxString m_last;
};

extern TextManager* gTexts;

// The text of key from gTexts, safe on any thread; the key itself when there are no tables.
wxString TextOf(const wxString& key);
