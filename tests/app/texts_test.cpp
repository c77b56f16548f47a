// The text tables: file format, languages from the "texts" folder and the built-in tables,
// the language choice, the placeholder check of dropped-in files and lookups from workers.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <wx/filename.h>
#include <wx/fs_mem.h>
#include <wx/log.h>

#include "app/resources.h"
#include "app/texts.h"
#include "support/testutil.h"

namespace {

// Puts the small fixture tables in place as the built-in "Lumora_de.txt" and "Lumora_en.txt".
class BuiltInTables
{
public:
    // With false both tables are taken away, for tests that need a program without built-in
    // languages.
    explicit BuiltInTables(bool present = true) : m_present(present) { Put(present); }
    ~BuiltInTables()
    {
        // The memory file system belongs to the whole process, so removed tables must come back or
        // later tests would find no languages. Tables that were put in place simply stay.
        if (!m_present)
            Put(true);
    }

private:
    static void Put(bool present)
    {
        for (const char* code : {"de", "en"})
        {
            const wxString name = wxString("Lumora_") + code + ".txt";
            if (present)
            {
                std::string bytes =
                    testutil::ReadFile(wxString(LUMORA_TEST_DATA_DIR) + "/texts/builtin_" + code + ".txt");
                // The names may still be there from an earlier test, so adding has to work for an
                // existing name too.
                AddBytesToMemoryFS(name, bytes.data(), bytes.size());
            }
            else
            {
                EnsureMemoryFileSystem();
                // Removing a name that is not there makes wxWidgets log an error; this object
                // silences the log until the end of the block.
                wxLogNull quiet;
                wxMemoryFSHandler::RemoveFile(name);
            }
        }
    }
    bool m_present;
};

// A program folder of its own for each test, deleted with the object. Declare it before the
// TextManager so that the folder outlives it.
struct Program
{
    testutil::TempDir dir;
    // The default system language leads to English when the wanted language is not available;
    // tests of the choice pass their own.
    TextEnvironment Env(const wxString& systemLanguage = "en_GB") const
    {
        return TextEnvironment{dir.Path(), "Testora", "www.testora.example", systemLanguage};
    }
    // Writes the bytes unchanged, so tests can use odd line ends and encodings. Tests call it
    // before constructing the TextManager, whose language list must hold the new code at once.
    void AddTexts(const wxString& code, const std::string& bytes) const
    {
        testutil::WriteFile(dir.Path() + "texts/Lumora_" + code + ".txt", bytes);
    }
};

} // namespace

TEST(TextTables, BuiltInTablesAreListedAndLoaded)
{
    BuiltInTables tables;
    Program program;
    TextManager texts("de", program.Env());
    EXPECT_EQ(texts.GetLanguages(), wxArrayString(wxSplit("de,en", ',')));
    EXPECT_EQ(texts.GetLanguageCode(), "de");
    EXPECT_EQ(texts.GetText("OK"), "Jawohl");
    EXPECT_EQ(texts.GetText("GREETING"), "Willkommen bei Testora");
    EXPECT_EQ(texts.GetText("APPNAME"), "Testora") << "APPNAME is the variant's display name";
    EXPECT_EQ(texts.GetText("OEMAPPURL"), "www.testora.example");
    EXPECT_EQ(texts.GetText("TM_EMPTY"), "");
    EXPECT_EQ(texts.GetText("NO_SUCH_KEY"), "NO_SUCH_KEY");

    texts.SelectLanguage("en");
    EXPECT_EQ(texts.GetText("OK"), "Okay");
    EXPECT_EQ(texts.GetText("ONLY_DE"), "ONLY_DE") << "a key missing in English shows as its name";
}

