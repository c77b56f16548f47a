#pragma once
// The text tables: every user-visible text is looked up by key in the current language.
// German and English are built in (memory files "Lumora_de.txt" and "Lumora_en.txt"); a file
// "texts/Lumora_<code>.txt" in the program folder adds a language or replaces a built-in one.
#include <shared_mutex>
#include <unordered_map>
#include <wx/arrstr.h>
#include <wx/hashmap.h>
#include <wx/string.h>

using TextTable = std::unordered_map<wxString, wxString, wxStringHash, wxStringEqual>;

// What the tables need from the running program; tests give their own.
struct TextEnvironment
{
    wxString programDir;     // with a trailing separator; its "texts" folder is scanned
    wxString displayName;    // becomes "OEMAPPNAME" (and so "#APPNAME#")
    wxString vendorHost;     // becomes "OEMAPPURL"
    wxString systemLanguage; // e.g. "de_DE"; empty: the system's, as wxWidgets reports it
};

class TextManager
{
public:
    // Takes folder, names and system language from the application object.
    explicit TextManager(const wxString& languageCode);
    TextManager(const wxString& languageCode, const TextEnvironment& env);

    // Lists the codes of the "texts" folder, then the built-in "de" and "en".
    void ScanLanguages();
    // The given code, else the system's, else "en", else the first listed; then loads it.
    bool SelectLanguage(const wxString& code);
    void LoadTexts();

    // GUI thread: a missing key is entered with itself as its text; the reference stays
    // valid until the next LoadTexts. On another thread it is that thread's own copy for the
    // key (refreshed by each lookup); the table is never changed from there.
    const wxString& GetText(const wxString& key);
    // Any thread: a copy, taken under the table's lock; the key itself when missing.
    wxString GetTextCopy(const wxString& key) const;

    // The display name of each code ("Deutsch" for "de"), or the code itself.
    wxArrayString GetLanguageNames(const wxArrayString& codes) const;
    const wxString& GetLanguageCode() const { return m_code; }
    const wxArrayString& GetLanguages() const { return m_languages; }

private:
    wxString SystemLanguage() const;

    TextEnvironment m_env;
    mutable std::shared_mutex m_mutex; // writers: the GUI thread only
    TextTable m_table;
    TextTable m_languageNames;
    wxString m_code;
    wxArrayString m_languages;
};

extern TextManager* gTexts;

// The system's language as wxWidgets names it ("de_DE"), its first two characters when
// twoLetters is set; "en" when wxWidgets knows none.
wxString GetSystemLanguageCode(bool twoLetters);

// The text of key from gTexts, safe on any thread; the key itself when there are no tables.
wxString TextOf(const wxString& key);

// The printf conversions of a text in order ("%d of %s" gives "d,s"); "!" marks a broken one.
wxString FormatSignature(const wxString& text);
