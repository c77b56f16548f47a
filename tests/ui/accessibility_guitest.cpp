// The program's big buttons as a screen reader meets them: the shipped program runs with the
// accessibility bridge on (the tests' own process has it off), and the test reads its windows
// over the accessibility bus of the test's session, as Orca would.
#include <gtest/gtest.h>

#include <atspi/atspi.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <string>

#include "support/testutil.h"

namespace {

struct Found
{
    std::map<std::string, AtspiRole> roles; // name -> role of the named controls seen
    std::chrono::steady_clock::time_point deadline;
};

std::string TakeString(gchar* text)
{
    std::string s = text ? text : "";
    g_free(text);
    return s;
}

void Walk(AtspiAccessible* node, int depth, Found& found)
{
    if (!node || depth > 40 || std::chrono::steady_clock::now() > found.deadline)
        return;
    const std::string name = TakeString(atspi_accessible_get_name(node, nullptr));
    const AtspiRole role = atspi_accessible_get_role(node, nullptr);
    if (!name.empty())
        found.roles.emplace(name, role);
    const int n = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < n; ++i)
    {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        Walk(child, depth + 1, found);
        if (child)
            g_object_unref(child);
    }
}

// What the accessibility bus shows of the process pid; empty while it is not there.
Found ReadProgram(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
    Found found;
    found.deadline = deadline;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return found;
    const int apps = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < apps; ++i)
    {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (app && static_cast<pid_t>(atspi_accessible_get_process_id(app, nullptr)) == pid)
            Walk(app, 0, found);
        if (app)
            g_object_unref(app);
    }
    g_object_unref(desktop);
    return found;
}

} // namespace

TEST(Accessibility, AScreenReaderReadsTheBigButtonsByTheirLabels)
{
    testutil::HomeScope home;
    // Quiet, and on a screen without the web engine.
    ASSERT_TRUE(testutil::WriteFile(home.Path("data/lumora/lumora.ini"), "autoupdate=0\nquitask=0\ntopic_id=6310\n"));
    const pid_t pid = testutil::SpawnProgram(wxString(LUMORA_BINARY_DIR) + "/bin/lumora", {}, wxString(), [] {
        // The program as a user's desktop starts it: with the bridge to the accessibility bus.
        return unsetenv("NO_AT_BRIDGE") == 0 && setenv("LANGUAGE", "en", 1) == 0;
    });
    ASSERT_GT(pid, 0);
    ASSERT_EQ(atspi_init(), 0) << "no accessibility bus on the session bus";
    // A program that does not answer ends a question in seconds, not in the bus's default minutes.
    atspi_set_timeout(3000, 15000);

    Found found;
    // A start next to other test programs can take long on a loaded machine; a walk through the
    // whole window (a question to the program per control) ends with the time as well.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const bool seen = testutil::PollUntil(
        [&] {
            found = ReadProgram(pid, deadline);
            return found.roles.count("Email") && found.roles.count("Quit");
        },
        60000);
    kill(pid, SIGTERM);
    testutil::WaitExit(pid, 60000);
    std::string names;
    for (const auto& [name, role] : found.roles)
        names += "\n  " + name;
    ASSERT_TRUE(seen) << "named controls seen:" << names;
    // The topics are a group of radio buttons; Quit is a push button.
    EXPECT_EQ(found.roles["Email"], ATSPI_ROLE_RADIO_BUTTON);
    EXPECT_EQ(found.roles["Quit"], ATSPI_ROLE_PUSH_BUTTON);
}
