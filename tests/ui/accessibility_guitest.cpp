// The program as a screen reader meets it: its big buttons by their labels, its fields by the
// labels before them, buttons that show a sign by what they do, and only the screen shown as
// showing, web pages included. The shipped program runs with the accessibility bridge on (the
// tests' own process has it off), and the test reads its windows over the accessibility bus of
// the test's session, as Orca would. LUMORA_ATSPI_DUMP names a file for what the second case, or the
// settings pages' case, read.
#include <gtest/gtest.h>

#include <atspi/atspi.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/guiutil.h"
#include "support/peerserver.h"
#include "support/testutil.h"

namespace {

struct Node
{
    std::string name;
    AtspiRole role = ATSPI_ROLE_INVALID;
    bool showing = false;
    AtspiRect extents{};
    int depth = 0;
};

struct Found
{
    std::map<std::string, AtspiRole> roles; // name -> role of the named controls seen
    std::vector<Node> nodes;                // every node, in the order of the walk
    std::chrono::steady_clock::time_point deadline;

    const Node* Find(const std::string& name, AtspiRole role) const
    {
        for (const Node& node : nodes)
            if (node.name == name && node.role == role)
                return &node;
        return nullptr;
    }
    bool Showing(const std::string& name, AtspiRole role) const
    {
        const Node* node = Find(name, role);
        return node && node->showing;
    }
};

std::string TakeString(gchar* text)
{
    std::string s = text ? text : "";
    g_free(text);
    return s;
}

// showingOnly: what lies below a node that does not show is left out (a hidden page's controls).
void Walk(AtspiAccessible* node, int depth, Found& found, bool showingOnly = false)
{
    if (!node || depth > 40 || std::chrono::steady_clock::now() > found.deadline)
        return;
    const std::string name = TakeString(atspi_accessible_get_name(node, nullptr));
    const AtspiRole role = atspi_accessible_get_role(node, nullptr);
    if (!name.empty())
        found.roles.emplace(name, role);
    Node seen{name, role, false, {}, depth};
    if (AtspiStateSet* states = atspi_accessible_get_state_set(node))
    {
        seen.showing = atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
        g_object_unref(states);
    }
    if (AtspiComponent* component = atspi_accessible_get_component_iface(node))
    {
        if (AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr))
        {
            seen.extents = *rect;
            g_free(rect);
        }
        g_object_unref(component);
    }
    found.nodes.push_back(seen);
    if (showingOnly && !seen.showing)
        return;
    const int n = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < n; ++i)
    {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        Walk(child, depth + 1, found, showingOnly);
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

// This test's side of the accessibility bus; a program that does not answer ends a question in
// seconds, not in the bus's default minutes.
testing::AssertionResult AccessibilityBusReady()
{
    if (atspi_init() != 0)
        return testing::AssertionFailure() << "no accessibility bus on the session bus";
    atspi_set_timeout(3000, 15000);
    return testing::AssertionSuccess();
}

// The shipped program started as a user's desktop starts it (with the bridge to the accessibility
// bus, in English) on the home's ini file, quiet (no update check, no question at the end), with
// the settings given; ended with SIGTERM at the latest when this goes.
struct ShippedProgram
{
    pid_t pid = -1;
    // Its stderr goes to stderrPath when one is given.
    ShippedProgram(const testutil::HomeScope& home, const std::string& settings, const wxString& stderrPath = wxString())
    {
        if (testutil::WriteFile(home.Ini(), "autoupdate=0\nquitask=0\n" + settings))
            pid = testutil::SpawnProgram(wxString(LUMORA_BINARY_DIR) + "/bin/lumora", {}, stderrPath, [] {
                return unsetenv("NO_AT_BRIDGE") == 0 && setenv("LANGUAGE", "en", 1) == 0;
            });
    }
    ShippedProgram(const ShippedProgram&) = delete;
    ShippedProgram& operator=(const ShippedProgram&) = delete;
    ~ShippedProgram() { End(); }
    // Running, and this test ready to read it over the bus.
    testing::AssertionResult Started() const
    {
        if (pid <= 0)
            return testing::AssertionFailure() << "not started (its ini file not written, or no process)";
        return AccessibilityBusReady();
    }
    void End()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        testutil::WaitExit(pid, 60000);
        pid = -1;
    }
};

} // namespace