TEST(TextTables, FileFormat)
{
    BuiltInTables tables;
    Program program;
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows, and the "F" of "FIRST" is one. The lines deliberately mix "\n", "\r\n" and a lone
    // "\r".
    program.AddTexts("xx", "\xEF\xBB\xBF" "FIRST=after the mark\n"
                           "A=b=c\r\n"
                           "=empty key\r"
                           "EMPTY=\n"
                           "SPACED = x\n"
                           "MULTI=one\\ntwo\n"
                           " INDENTED=no\n"
                           "\tTABBED=no\n"
                           "#HASH=no\n"
                           "//SLASH=no\n"
                           "NO EQUALS SIGN\n"
                           "DUP=first\n"
                           "DUP=second\n"
                           "BEFORE=#APPNAME# and #APPNAME#\n"
                           "OEMAPPNAME=Own Name\n"
                           "AFTER=with #APPNAME#\n"
                           "APPNAME=from the file\n"
                           "LAST=no line end");
    TextManager texts("xx", program.Env());
    ASSERT_EQ(texts.GetLanguageCode(), "xx");
    // Where key and text are equal, the line was skipped and the lookup fell back to the key.
    // OEMAPPNAME works from its line on: BEFORE still gets "Testora", AFTER gets "Own Name". The
    // file's own APPNAME text is ignored in favour of that name.
    struct Case
    {
        const char* key;
        const char* text;
    } cases[] = {
        {"FIRST", "after the mark"}, // a byte order mark does not eat the first key
        {"A", "b=c"},
        {"", "empty key"},
        {"EMPTY", ""},
        {"SPACED ", " x"},
        {"SPACED", "SPACED"},
        {"MULTI", "one\ntwo"},
        {" INDENTED", " INDENTED"},
        {"INDENTED", "INDENTED"},
        {"\tTABBED", "\tTABBED"},
        {"#HASH", "#HASH"},
        {"//SLASH", "//SLASH"},
        {"NO EQUALS SIGN", "NO EQUALS SIGN"},
        {"DUP", "second"},
        {"BEFORE", "Testora and Testora"},
        {"AFTER", "with Own Name"},
        {"APPNAME", "Own Name"},
        {"LAST", "no line end"},
    };
    for (const Case& c : cases)
    {
        // Both lookups must agree, also for missing keys.
        EXPECT_EQ(texts.GetText(wxString::FromUTF8(c.key)), wxString::FromUTF8(c.text)) << "key '" << c.key << "'";
        EXPECT_EQ(texts.GetTextCopy(wxString::FromUTF8(c.key)), wxString::FromUTF8(c.text)) << "key '" << c.key << "'";
    }
}

