#include "app/texts.h"

TextManager* gTexts = nullptr;

const wxString& TextManager::GetText(const wxString& key)
{
    m_last = key;
    return m_last;
}

wxString TextOf(const wxString& key)
{
    return gTexts ? gTexts->GetTextCopy(key) : key;
}
