#include "app/configwriter.h"

#include "app/debuglog.h"

#include <algorithm>
#include <map>
#include <vector>
#include <cstdio>
#include <wx/arrstr.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/sstream.h>
#include <wx/strconv.h>
#include <wx/utils.h>

#include "platform/files.h"

ConfigWriterList* gConfigWriters = nullptr;
ConfigWriterList* ConfigWriter::s_joinList = nullptr;

ConfigWriter::ConfigWriter()
{
    JoinCurrentList();
}

void ConfigWriter::JoinCurrentList()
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

namespace {

bool IsBadLine(const wxString& line)
{
    for (wxUniChar c : line)
        if (c < 0x20 && c != '\t')
            return true;
    wxString text = line;
    text.Trim(false).Trim(true);
    if (text.empty() || text[0] == ';' || text[0] == '#')
        return false;
    if (text[0] == '[')
        return text.find(']') == wxString::npos;
    // The key ends at the first "=" that no backslash escapes.
    size_t eq = wxString::npos;
    for (size_t i = 0; i < text.length(); ++i)
    {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '=')
        {
            eq = i;
            break;
        }
    }
    if (eq == wxString::npos)
        return true;
    wxString key = text.Left(eq);
    key.Trim(true);
    return key.empty() || key == "!"; // "!" only marks a key as fixed
}

// Whether the file can be replaced by a new version written beside it, and whether the
// user left it writable: a file made read-only is not overwritten behind their back.
bool CanWriteIni(const wxString& path, bool exists)
{
    const wxString dir = wxFileName(path).GetPath();
    if (dir.empty() || !wxFileName::DirExists(dir))
        return false;
    if (!platform::CanWriteAndReadBack(wxString::Format("%s/.lumora-probe-%lu", dir, wxGetProcessId())))
        return false;
    return !exists || platform::HasAccess(path, platform::ACCESS_WRITE);
}

// The parsed ini, saved by writing a new file beside the old one and renaming it over.
class IniFileConfig : public wxFileConfig
{
public:
    IniFileConfig(wxInputStream& in, const wxString& path, bool writable)
        : wxFileConfig(in, wxConvUTF8), m_path(path), m_writable(writable)
    {
    }
    // An empty configuration (the toolkit refuses to parse an empty stream).
    IniFileConfig(const wxString& path, bool writable)
        : wxFileConfig(wxString(), wxString(), wxString(), wxString(), 0), m_path(path), m_writable(writable)
    {
    }
    ~IniFileConfig() override { IniFileConfig::Flush(); }

    // Settings are saved whenever the user changes one, so a save that would write the very
    // bytes the file holds already is left out.
    bool Flush(bool = false) override
    {
        if (!m_writable)
            return false;
        wxMemoryOutputStream out;
        if (!Save(out, wxConvUTF8))
            return false;
        const wxStreamBuffer* buffer = out.GetOutputStreamBuffer();
        const std::string bytes =
            EscapeControlCharacters(std::string(static_cast<const char*>(buffer->GetBufferStart()), out.GetSize()));
        if (bytes == m_saved && !m_savedIdentity.empty() && platform::FileIdentity(m_path) == m_savedIdentity)
            return true;
        if (platform::ReplaceFile(m_path, bytes.data(), bytes.size(), 0600))
        {
            m_saved = bytes;
            m_savedIdentity = platform::FileIdentity(m_path);
            return true;
        }
        DLOG("IniFileConfig::Flush: cannot write %s", m_path);
        return false;
    }

private:
    // The toolkit writes control characters in values as they are, and a line holding one is
    // not read back: each goes into the file as "\xHH", which CleanIniText turns back.
    static std::string EscapeControlCharacters(const std::string& text)
    {
        std::string out;
        out.reserve(text.size());
        for (const char c : text)
        {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x20 || c == '\n' || c == '\t' || c == '\r')
                out += c;
            else
            {
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
                out += escaped;
            }
        }
        return out;
    }

    wxString m_path;
    bool m_writable;
    std::string m_saved;         // what the last save wrote
    std::string m_savedIdentity; // and the file it made
};

// Turns each "\xHH" of a control character that the save escaped back into the character.
// Backslash pairs are passed over whole, so an escaped backslash followed by "x01" stays text.
wxString UnescapeControlCharacters(const wxString& line)
{
    if (line.find("\\x") == wxString::npos)
        return line;
    wxString out;
    for (size_t i = 0; i < line.length(); ++i)
    {
        const wxUniChar c = line[i];
        if (c != '\\' || i + 1 >= line.length())
        {
            out += c;
            continue;
        }
        unsigned long code = 0;
        if (line[i + 1] == 'x' && i + 3 < line.length() && wxIsxdigit(line[i + 2]) && wxIsxdigit(line[i + 3]) &&
            line.Mid(i + 2, 2).ToULong(&code, 16) && code >= 0x01 && code < 0x20 && code != '\t' && code != '\n' &&
            code != '\r')
        {
            out += wxUniChar(static_cast<unsigned>(code));
            i += 3;
        }
        else
        {
            out += c;
            out += line[++i];
        }
    }
    return out;
}