TEST(TextTables, LatinOneFileStillLoads)
{
    BuiltInTables tables;
    Program program;
    // 0xFC cannot occur in UTF-8, so these bytes are readable only as Latin-1. The literal is
    // split to keep the "e" out of the hex escape.
    program.AddTexts("xx", "OK=Gr\xFC\xDF" "e\n");
    TextManager texts("xx", program.Env());
    EXPECT_EQ(texts.GetText("OK"), wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F" "e"));
}

TEST(TextTables, ScanningTheTextsFolder)
{
    BuiltInTables tables;
    Program program;
    program.AddTexts("fr", "OK=Oui\n");
    program.AddTexts("de", "OK=Aus dem Ordner\n");
    // None of the following may be listed: codes of one or three letters, a name in the wrong
    // case, a folder named like a text file and a file with a further extension.
    program.AddTexts("f", "OK=one letter\n");
    program.AddTexts("fra", "OK=three letters\n");
    testutil::WriteFile(program.dir.Path() + "texts/lumora_it.txt", "OK=Si\n");
    wxFileName::Mkdir(program.dir.Path() + "texts/Lumora_pt.txt", 0755);
    testutil::WriteFile(program.dir.Path() + "texts/Lumora_es.txt.bak", "OK=Si\n");

    TextManager texts("fr", program.Env());
    // The order is part of the check: English comes after French although its code sorts first.
    EXPECT_EQ(texts.GetLanguages(), wxArrayString(wxSplit("de,fr,en", ',')));
    EXPECT_EQ(texts.GetText("OK"), "Oui");
    EXPECT_EQ(texts.GetText("CANCEL"), "CANCEL") << "a dropped-in language has only its own keys";
    // Replacing is done per table, not per key: CANCEL exists in the built-in German table but is
    // not filled in from there.
    texts.SelectLanguage("de");
    EXPECT_EQ(texts.GetText("OK"), "Aus dem Ordner") << "the folder file replaces the built-in table";
    EXPECT_EQ(texts.GetText("CANCEL"), "CANCEL");
    EXPECT_EQ(texts.GetLanguageNames(texts.GetLanguages()),
              wxArrayString(wxSplit(wxString::FromUTF8("Deutsch,Fran\xC3\xA7" "ais,English"), ',')));
    // Names do not depend on loaded tables: Italian and Spanish have no usable file here and are
    // still named, while an unknown code stands for itself.
    EXPECT_EQ(texts.GetLanguageNames(wxArrayString(wxSplit("it,es,xx", ','))),
              wxArrayString(wxSplit(wxString::FromUTF8("Italiano,Espa\xC3\xB1ol,xx"), ',')));
}

TEST(TextTables, LanguageChoice)
{
    BuiltInTables tables;
    Program program;
    program.AddTexts("fr", "OK=Oui\n");
    // The given code wins if it is available, then the language part of the system's locale, then
    // English. "it" on a "de_DE" system gives "de"; on "pt_BR" neither exists and "en" is left.
    struct Case
    {
        const char* given;
        const char* system;
        const char* chosen;
    } cases[] = {
        {"fr", "de_DE", "fr"},
        {"it", "de_DE", "de"},
        {"it", "pt_BR", "en"},
        {"", "fr_FR", "fr"},
        {"FR", "en_US", "en"}, // codes are compared with regard to case
    };
    for (const Case& c : cases)
    {
        TextManager texts(c.given, program.Env(c.system));
        EXPECT_EQ(texts.GetLanguageCode(), c.chosen) << c.given << " on a " << c.system << " system";
    }
}

TEST(TextTables, WithoutAnyLanguageOnlyTheFixedKeysExist)
{
    // Must come before the TextManager, which would otherwise still find the built-in tables.
    BuiltInTables none(false);
    Program program;
    TextManager texts("de", program.Env());
    EXPECT_TRUE(texts.GetLanguages().empty());
    EXPECT_EQ(texts.GetLanguageCode(), "");
    EXPECT_EQ(texts.GetText("OEMAPPNAME"), "Testora");
    EXPECT_EQ(texts.GetText("OK"), "OK");
}

TEST(TextTables, OnlyTheFirstListedLanguageIsLeft)
{
    BuiltInTables none(false);
    Program program;
    program.AddTexts("fr", "OK=Oui\n");
    // Neither the wanted "de", the system's "de" nor the fallback "en" exists here, so the first
    // entry of the list is taken.
    TextManager texts("de", program.Env("de_DE"));
    EXPECT_EQ(texts.GetLanguageCode(), "fr");
}

TEST(TextTables, MissingKeyKeepsOneEntryUntilReload)
{
    BuiltInTables tables;
    Program program;
    TextManager texts("en", program.Env());
    const wxString& first = texts.GetText("NOT_THERE");
    const wxString& again = texts.GetText("NOT_THERE");
    EXPECT_EQ(&first, &again) << "the entry made for a missing key is reused";
    // Callers hold references while other lookups add entries for missing keys, so the store must
    // not move its entries when it grows. The references taken here are not used after the reload.
    const wxString& ok = texts.GetText("OK");
    texts.GetText("MORE_MISSING_1");
    texts.GetText("MORE_MISSING_2");
    EXPECT_EQ(&ok, &texts.GetText("OK")) << "references stay valid while entries are added";
    texts.LoadTexts();
    EXPECT_EQ(texts.GetText("NOT_THERE"), "NOT_THERE");
}

TEST(TextTables, FormatSignatures)
{
    // A signature lists the arguments a text takes. Flags, width and precision are left out
    // because they do not change the argument, the length stays ("ld"), "*" counts since it takes
    // an argument itself, and "!" marks a conversion that is not accepted.
    struct Case
    {
        const char* text;
        const char* signature;
    } cases[] = {
        {"no placeholders", ""},
        {"100%% sure", ""},
        {"Sending emails ( %d of %d )", "d,d"},
        {"%s has %i new %ld", "s,d,ld"},
        {"%-5.2f%%", "f"},
        {"%*d", "*,d"},
        {"%1$s and %2$d", "1$s,2$d"},
        {"100% sure", "s"}, // "% s" is a conversion
        {"ends in %", "!"},
        {"%y", "!"},
        {"%c%p", "c,p"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSignature(c.text), c.signature) << c.text;
}

TEST(TextTables, DroppedInTextWithOtherPlaceholdersFallsBackToTheBuiltInText)
{
    BuiltInTables tables;
    Program program;
    // The first line has the signature "s,d" against the built-in "d,d", and GREETING has a "%s"
    // that the English text lacks. UNKNOWN_FORMAT has no built-in text to compare with, so its
    // placeholders rule it out and the key is shown; UNKNOWN_PLAIN has none and is used.
    program.AddTexts("fr", "EMAIL_SEND_PROGRESS=Envoi ( %s sur %d )\n"
                           "GREETING=Bienvenue %s\n"
                           "OK=Oui\n"
                           "UNKNOWN_FORMAT=%s%s%s\n"
                           "UNKNOWN_PLAIN=plain\n");
    program.AddTexts("de", "EMAIL_SEND_PROGRESS=%d von %d werden verschickt\n"
                           "CANCEL=%n\n");
    TextManager texts("fr", program.Env());
    EXPECT_EQ(texts.GetText("EMAIL_SEND_PROGRESS"), "Sending emails ( %d of %d )")
        << "a new language is checked against the English table";
    EXPECT_EQ(texts.GetText("GREETING"), "Welcome to Testora");
    EXPECT_EQ(texts.GetText("OK"), "Oui");
    EXPECT_EQ(texts.GetText("UNKNOWN_FORMAT"), "UNKNOWN_FORMAT");
    EXPECT_EQ(texts.GetText("UNKNOWN_PLAIN"), "plain");

    texts.SelectLanguage("de");
    EXPECT_EQ(texts.GetText("EMAIL_SEND_PROGRESS"), "%d von %d werden verschickt") << "same placeholders: used";
    EXPECT_EQ(texts.GetText("CANCEL"), "Abbrechen") << "checked against the built-in table of its own language";
}

TEST(TextTables, WorkersReadWhileTheLanguageChanges)
{
    BuiltInTables tables;
    Program program;
    TextManager texts("de", program.Env());
    // TextOf looks texts up through this pointer, so it must be set before the workers start.
    gTexts = &texts;
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&, t] {
            while (!stop)
            {
                // Odd workers use TextOf, even ones GetText. The result is copied at once, so no
                // reference is kept across a language change.
                wxString ok = t % 2 ? TextOf("OK") : wxString(texts.GetText("OK"));
                wxString missing = texts.GetText(wxString::Format("WORKER_%d", t));
                // Either language is right at any moment; anything else, such as the bare key,
                // counts as bad. Workers only count, and the main thread asserts once at the end.
                if ((ok != "Jawohl" && ok != "Okay") || missing != wxString::Format("WORKER_%d", t))
                    ++bad;
            }
        });
    for (int i = 0; i < 300; ++i)
        texts.SelectLanguage(i % 2 ? "de" : "en");
    // The workers loop until this is set, so joining first would wait for ever.
    stop = true;
    for (auto& w : workers)
        w.join();
    // Only after the join: a worker still running would get the key "OK" from TextOf and count it
    // as bad.
    gTexts = nullptr;
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(TextOf("OK"), "OK") << "without tables the key itself";
}

// Lookups in one expression on a worker, each bound to a reference parameter (as a message
// built from several texts takes them).
TEST(TextTables, WorkerLookupsInOneExpressionStayApart)
{
    BuiltInTables tables;
    Program program;
    TextManager texts("de", program.Env());
    // Reference parameters keep all three results in use at the same time. If lookups on a worker
    // shared one buffer, each parameter would show the text fetched last.
    auto join = [](const wxString& a, const wxString& b, const wxString& c) { return a + " / " + b + " / " + c; };
    wxString joined;
    std::thread worker([&] { joined = join(texts.GetText("OK"), texts.GetText("APPNAME"), texts.GetText("NO_SUCH_KEY")); });
    worker.join();
    EXPECT_EQ(joined, "Jawohl / Testora / NO_SUCH_KEY");
}
