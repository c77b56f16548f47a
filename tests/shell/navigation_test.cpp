// Which topics, pages and buttons the main window gets for given settings and variants.
#include <gtest/gtest.h>

#include "app/svmanager.h"
#include "app/variants.h"
#include "shell/navigation.h"

namespace {

// One row of the plan table: the inputs for PlanMainWindow, then the plan expected from them. Rows
// are brace-initialised by position, so a new or moved field has to be matched in every row.
struct PlanCase
{
    const char* name;
    std::vector<std::pair<int, bool>> settings; // changes from the defaults
    // Index into gProductVariants, used without a range check. The rows depend on the order of
    // that table: 4 and 5 differ in whether the keyboard button appears.
    int variantRow;
    bool gamesInstalled;
    std::vector<int> topics;
    std::vector<int> buttons;
    bool keyboard;
};

} // namespace

TEST(Navigation, PlanFollowsSettingsAndVariant)
{
    const bool none = false;
    // Vectors compare element by element, so order counts as well as content: 6310 comes before
    // 6309. Topics and buttons can differ. By default 6307 and 6308 are topics without buttons;
    // hiding the media module while showing the TV button leaves the topics alone but puts button
    // 6307 where 6303 was.
    const std::vector<PlanCase> cases = {
        {"defaults", {}, 0, none,
         {6300, 6301, 6302, 6303, 6307, 6308, 6310, 6309}, {6300, 6301, 6302, 6303, 6310, 6309}, false},
        {"dedicated screen first", {{SETTING_DEDICATED_NAVSCREEN, true}}, 0, none,
         {6315, 6300, 6301, 6302, 6303, 6307, 6308, 6310, 6309}, {6300, 6301, 6302, 6303, 6310, 6309}, false},
        {"TV button without the media module",
         {{SETTING_MODULE_MEDIA_VISIBLE, false}, {SETTING_MODULE_TV_BUTTON_VISIBLE, true}}, 0, none,
         {6300, 6301, 6302, 6303, 6307, 6308, 6310, 6309}, {6300, 6301, 6302, 6307, 6310, 6309}, false},
        {"every module hidden",
         {{SETTING_MODULE_BROWSER_VISIBLE, false}, {SETTING_MODULE_EMAIL_VISIBLE, false},
          {SETTING_MODULE_WRITER_VISIBLE, false}, {SETTING_MODULE_MEDIA_VISIBLE, false},
          {SETTING_MODULE_CALENDAR_VISIBLE, false}, {SETTING_MODULE_CONTACTS_VISIBLE, false},
          {SETTING_MODULE_GAMES_VISIBLE, false}, {SETTING_MODULE_EXTAPPS_VISIBLE, false}},
         0, none, {}, {}, false},
        {"games when one is installed", {{SETTING_MODULE_GAMES_VISIBLE, true}, {SETTING_MODULE_EXTAPPS_VISIBLE, true}},
         0, true, {6300, 6301, 6302, 6303, 6307, 6308, 6310, 6309, 6311, 6312},
         {6300, 6301, 6302, 6303, 6310, 6309, 6311, 6312}, false},
        {"no games screen without an installed game", {{SETTING_MODULE_GAMES_VISIBLE, true}}, 0, none,
         {6300, 6301, 6302, 6303, 6307, 6308, 6310, 6309}, {6300, 6301, 6302, 6303, 6310, 6309}, false},
        {"keyboard needs a rehab variant", {{SETTING_MODULE_KEYBOARDBUTTON_VISIBLE, true}}, 4, none,
         {6300, 6301, 6302, 6303, 6307, 6308, 6310, 6309}, {6300, 6301, 6302, 6303, 6310, 6309}, false},
        {"keyboard in the rehab variant", {{SETTING_MODULE_KEYBOARDBUTTON_VISIBLE, true}}, 5, none,
         {6300, 6301, 6302, 6303, 6307, 6308, 6310, 6309}, {6300, 6301, 6302, 6303, 6310, 6309}, true},
    };
    for (const PlanCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh manager for each row keeps one row's changes from leaking into the next.
        SVManager settings;
        // Init has to precede SetBool, so that the row's changes land on top of the table's
        // defaults.
        settings.Init(gSettingsTable, "/", false);
        for (auto [id, on] : c.settings)
            settings.SetBool(id, on, false);
        MainWindowPlan plan = PlanMainWindow(settings, gProductVariants[c.variantRow], c.gamesInstalled);
        EXPECT_EQ(plan.topics, c.topics);
        EXPECT_EQ(plan.moduleButtons, c.buttons);
        EXPECT_EQ(plan.keyboardButton, c.keyboard);
        // Expected in every row, even where hiding all modules leaves both lists empty.
        EXPECT_TRUE(plan.settingsButton);
        EXPECT_TRUE(plan.quitButton);
    }
}

TEST(Navigation, TopicFallbackAndSettingsPage)
{
    // 6315 leads the list, so a fallback fixed on 6300 would fail here.
    const std::vector<int> topics{6315, 6300, 6303, 6307, 6308};
    EXPECT_EQ(ResolveTopic(topics, 6303), 6303);
    EXPECT_EQ(ResolveTopic(topics, 6301), 6315) << "a hidden module falls back to the first topic";
    EXPECT_EQ(ResolveTopic(topics, 6311), 6315);
    EXPECT_EQ(ResolveTopic({}, 6300), 0) << "no topics: nothing to show";

    const std::pair<int, int> pages[] = {{6300, 1}, {6301, 2}, {6303, 3}, {6312, 4},
                                         {6307, 0}, {6308, 0}, {6302, 0}, {6315, 0}};
    for (auto [topic, page] : pages)
        EXPECT_EQ(SettingsPageForTopic(topic), page) << topic;

    EXPECT_EQ(TopicTitleKey(6307), "NAV_MEDIA_TV");
    // 6315 is a topic and still has no title, so an empty key does not prove that an id is not a
    // topic.
    EXPECT_EQ(TopicTitleKey(6315), "");
    EXPECT_EQ(TopicTitleKey(6345), "") << "commands that are not topics have no title";
}