TEST(Accessibility, AScreenReaderReadsTheBigButtonsByTheirLabels)
{
    testutil::HomeScope home;
    // On a screen without the web engine.
    ShippedProgram program(home, "topic_id=6310\n");
    ASSERT_TRUE(program.Started());
    const pid_t pid = program.pid;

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
    program.End();
    std::string names;
    for (const auto& [name, role] : found.roles)
        names += "\n  " + name;
    ASSERT_TRUE(seen) << "named controls seen:" << names;
    // The topics are a group of radio buttons; Quit is a push button.
    EXPECT_EQ(found.roles["Email"], ATSPI_ROLE_RADIO_BUTTON);
    EXPECT_EQ(found.roles["Quit"], ATSPI_ROLE_PUSH_BUTTON);
}

namespace {

std::string RoleName(AtspiRole role)
{
    gchar* name = atspi_role_get_name(role);
    return TakeString(name);
}

// The walk as lines: depth, role, name, whether showing and where.
std::string Dump(const Found& found)
{
    std::string text;
    for (const Node& node : found.nodes)
        text += std::string(2 * node.depth, ' ') + RoleName(node.role) + " '" + node.name + "'" +
                (node.showing ? " showing " : " hidden ") + std::to_string(node.extents.x) + "," +
                std::to_string(node.extents.y) + " " + std::to_string(node.extents.width) + "x" +
                std::to_string(node.extents.height) + "\n";
    return text;
}

// Clicks the middle of the node as the user would, with the pointer.
void ClickAt(const Node& node)
{
    const int x = node.extents.x + node.extents.width / 2, y = node.extents.y + node.extents.height / 2;
    testutil::CommandOutput("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

} // namespace

TEST(Accessibility, FieldsAndSignButtonsAreNamedAndHiddenScreensAreNotShowing)
{
    testutil::HomeScope home;
    LoopbackScript pages("http/browser_pages.py", {"127.0.0.1"});
    const std::string start = "http://127.0.0.1:" + std::to_string(pages.Port()) + "/title?t=Start";
    // On the Contacts screen; the others are made, hidden, once the window shows.
    ShippedProgram program(home, "topic_id=6309\nbrowser_start_page=" + start + "\n");
    ASSERT_TRUE(program.Started());
    const pid_t pid = program.pid;

    Found found;
    const auto readUntil = [&](const std::function<bool()>& done) {
        return testutil::PollUntil(
            [&] {
                found = ReadProgram(pid, std::chrono::steady_clock::now() + std::chrono::seconds(60));
                return done();
            },
            60000);
    };
    ASSERT_TRUE(readUntil([&] {
        return found.Showing("First name", ATSPI_ROLE_TEXT) && found.roles.count("Play") &&
               found.roles.count("Find in emails") && found.roles.count("Web address");
    })) << Dump(found);

    const struct
    {
        const char* name;
        AtspiRole role;
    } named[] = {
        {"Web address", ATSPI_ROLE_COMBO_BOX}, {"Find in emails", ATSPI_ROLE_TEXT},
        {"Play", ATSPI_ROLE_PUSH_BUTTON},      {"Stop", ATSPI_ROLE_PUSH_BUTTON},
        {"First name", ATSPI_ROLE_TEXT},       {"Last name", ATSPI_ROLE_TEXT},
        {"Address", ATSPI_ROLE_TEXT},          {"ZIP", ATSPI_ROLE_TEXT},
        {"City", ATSPI_ROLE_TEXT},             {"Country", ATSPI_ROLE_TEXT},
        {"Phone", ATSPI_ROLE_TEXT},            {"Mobile", ATSPI_ROLE_TEXT},
        {"Email", ATSPI_ROLE_TEXT},            {"Homepage", ATSPI_ROLE_TEXT},
        {"Notes", ATSPI_ROLE_TEXT},            {"Zoom in", ATSPI_ROLE_PUSH_BUTTON},
        {"Zoom out", ATSPI_ROLE_PUSH_BUTTON},
    };
    for (const auto& n : named)
        EXPECT_NE(found.Find(n.name, n.role), nullptr) << n.name << " as " << RoleName(n.role) << "\n" << Dump(found);
    for (const char* sign : {"\u25B6", "\u25A0", "+", "-"})
        EXPECT_EQ(found.roles.count(sign), 0u) << "a button named by its sign " << sign;

    // The Internet and Email screens' controls are there, but not showing.
    for (const char* name : {"Web address", "Find in emails"})
        EXPECT_FALSE(found.Showing(name, std::string(name) == "Web address" ? ATSPI_ROLE_COMBO_BOX : ATSPI_ROLE_TEXT))
            << name;

    // The Internet screen's page reads as showing on its screen, and not once another screen shows.
    const auto pageShowing = [&] {
        for (const Node& node : found.nodes)
            if ((node.role == ATSPI_ROLE_DOCUMENT_WEB || node.role == ATSPI_ROLE_DOCUMENT_FRAME) && node.showing)
                return true;
        return false;
    };
    const Node* internet = found.Find("Internet", ATSPI_ROLE_RADIO_BUTTON);
    ASSERT_NE(internet, nullptr) << Dump(found);
    ClickAt(*internet);
    ASSERT_TRUE(readUntil(pageShowing)) << "the page does not read as showing on its own screen\n" << Dump(found);
    const Node* contacts = found.Find("Contacts", ATSPI_ROLE_RADIO_BUTTON);
    ASSERT_NE(contacts, nullptr) << Dump(found);
    ClickAt(*contacts);
    ASSERT_TRUE(readUntil([&] { return found.Showing("First name", ATSPI_ROLE_TEXT); })) << Dump(found);
    EXPECT_FALSE(pageShowing()) << "the hidden Internet screen's page reads as showing\n" << Dump(found);

    if (const char* dump = std::getenv("LUMORA_ATSPI_DUMP"))
    {
        std::ofstream out(dump);
        out << "== Contacts\n" << Dump(found);
        for (const char* screen : {"Email", "Internet"})
        {
            if (const Node* button = found.Find(screen, ATSPI_ROLE_RADIO_BUTTON))
                ClickAt(*button);
            const char* mark = std::string(screen) == "Email" ? "Find in emails" : "Web address";
            readUntil([&] { return found.Showing(mark, std::string(screen) == "Email" ? ATSPI_ROLE_TEXT : ATSPI_ROLE_COMBO_BOX); });
            out << "== " << screen << "\n" << Dump(found);
        }
    }
}

// A screen reader listening while the program starts on the Contacts screen and ends: the toolkit
// writes no critical. The mail view's notebook, made hidden once the window shows, asked for the
// tab of each page it had already taken out as it went with the window.
TEST(Accessibility, AStartOnTheContactsScreenAndItsEndWriteNoToolkitCritical)
{
    testutil::HomeScope home;
    ASSERT_TRUE(AccessibilityBusReady());
    // The toolkit's objects report their changes only while someone listens, as Orca does.
    AtspiEventListener* listener = atspi_event_listener_new_simple([](const AtspiEvent*) {}, nullptr);
    ASSERT_TRUE(atspi_event_listener_register(listener, "object:", nullptr));
    const wxString errors = home.Path("stderr.txt");
    ShippedProgram program(home, "topic_id=6309\n", errors);
    ASSERT_GT(program.pid, 0);
    Found found;
    // The walk meets every screen's objects, the hidden mail view's notebook and pages too.
    const bool seen = testutil::PollUntil(
        [&] {
            found = ReadProgram(program.pid, std::chrono::steady_clock::now() + std::chrono::seconds(60));
            return found.Showing("First name", ATSPI_ROLE_TEXT) && found.Find("Find in emails", ATSPI_ROLE_TEXT);
        },
        60000);
    program.End();
    atspi_event_listener_deregister(listener, "object:", nullptr);
    g_object_unref(listener);
    ASSERT_TRUE(seen) << Dump(found);
    const std::string written = testutil::ReadFile(errors);
    EXPECT_EQ(written.find("CRITICAL"), std::string::npos) << written;
}

namespace {

// Every button that reads as showing lies inside the screen and is not squeezed to a sliver.
void ExpectButtonsWhole(const Found& found, const std::string& where)
{
    const wxSize screen = testutil::ScreenSize();
    int buttons = 0;
    for (const Node& node : found.nodes)
    {
        if (!node.showing || (node.role != ATSPI_ROLE_PUSH_BUTTON && node.role != ATSPI_ROLE_TOGGLE_BUTTON &&
                              node.role != ATSPI_ROLE_RADIO_BUTTON))
            continue;
        ++buttons;
        const AtspiRect& r = node.extents;
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= screen.x && r.y + r.height <= screen.y &&
                    r.width >= 24 && r.height >= 24)
            << where << ": " << RoleName(node.role) << " '" << node.name << "' " << r.x << "," << r.y << " "
            << r.width << "x" << r.height;
    }
    EXPECT_GT(buttons, 10) << where;
}

} // namespace

// The Email screen and the Letter screen (a module loaded on first use) as the shipped program
// shows them: every button whole on the screen, also on the smallest one it is made for.
TEST(Accessibility, TheEmailAndLetterScreensButtonsAreWhole)
{
    testutil::HomeScope home;
    ShippedProgram program(home, "topic_id=6301\n");
    ASSERT_TRUE(program.Started());
    const pid_t pid = program.pid;
    Found found, before;
    // Read until two reads agree: the screen has taken its final layout.
    const auto readSettled = [&](const std::function<bool()>& done) {
        return testutil::PollUntil(
            [&] {
                before = found;
                found = ReadProgram(pid, std::chrono::steady_clock::now() + std::chrono::seconds(60));
                if (!done() || found.nodes.size() != before.nodes.size())
                    return false;
                for (size_t i = 0; i < found.nodes.size(); ++i)
                    if (memcmp(&found.nodes[i].extents, &before.nodes[i].extents, sizeof(AtspiRect)) != 0 ||
                        found.nodes[i].showing != before.nodes[i].showing)
                        return false;
                return true;
            },
            60000);
    };
    ASSERT_TRUE(readSettled([&] { return found.Showing("Reply", ATSPI_ROLE_PUSH_BUTTON); })) << Dump(found);
    ExpectButtonsWhole(found, "Email");
    const Node* letter = found.Find("Letter", ATSPI_ROLE_RADIO_BUTTON);
    ASSERT_NE(letter, nullptr);
    ClickAt(*letter);
    ASSERT_TRUE(readSettled([&] { return found.Showing("Undo", ATSPI_ROLE_PUSH_BUTTON); })) << Dump(found);
    ExpectButtonsWhole(found, "Letter");
}

namespace {

// The first node below node (node included) with the name and role; a reference the caller gives
// back, null when there is none.
AtspiAccessible* FindNode(AtspiAccessible* node, const std::string& name, AtspiRole role, int depth = 0)
{
    if (!node || depth > 40)
        return nullptr;
    if (atspi_accessible_get_role(node, nullptr) == role && TakeString(atspi_accessible_get_name(node, nullptr)) == name)
        return static_cast<AtspiAccessible*>(g_object_ref(node));
    const int n = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < n; ++i)
    {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        AtspiAccessible* found = FindNode(child, name, role, depth + 1);
        if (child)
            g_object_unref(child);
        if (found)
            return found;
    }
    return nullptr;
}

// The program's window with the title, as the accessibility bus shows it; null while there is none.
AtspiAccessible* FindWindow(pid_t pid, const std::string& title)
{
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* window = nullptr;
    for (int i = 0, apps = atspi_accessible_get_child_count(desktop, nullptr); i < apps && !window; ++i)
    {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (app && static_cast<pid_t>(atspi_accessible_get_process_id(app, nullptr)) == pid)
            for (int j = 0, n = atspi_accessible_get_child_count(app, nullptr); j < n && !window; ++j)
            {
                AtspiAccessible* top = atspi_accessible_get_child_at_index(app, j, nullptr);
                if (top && atspi_accessible_get_role(top, nullptr) == ATSPI_ROLE_FRAME &&
                    TakeString(atspi_accessible_get_name(top, nullptr)) == title)
                    window = static_cast<AtspiAccessible*>(g_object_ref(top));
                if (top)
                    g_object_unref(top);
            }
        if (app)
            g_object_unref(app);
    }
    g_object_unref(desktop);
    return window;
}

// Does the node's first action ("click"), as a screen reader does on the user's command.
bool DoFirstAction(AtspiAccessible* node)
{
    bool done = false;
    if (AtspiAction* action = node ? atspi_accessible_get_action_iface(node) : nullptr)
    {
        done = atspi_action_do_action(action, 0, nullptr);
        g_object_unref(action);
    }
    return done;
}

} // namespace

