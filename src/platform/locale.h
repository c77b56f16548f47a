#pragma once
// The user's locale and the toolkit's own translations.
#include <wx/arrstr.h>
#include <wx/string.h>

namespace platform {

// The language that messages are shown in, as the environment names it: the first of LC_ALL,
// LC_MESSAGES and LANG that is set, without its codeset or modifier ("de_DE" for
// "de_DE.UTF-8@euro"); empty for the C and POSIX locales or when none is set.
wxString MessageLocaleName();
wxString MessageLocaleNameOf(const char* lcAll, const char* lcMessages, const char* lang);

// The files <prefix>/<language>/LC_MESSAGES/<domain>.mo or <prefix>/<language>/<domain>.mo
// that exist, for each prefix and each language and its two-letter form, in that order.
wxArrayString FindCatalogFiles(const wxArrayString& prefixes, const wxArrayString& languages, const wxString& domain);

// Sets the C library and the toolkit to the user's locale and loads the toolkit's own
// translations for the user's languages, looked for in programLocaleDir first, then in the
// system's folder. Only the user's languages are looked up: listing every language folder
// of the system cost more than the rest of the start-up's framework set-up.
void SetUpLocale(const wxString& programLocaleDir);

// Makes the toolkit's own texts (stock buttons, pickers, dialogs, the print preview) speak the
// language the program shows, by its code ("de"): its catalog from programLocaleDir or the
// system's folder, or none (the toolkit's English) where there is none for it. False when no
// catalog was loaded.
bool UseToolkitLanguage(const wxString& language, const wxString& programLocaleDir);

// Whether the user's locale reads right to left, as the toolkit decided when it started (its
// widgets are laid out that way). Asking the framework instead builds its table of every
// language: a sixth of the instructions that make the main window.
bool LocaleReadsRightToLeft();

} // namespace platform
