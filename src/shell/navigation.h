#pragma once
// What the main window is made of, decided from the settings and the product variant before
// any window exists: the navigation topics, which pages and buttons are built, and the table
// of navigation commands.
#include <vector>
#include <wx/string.h>

class SVManager;
struct ProductVariant;

enum NavTopic
{
    NAV_INTERNET = 6300,
    NAV_EMAIL = 6301,
    NAV_WRITER = 6302,
    NAV_MEDIA = 6303,
    NAV_MEDIA_TV = 6307,
    NAV_MEDIA_RADIO = 6308,
    NAV_CONTACTS = 6309,
    NAV_CALENDAR = 6310,
    NAV_GAMES = 6311,
    NAV_EXTAPPS = 6312,
    NAV_HOME = 6315,
    NAV_SHOPPING = 6339,
    NAV_KEYBOARD = 6340,
    NAV_REMOTESUPPORT = 6341,
    NAV_SETTINGS = 6342,
    NAV_HELP = 6344,
    NAV_QUIT = 6345,
    NAV_SHUTDOWN_ICON = 6346, // the quit button's icon when quitting powers off
};

// First window id of the launched-program buttons: entry i of the list gets this + i.
constexpr int EXTAPP_BUTTON_ID = 7549;

struct NavCommand
{
    int id;        // -1 ends the table
    const char* textKey;
};
extern const NavCommand gNavCommands[];
const NavCommand* FindNavCommand(int id);

// One module page and the navigation buttons that lead to it.
struct PlannedPage
{
    int topic;                // the page's first topic; the media page also shows 6307 and 6308
    std::vector<int> buttons; // its buttons in the module row, in order; may be none
};

struct MainWindowPlan
{
    bool dedicatedScreen = false;
    std::vector<PlannedPage> pages; // module pages in build order (not the navigation screen)
    std::vector<int> topics;        // topics with a page, in build order; 6315 first on the dedicated screen
    std::vector<int> moduleButtons; // navigation buttons of the module row, in order
    bool keyboardButton = false;
    bool settingsButton = false;
    bool quitButton = false;
};

// gamesInstalled: at least one game of the Games screen is installed (AnyGameInstalled).
MainWindowPlan PlanMainWindow(const SVManager& settings, const ProductVariant& variant, bool gamesInstalled);

// The topic to show for a wanted one: itself when it has a page, else the first topic;
// 0 when there are no topics at all.
int ResolveTopic(const std::vector<int>& topics, int topic);

// The settings page the Settings command opens from a topic.
int SettingsPageForTopic(int topic);

// The text key of a topic's header title; empty for the navigation screen and unknown topics.
wxString TopicTitleKey(int topic);
