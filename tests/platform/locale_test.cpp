// The message language from the environment and the look-up of the toolkit's catalogs.
#include <gtest/gtest.h>

#include <wx/filename.h>

#include "platform/locale.h"
#include "support/testutil.h"

TEST(MessageLocaleName, TakesTheFirstSetVariableWithoutCodesetOrModifier)
{
    // The order is lcAll, lcMessages, lang, and an empty string counts as unset: in the second row
    // "" is passed over and "fr_FR@euro" is cut to "fr_FR". "POSIX" counts as set, so it ends the
    // search with an empty name although lang holds "de_DE".
    struct Case
    {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
        {"", "fr_FR@euro", "de_DE.UTF-8", "fr_FR"},
        {"nl_NL.ISO-8859-1@euro", "fr_FR", "de_DE", "nl_NL"},
        {nullptr, nullptr, "C.UTF-8", ""},
        {nullptr, "POSIX", "de_DE", ""},
        {nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, "de", "de"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MessageLocaleNameOf(c.lcAll, c.lcMessages, c.lang), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
}

TEST(FindCatalogFiles, LooksOnlyForTheGivenLanguagesAndTheirShortFormsInPrefixOrder)
{
    // Catalogs may lie in the language folder itself or in its LC_MESSAGES. The French file and
    // the one directly under the prefix are there to be left out.
    testutil::TempDir program, system;
    for (const wxString& path : {program.File("de/LC_MESSAGES/wxstd.mo"), system.File("de_AT/wxstd.mo"),
                                 system.File("de/LC_MESSAGES/wxstd.mo"), system.File("fr/LC_MESSAGES/wxstd.mo"),
                                 system.File("wxstd.mo")})
    {
        ASSERT_TRUE(wxFileName::Mkdir(wxFileName(path).GetPath(), 0700, wxPATH_MKDIR_FULL));
        ASSERT_TRUE(testutil::WriteFile(path, "catalog"));
    }
    wxArrayString prefixes;
    prefixes.Add(program.Path());
    prefixes.Add(system.Path());
    wxArrayString languages;
    languages.Add("de_AT");
    languages.Add("en_US");

    const wxArrayString files = platform::FindCatalogFiles(prefixes, languages, "wxstd");
    // "de_AT" is also tried as "de". The program folder has only "de"; the system folder has both,
    // the full name first. "en_US" matches nothing, which leaves three files.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], program.File("de/LC_MESSAGES/wxstd.mo"));
    EXPECT_EQ(files[1], system.File("de_AT/wxstd.mo"));
    EXPECT_EQ(files[2], system.File("de/LC_MESSAGES/wxstd.mo"));

    // A name from the environment never leads out of the prefix.
    wxArrayString escaping;
    // Seen from the system prefix, this name climbs out and comes back to the same folder, where a
    // wxstd.mo does exist. An empty result therefore means the name was refused, not that the file
    // was missing.
    escaping.Add("../" + wxFileName::DirName(system.Path()).GetDirs().Last());
    escaping.Add("..");
    EXPECT_TRUE(platform::FindCatalogFiles(prefixes, escaping, "wxstd").empty());
    EXPECT_TRUE(platform::FindCatalogFiles(prefixes, languages, "other").empty());
}
