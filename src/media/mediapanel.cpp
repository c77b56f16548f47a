/*
 * Placeholder Media panel that keeps its owner and the chosen topic.
 */
#include "media/mediapanel.h"

mediaPanel::mediaPanel(MainWindowAccess* owner, wxWindow* parent)
    : PlaceholderPanel(parent, "Media"), m_owner(owner)
{
}

void mediaPanel::SetTopic(int mediaTopic, const wxString& folder)
{
    m_topic = mediaTopic;
}
