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
    // Joins the list that new writers join, if there is one (what the default constructor does).
    void JoinCurrentList();

private:
    friend class ConfigWriterList;
    ConfigWriterList* m_list = nullptr;
};

class ConfigWriterList
{
public:
    // Reads the ini file and installs it as the program-wide configuration. Lines the parser
    // cannot take (no key, no "=", binary bytes) are skipped and dropped at the next save. A file
    // that can be read but not written (or a folder that takes no new file) is still read;
    // changes then stay in memory and IsFileBacked() says so, for the user to be told.
    ConfigWriterList(const wxString& appName, const wxString& vendorName, const wxString& localFile);
    // Detaches the writers (they write nothing afterwards), flushes and uninstalls the
    // configuration, and clears gConfigWriters and the list new writers join.
    ~ConfigWriterList();

    // Appends the writer. With adopt, a writer of another list moves here; without it, a
    // writer that belongs to another list stays there and false is returned.
    bool Register(ConfigWriter* writer, bool adopt);
    void Unregister(ConfigWriter* writer);
    // Every writer writes, then the file is saved. False without a configuration, or when the
    // ini file could not be written (a full disk): the file then keeps its last good version.
    // A configuration that lives in memory only (IsFileBacked() false) gives true.
    bool WriteAll();

    wxConfigBase* GetConfig() const { return m_config.get(); }
    // Whether changes reach the file.
    bool IsFileBacked() const { return m_fileBacked; }
    const wxString& GetPath() const { return m_path; }
    size_t GetCount() const { return m_writers.size(); }

private:
    std::list<ConfigWriter*> m_writers;
    std::unique_ptr<wxConfigBase> m_config;
    wxString m_path;
    bool m_fileBacked = false;
};

// The ini text with the lines the toolkit's parser cannot take left out: lines that are not
// valid UTF-8 or hold control characters, entries without "=" or with an empty key, and
// group lines without "]"; of a key given more than once in a group, all but its last line.
// Comments, blank lines and good lines stay as they are; the control
// characters that the save writes as "\xHH" are turned back. The number of dropped lines goes
// to skipped.
wxString CleanIniText(const std::string& bytes, size_t* skipped = nullptr);

extern ConfigWriterList* gConfigWriters;

// Every writer writes and the ini file is saved now, for a setting the user has just chosen:
// it must not wait for the end of the program, which a crash or a power cut may never reach.
// False as ConfigWriterList::WriteAll, or when there is no list.
bool SaveSettingsNow();
