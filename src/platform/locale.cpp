/*
 * Reads the user's message language from the environment and installs the toolkit's translations
 * for it. Both functions that install translations first probe the disk through FindCatalogFiles,
 * over the same folders from CatalogPrefixes, and ask the toolkit to load its catalog only when a
 * file was found. SetUpLocale has to run before UseToolkitLanguage, since only it registers the
 * program's folder with the toolkit's loader.
 */
#include "platform/locale.h"

#include <cstdlib>

#include <gtk/gtk.h>

#include <wx/filename.h>
#include <wx/translation.h>
#include <wx/uilocale.h>
#include <wx/utils.h>

namespace platform {

wxString MessageLocaleNameOf(const char* lcAll, const char* lcMessages, const char* lang)
{
    wxString name;
    // A variable that is set but empty counts as unset, so an empty LC_ALL lets LC_MESSAGES
    // decide.
    for (const char* value : {lcAll, lcMessages, lang})
        if (value && *value)
        {
            name = wxString::FromUTF8(value);
            break;
        }
    // Cutting comes before the comparison so that "C.UTF-8" becomes "C" and is also reported as no
    // language.
    name = name.BeforeFirst('@').BeforeFirst('.');
    if (name == "C" || name == "POSIX")
        return wxString();
    return name;
}

wxString MessageLocaleName()
{
    return MessageLocaleNameOf(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

wxArrayString FindCatalogFiles(const wxArrayString& prefixes, const wxArrayString& languages, const wxString& domain)
{
    wxArrayString candidates;
    for (const wxString& language : languages)
    {
        // A name from the environment must stay one folder name.
        if (language.empty() || language.find('/') != wxString::npos || language.StartsWith("."))
            continue;
        if (candidates.Index(language) == wxNOT_FOUND)
            candidates.Add(language);
        // "de_DE" adds "de" right behind it; a following "de_AT" then adds only itself, because
        // "de" is already listed.
        const wxString shortForm = language.BeforeFirst('_');
        if (shortForm != language && candidates.Index(shortForm) == wxNOT_FOUND)
            candidates.Add(shortForm);
    }
    wxArrayString files;
    // The prefix is copied because a trailing slash is removed from it below.
    for (wxString prefix : prefixes)
    {
        if (prefix.EndsWith("/"))
            prefix.RemoveLast();
        for (const wxString& language : candidates)
            for (const wxString& path : {prefix + "/" + language + "/LC_MESSAGES/" + domain + ".mo",
                                         prefix + "/" + language + "/" + domain + ".mo"})
                if (wxFileName::FileExists(path))
                    files.Add(path);
    }
    return files;
}

namespace {

wxArrayString CatalogPrefixes(const wxString& programLocaleDir)
{
    wxArrayString prefixes;
    prefixes.Add(programLocaleDir);
    prefixes.Add(wxGetInstallPrefix() + "/share/locale");
    // With an install prefix of "/usr" the line above already added this folder, and its files
    // would be found twice.
    if (prefixes.Last() != "/usr/share/locale")
        prefixes.Add("/usr/share/locale");
    return prefixes;
}

wxArrayString PreferredLanguages()
{
    wxArrayString languages;
    for (const wxString& language : wxUILocale::GetPreferredUILanguages())
        languages.Add(language);
    return languages;
}

} // namespace

void SetUpLocale(const wxString& programLocaleDir)
{
    wxUILocale::UseDefault();
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(programLocaleDir);
    // wxTranslations::Set takes ownership and deletes the set installed before.
    auto* translations = new wxTranslations();
    wxTranslations::Set(translations);
    // The toolkit's catalog search lists every language folder it knows and builds its whole
    // language table; with no catalog for the user's languages there is nothing to load.
    const wxArrayString prefixes = CatalogPrefixes(programLocaleDir);
    const wxArrayString languages = PreferredLanguages();
    if (!FindCatalogFiles(prefixes, languages, "wxstd-3.2").empty() ||
        !FindCatalogFiles(prefixes, languages, "wxstd").empty())
        translations->AddStdCatalog();
}

bool UseToolkitLanguage(const wxString& language, const wxString& programLocaleDir)
{
    // A fresh set of catalogs: the one loaded for the user's locale may be of another language.
    auto* translations = new wxTranslations();
    // Installed before the search, so that a false return leaves no catalog of the former language
    // in use.
    wxTranslations::Set(translations);
    wxArrayString languages;
    languages.Add(language);
    const wxArrayString prefixes = CatalogPrefixes(programLocaleDir);
    if (FindCatalogFiles(prefixes, languages, "wxstd-3.2").empty() && FindCatalogFiles(prefixes, languages, "wxstd").empty())
        return false;
    translations->SetLanguage(language);
    return translations->AddStdCatalog();
}

bool LocaleReadsRightToLeft()
{
    // GTK settles this direction while it initialises; asked earlier, it answers left to right.
    return gtk_widget_get_default_direction() == GTK_TEXT_DIR_RTL;
}

} // namespace platform