// A name as the toolkit's parser reads it: backslashes escape the next character, and names
// compare without regard to case.
wxString UnescapedName(const wxString& text)
{
    wxString out;
    for (size_t i = 0; i < text.length(); ++i)
    {
        if (text[i] == '\\' && i + 1 < text.length())
            ++i;
        out += text[i];
    }
    return out.Lower();
}

// The group a group line opens, as a path without empty, "." and ".." parts.
wxString GroupOfLine(const wxString& text)
{
    const size_t end = text.find(']');
    std::vector<wxString> parts;
    for (const wxString& part : wxSplit(UnescapedName(text.Mid(1, end - 1)), '/', 0))
    {
        if (part == "..")
        {
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
    }
    wxString path;
    for (const wxString& part : parts)
        path += "/" + part;
    return path;
}

// The key of an entry line (a good one), without the mark of a fixed key.
wxString KeyOfLine(const wxString& text)
{
    size_t eq = 0;
    while (eq < text.length() && text[eq] != '=')
        eq += text[eq] == '\\' ? 2 : 1;
    wxString key = text.Left(eq);
    key.Trim(true);
    if (key.StartsWith("!"))
        key.Remove(0, 1);
    return UnescapedName(key);
}

} // namespace

wxString CleanIniText(const std::string& bytes, size_t* skipped)
{
    size_t dropped = 0;
    // The kept lines, and for each entry its group and key: a key given twice in a group stops
    // the toolkit's parser at a warning box, so only its last line (the value it would read) stays.
    std::vector<wxString> lines;
    std::map<wxString, size_t> lastLineOf;
    wxString group;
    size_t pos = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        pos = 3;
    while (pos < bytes.size())
    {
        size_t eol = bytes.find('\n', pos);
        if (eol == std::string::npos)
            eol = bytes.size();
        std::string raw = bytes.substr(pos, eol - pos);
        pos = eol + 1;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const wxString line = wxString::FromUTF8(raw.data(), raw.size());
        if ((line.empty() && !raw.empty()) || raw.find('\0') != std::string::npos || IsBadLine(line))
        {
            ++dropped;
            continue;
        }
        wxString trimmed = line;
        trimmed.Trim(false).Trim(true);
        wxString entry;
        if (trimmed.StartsWith("["))
            group = GroupOfLine(trimmed);
        else if (!trimmed.empty() && trimmed[0] != ';' && trimmed[0] != '#')
        {
            entry = group + '\n' + KeyOfLine(trimmed);
            if (const auto earlier = lastLineOf.find(entry); earlier != lastLineOf.end())
            {
                lines[earlier->second].clear();
                ++dropped;
            }
            lastLineOf[entry] = lines.size();
        }
        lines.push_back(UnescapeControlCharacters(line) + '\n');
    }
    wxString text;
    for (const wxString& kept : lines)
        text += kept;
    if (skipped)
        *skipped = dropped;
    return text;
}

ConfigWriterList::ConfigWriterList(const wxString& appName, const wxString& vendorName,
                                   const wxString& localFile)
    : m_path(localFile)
{
    std::string bytes;
    bool exists = false;
    const bool readable = platform::ReadFileBytes(localFile, bytes, exists);
    m_fileBacked = readable && CanWriteIni(localFile, exists);
    if (!readable)
        DLOG("Error creating wxFileConfig() in: %s", localFile);
    else if (!m_fileBacked)
        DLOG("ConfigWriterList: %s can be read but not written; settings stay in memory", localFile);
    size_t skipped = 0;
    const wxString text = CleanIniText(bytes, &skipped);
    if (skipped > 0)
        DLOG("ConfigWriterList: %d unreadable or repeated lines of %s skipped", static_cast<int>(skipped), localFile);
    if (text.empty())
        m_config = std::make_unique<IniFileConfig>(localFile, m_fileBacked);
    else
    {
        wxStringInputStream in(text); // hands the text on as UTF-8
        m_config = std::make_unique<IniFileConfig>(in, localFile, m_fileBacked);
    }
    m_config->SetAppName(appName);
    m_config->SetVendorName(vendorName);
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
    return m_config->Flush() || !m_fileBacked;
}

bool SaveSettingsNow()
{
    return gConfigWriters && gConfigWriters->WriteAll();
}
