#include "app/configwriter.h"

#include "app/debuglog.h"

#include <algorithm>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/memconf.h>
#include <wx/strconv.h>

#include "platform/files.h"

ConfigWriterList* gConfigWriters = nullptr;
ConfigWriterList* ConfigWriter::s_joinList = nullptr;

ConfigWriter::ConfigWriter()
{
    if (s_joinList)
        s_joinList->Register(this, true);
}

ConfigWriter::~ConfigWriter()
{
    if (m_list)
        m_list->Unregister(this);
}

bool ConfigWriter::WriteNow()
{
    if (!m_list || !m_list->GetConfig())
        return false;
    return WriteConfig(m_list->GetConfig());
}

static bool IniFileUsable(const wxString& path)
{
    wxFileName fn(path);
    if (!wxFileName::DirExists(fn.GetPath()) || !platform::HasAccess(fn.GetPath(), platform::ACCESS_WRITE))
        return false;
    if (fn.FileExists())
        return platform::HasAccess(path, platform::ACCESS_READ | platform::ACCESS_WRITE);
    return true;
}

ConfigWriterList::ConfigWriterList(const wxString& appName, const wxString& vendorName,
                                   const wxString& localFile)
{
    if (IniFileUsable(localFile))
    {
        m_config = std::make_unique<wxFileConfig>(appName, vendorName, localFile, wxEmptyString,
                                                  wxCONFIG_USE_LOCAL_FILE, wxConvAuto());
        m_fileBacked = true;
        // The ini file may hold mail account names; keep it private.
        static_cast<wxFileConfig*>(m_config.get())->SetUmask(0077);
    }
    else
    {
        DLOG("Error creating wxFileConfig() in: %s", localFile);
        m_config = std::make_unique<wxMemoryConfig>();
    }
    // Values are stored as given: a "$" in a path or an address is no variable to expand.
    m_config->SetExpandEnvVars(false);
    wxConfigBase::Set(m_config.get());
}

ConfigWriterList::~ConfigWriterList()
{
    for (ConfigWriter* w : m_writers)
        w->m_list = nullptr;
    m_writers.clear();
    if (wxConfigBase::Get(false) == m_config.get())
        wxConfigBase::Set(nullptr);
    m_config.reset(); // the file configuration flushes itself when deleted
    // Writers made after this point join no list and write nothing.
    if (ConfigWriter::s_joinList == this)
        ConfigWriter::s_joinList = nullptr;
    if (gConfigWriters == this)
        gConfigWriters = nullptr;
}

bool ConfigWriterList::Register(ConfigWriter* writer, bool adopt)
{
    if (!writer)
        return false;
    if (writer->m_list == this)
        return true;
    // A writer belongs to one list at most: it leaves only the list it points to when it is
    // destroyed, so a second list would keep a dangling pointer.
    if (writer->m_list && !adopt)
        return false;
    if (writer->m_list)
        writer->m_list->Unregister(writer);
    writer->m_list = this;
    m_writers.push_back(writer);
    return true;
}

void ConfigWriterList::Unregister(ConfigWriter* writer)
{
    m_writers.remove(writer);
    if (writer->m_list == this)
        writer->m_list = nullptr;
}

bool ConfigWriterList::WriteAll()
{
    if (!m_config)
        return false;
    // A writer may close a window, and so destroy another writer, while it writes.
    for (ConfigWriter* w : std::list<ConfigWriter*>(m_writers))
        if (std::find(m_writers.begin(), m_writers.end(), w) != m_writers.end())
            w->WriteConfig(m_config.get());
    m_config->Flush();
    return true;
}
