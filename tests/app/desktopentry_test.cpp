// Desktop entries read without the desktop's launcher: the Exec quoting and field codes, the
// translated name, and whether an entry can be started.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/desktopentry.h"
#include "support/testutil.h"

namespace {

// Each case compares the whole vector, so a lost empty argument shows as clearly as a field code
// left in. A bare %U leaves no argument at all, while a code inside a word or quotes leaves the
// rest of that argument: --file=%f becomes --file=, and a quoted %U becomes an empty string. An
// unclosed quote gives an empty vector, not a partial command.
TEST(DesktopEntry, ExecBecomesAnArgumentVectorWithoutFieldCodes)
{
    struct Case
    {
        const char* exec;
        std::vector<wxString> argv;
    } cases[] = {
        {"sol", {"sol"}},
        {"gnome-mines %U", {"gnome-mines"}},
        {"prog --file=%f -x", {"prog", "--file=", "-x"}},
        {"prog %% 100%%", {"prog", "%", "100%"}},
        {"\"/opt/My Games/run\" --level \"a \\\"b\\\" \\\\c\"", {"/opt/My Games/run", "--level", "a \"b\" \\c"}},
        {"prog \"%U\" \"\"", {"prog", "", ""}},
        {"prog  -a\t-b", {"prog", "-a", "-b"}},
        {"prog\\sname", {"prog", "name"}}, // the string escape comes first, then the split
        {"prog \"unclosed", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopExecArgv(c.exec), c.argv) << c.exec;
}

// The groups around [Desktop Entry] carry their own Name and Exec, so a reader that ignored group
// borders would return Wrong, Also wrong or /nowhere.
TEST(DesktopEntry, NameInTheWantedLanguageAndTheStartRules)
{
    testutil::TempDir dir;
    const wxString program = dir.File("game");
    ASSERT_TRUE(testutil::WriteFile(program, "#!/bin/sh\n"));
    // The entry's Exec names this script, and the entry must count as runnable below, so the file
    // needs execute rights.
    ASSERT_EQ(chmod(program.fn_str(), 0755), 0);
    const wxString entryPath = dir.File("a.desktop");
    ASSERT_TRUE(testutil::WriteFile(entryPath, "[Other]\nName=Wrong\n[Desktop Entry]\nType=Application\n"
                                               "Name=Mines\nName[de]=Minen\nName[de_AT]=Minen (AT)\n"
                                               "Icon=gnome-mines\nExec=" +
                                                   std::string(program.utf8_str()) + " %U\n[Desktop Action x]\n"
                                                   "Name=Also wrong\nExec=/nowhere\n"));
    struct Case
    {
        const char* language;
        const char* name;
    } names[] = {{"de_DE.UTF-8", "Minen"}, {"de_AT", "Minen (AT)"}, {"en", "Mines"}, {"", "Mines"}};
    // de_DE.UTF-8 has no key of its own and falls back to Name[de]; de_AT has one and takes it; en
    // and the empty language get the plain Name.
    for (const Case& c : names)
    {
        DesktopEntry entry;
        ASSERT_TRUE(ReadDesktopEntry(entryPath, c.language, entry));
        EXPECT_EQ(entry.name, c.name) << c.language;
        EXPECT_EQ(entry.icon, "gnome-mines");
        EXPECT_EQ(entry.argv, std::vector<wxString>{program});
        EXPECT_TRUE(IsDesktopEntryRunnable(entry));
    }

    DesktopEntry entry;
    ASSERT_TRUE(ReadDesktopEntry(entryPath, "en", entry));
    // The entry is runnable as read. Each step undoes the previous change before making its own,
    // so every refusal has a single cause.
    entry.hidden = true;
    EXPECT_FALSE(IsDesktopEntryRunnable(entry)) << "hidden";
    entry.hidden = false;
    entry.tryExec = dir.File("not-installed");
    EXPECT_FALSE(IsDesktopEntryRunnable(entry)) << "TryExec names a missing program";
    entry.tryExec.clear();
    entry.argv = {"surely-no-such-program-here"};
    EXPECT_FALSE(IsDesktopEntryRunnable(entry)) << "program not on PATH";
    entry.argv = {"sh", "-c", "true"};
    EXPECT_TRUE(IsDesktopEntryRunnable(entry)) << "a program found along PATH";
    EXPECT_FALSE(ReadDesktopEntry(dir.File("missing.desktop"), "en", entry));
}

} // namespace
