#pragma once
// The ini file and the objects that save settings into it. Every ConfigWriter joins the
// program-wide list when it is constructed and writes its keys through WriteNow when it goes.
#include <list>
#include <memory>
#include <wx/confbase.h>
#include <wx/string.h>

class ConfigWriterList;

class ConfigWriter
{
public:
    ConfigWriter();
    virtual ~ConfigWriter();
    virtual bool WriteConfig(wxConfigBase* config) = 0;

    // Writes into the list's configuration; false when the writer is in no list or there is none.
    bool WriteNow();
    ConfigWriterList* GetList() const { return m_list; }

    // The list that newly constructed writers join; null until the start-up has made it.
    static ConfigWriterList* s_joinList;

protected:
    // For writers made on worker threads: they join no list, since the list is the GUI thread's.
    struct Unlisted {};
    explicit ConfigWriter(Unlisted) {}

private:
    friend class ConfigWriterList;
    ConfigWriterList* m_list = nullptr;
};

class ConfigWriterList
{
public:
    // Opens the ini file and installs it as the program-wide configuration. When the file
    // cannot be used, an in-memory configuration stands in so the program still runs.
    ConfigWriterList(const wxString& appName, const wxString& vendorName, const wxString& localFile);
    // Detaches the writers (they write nothing afterwards), flushes and uninstalls the
    // configuration, and clears gConfigWriters and the list new writers join.
    ~ConfigWriterList();

    // Appends the writer. With adopt, a writer of another list moves here; without it, a
    // writer that belongs to another list stays there and false is returned.
    bool Register(ConfigWriter* writer, bool adopt);
    void Unregister(ConfigWriter* writer);
    bool WriteAll();

    wxConfigBase* GetConfig() const { return m_config.get(); }
    bool IsFileBacked() const { return m_fileBacked; }
    size_t GetCount() const { return m_writers.size(); }

private:
    std::list<ConfigWriter*> m_writers;
    std::unique_ptr<wxConfigBase> m_config;
    bool m_fileBacked = false;
};

extern ConfigWriterList* gConfigWriters;
