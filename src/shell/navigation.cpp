/*
 * Turns the visibility settings into a plain plan of topics, pages and buttons, and answers small
 * lookups about topics. PlanMainWindow appends module by module, so the order of its statements is
 * the order in all three lists. ResolveTopic picks from such a topic list, and TopicTitleKey reads
 * the command table through FindNavCommand. Nothing here keeps state between calls.
 */
#include "shell/navigation.h"

#include <algorithm>

#include "app/svmanager.h"
#include "app/variants.h"

// The -1 row must stay last, since FindNavCommand stops only there. NAV_HOME, NAV_HELP and
// NAV_SHUTDOWN_ICON have no row, so looking them up gives nullptr.
const NavCommand gNavCommands[] = {
    {NAV_INTERNET, "NAV_INTERNET"},
    {NAV_EMAIL, "NAV_EMAIL"},
    {NAV_WRITER, "NAV_WRITER"},
    {NAV_MEDIA, "NAV_MEDIA"},
    {NAV_MEDIA_TV, "NAV_MEDIA_TV"},
    {NAV_MEDIA_RADIO, "NAV_MEDIA_RADIO"},
    {NAV_CALENDAR, "NAV_CALENDAR"},
    {NAV_CONTACTS, "NAV_CONTACTS"},
    {NAV_GAMES, "NAV_GAMES"},
    {NAV_EXTAPPS, "NAV_EXTAPPS"},
    {NAV_SHOPPING, "NAV_SHOPPING"},
    {NAV_KEYBOARD, "NAV_KEYBOARD"},
    {NAV_REMOTESUPPORT, "NAV_REMOTESUPPORT"},
    {NAV_SETTINGS, "NAV_SETTINGS"},
    {NAV_QUIT, "NAV_QUIT"},
    {-1, ""},
};

const NavCommand* FindNavCommand(int id)
{
    for (const NavCommand* c = gNavCommands; c->id != -1; ++c)
        if (c->id == id)
            return c;
    return nullptr;
}

MainWindowPlan PlanMainWindow(const SVManager& s, const ProductVariant& variant, bool gamesInstalled)
{
    MainWindowPlan plan;
    plan.dedicatedScreen = s.GetBool(SETTING_DEDICATED_NAVSCREEN);
    if (plan.dedicatedScreen)
        plan.topics.push_back(NAV_HOME);

    // The buttons are copied into the shared row before the move into the page empties them.
    auto add = [&](int topic, std::vector<int> shows, std::vector<int> buttons) {
        plan.topics.insert(plan.topics.end(), shows.begin(), shows.end());
        plan.moduleButtons.insert(plan.moduleButtons.end(), buttons.begin(), buttons.end());
        plan.pages.push_back({topic, std::move(buttons)});
    };
    auto page = [&](int topic, int setting) {
        if (s.GetBool(setting))
            add(topic, {topic}, {topic});
    };
    page(NAV_INTERNET, SETTING_MODULE_BROWSER_VISIBLE);
    page(NAV_EMAIL, SETTING_MODULE_EMAIL_VISIBLE);
    page(NAV_WRITER, SETTING_MODULE_WRITER_VISIBLE);

    const bool media = s.GetBool(SETTING_MODULE_MEDIA_VISIBLE);
    const bool tv = s.GetBool(SETTING_MODULE_TV_BUTTON_VISIBLE);
    const bool radio = s.GetBool(SETTING_MODULE_RADIO_BUTTON_VISIBLE);
    // One switch is enough for the shared page. With only radio on, topics gains 6303, 6307 and
    // 6308, but the row gains just button 6308.
    if (media || tv || radio)
    {
        std::vector<int> buttons;
        if (media)
            buttons.push_back(NAV_MEDIA);
        if (tv)
            buttons.push_back(NAV_MEDIA_TV);
        if (radio)
            buttons.push_back(NAV_MEDIA_RADIO);
        add(NAV_MEDIA, {NAV_MEDIA, NAV_MEDIA_TV, NAV_MEDIA_RADIO}, std::move(buttons));
    }

    page(NAV_CALENDAR, SETTING_MODULE_CALENDAR_VISIBLE);
    page(NAV_CONTACTS, SETTING_MODULE_CONTACTS_VISIBLE);
    // A Games screen without a game to start would only say so.
    if (gamesInstalled)
        page(NAV_GAMES, SETTING_MODULE_GAMES_VISIBLE);
    page(NAV_EXTAPPS, SETTING_MODULE_EXTAPPS_VISIBLE);

    plan.keyboardButton = variant.rehabVariant && s.GetBool(SETTING_MODULE_KEYBOARDBUTTON_VISIBLE);
    plan.settingsButton = s.GetBool(SETTING_MODULE_SETTINGSBUTTON_VISIBLE);
    plan.quitButton = s.GetBool(SETTING_MODULE_QUITBUTTON_VISIBLE);
    return plan;
}

int ResolveTopic(const std::vector<int>& topics, int topic)
{
    if (std::find(topics.begin(), topics.end(), topic) != topics.end())
        return topic;
    // With topics 6315 and 6300, a wanted 6303 gives 6315.
    return topics.empty() ? 0 : topics.front();
}

int SettingsPageForTopic(int topic)
{
    // The TV and radio topics, 6307 and 6308, are not mapped to 3 but fall to 0.
    switch (topic)
    {
    case NAV_INTERNET: return 1;
    case NAV_EMAIL: return 2;
    case NAV_MEDIA: return 3;
    case NAV_EXTAPPS: return 4;
    default: return 0;
    }
}

wxString TopicTitleKey(int topic)
{
    if (topic == NAV_HOME)
        return wxString();
    // The range keeps out commands such as 6339, which has a row but gets no title. Ids in the
    // gaps, such as 6304, pass it and find no row.
    if (topic >= NAV_INTERNET && topic <= NAV_EXTAPPS)
        if (const NavCommand* c = FindNavCommand(topic))
            return c->textKey;
    return wxString();
}
