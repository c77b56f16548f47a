#pragma once
// The Media module screen, as far as the main window and the start-up use it.
#include "ui/placeholderpanel.h"

class MainWindowAccess;

enum MediaTopic
{
    MEDIA_TOPIC_PICTURES = 7350,
    MEDIA_TOPIC_MUSIC = 7351,
    MEDIA_TOPIC_MOVIES = 7352,
    MEDIA_TOPIC_RADIO = 7353,
    MEDIA_TOPIC_TV = 7354,
};

class mediaPanel : public PlaceholderPanel
{
public:
    mediaPanel(MainWindowAccess* owner, wxWindow* parent);
    void SetTopic(int mediaTopic, const wxString& folder);
    int GetTopic() const { return m_topic; }
    void StopPositionTimer() {}

private:
    MainWindowAccess* m_owner;
    int m_topic = MEDIA_TOPIC_PICTURES;
};