// The settings window's pages chosen as a screen reader chooses them, by the tab's action: each
// page shows its own controls at once, not an empty frame between the tabs and Close.
TEST(Accessibility, SettingsPagesChosenByTheScreenReaderShowTheirControls)
{
    testutil::HomeScope home;
    ShippedProgram program(home, "topic_id=6309\n");
    ASSERT_TRUE(program.Started());
    const pid_t pid = program.pid;
    Found found;
    ASSERT_TRUE(testutil::PollUntil(
        [&] {
            found = ReadProgram(pid, std::chrono::steady_clock::now() + std::chrono::seconds(60));
            return found.Showing("Settings", ATSPI_ROLE_PUSH_BUTTON) || found.Showing("Settings", ATSPI_ROLE_RADIO_BUTTON);
        },
        60000))
        << Dump(found);
    // The main window's own buttons are drawn by the program and have no action: clicked.
    const Node* button = found.Find("Settings", ATSPI_ROLE_PUSH_BUTTON);
    ClickAt(button ? *button : *found.Find("Settings", ATSPI_ROLE_RADIO_BUTTON));

    // Only the settings window is read from here on: a walk through the whole program per look
    // takes long on a busy machine.
    AtspiAccessible* settings = nullptr;
    const auto readSettings = [&] {
        found = Found{};
        found.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        Walk(settings, 0, found, true);
    };
    ASSERT_TRUE(testutil::PollUntil(
        [&] {
            if (!settings)
                settings = FindWindow(pid, "Settings");
            if (!settings)
                return false;
            readSettings();
            return found.Showing("Close window", ATSPI_ROLE_PUSH_BUTTON);
        },
        60000))
        << Dump(found);

    // A control of each page's own, in the order of the tabs; the first page shows already.
    const struct
    {
        const char* tab;
        const char* control;
        AtspiRole role;
    } pages[] = {
        {"Internet", "Start page", ATSPI_ROLE_TEXT},
        {"Email", "Email address", ATSPI_ROLE_TEXT},
        {"TV/Radio", "Show favorites only", ATSPI_ROLE_CHECK_BOX},
        {"Apps", "New", ATSPI_ROLE_PUSH_BUTTON},
        {"Modules", "Letter", ATSPI_ROLE_CHECK_BOX},
        {"Expert", "Use proxy server if present", ATSPI_ROLE_CHECK_BOX},
        {"About", "", ATSPI_ROLE_SCROLL_PANE}, // the page's text
        {"Main", "Dialog language", ATSPI_ROLE_COMBO_BOX},
    };
    std::ofstream dump;
    if (const char* path = std::getenv("LUMORA_ATSPI_DUMP"))
        dump.open(path);
    for (const auto& page : pages)
    {
        SCOPED_TRACE(page.tab);
        AtspiAccessible* tab = FindNode(settings, page.tab, ATSPI_ROLE_RADIO_BUTTON);
        ASSERT_NE(tab, nullptr) << Dump(found);
        EXPECT_TRUE(DoFirstAction(tab));
        g_object_unref(tab);
        const bool shown = testutil::PollUntil(
            [&] {
                readSettings();
                return found.Showing(page.control, page.role);
            },
            10000);
        if (dump.is_open())
            dump << "== " << page.tab << "\n" << Dump(found);
        EXPECT_TRUE(shown) << Dump(found);
    }
    g_object_unref(settings);
}
