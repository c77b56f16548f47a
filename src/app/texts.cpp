/*
 * Loads the program's texts for one language into a key table and answers lookups from it. The
 * constructor first lists the languages, then selects one, and that selection loads the table from
 * a file in the texts folder or, failing that, from a built-in "memory:" file. Those must be
 * registered with wxFileSystem before a TextManager is made. The GUI thread owns the table and
 * reads it without the lock; it takes the lock to write, and other threads read copies under a
 * shared lock.
 */
#include "app/texts.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filesys.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/thread.h>

#include "app/app.h"
#include "platform/locale.h"

// May be null, in which case TextOf answers with the key itself.
TextManager* gTexts = nullptr;

namespace {

const wxString kFilePrefix = "Lumora_";
const wxString kFileSuffix = ".txt";

wxString FolderFile(const wxString& programDir, const wxString& code)
{
    // programDir must end with a path separator, since the folder name is put straight behind it.
    return programDir + "texts/" + kFilePrefix + code + kFileSuffix;
}

wxString MemoryFile(const wxString& code)
{
    return "memory:" + kFilePrefix + code + kFileSuffix;
}

wxString DecodeText(const std::string& bytes)
{
    // FromUTF8 gives an empty string for bytes that are not valid UTF-8, so an empty result from
    // non-empty input is the sign to try Latin-1, which accepts every byte.
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty() && !bytes.empty())
        text = wxString(bytes.data(), wxConvISO8859_1, bytes.size()); // not UTF-8: a Latin-1 file
    // A leading byte order mark would otherwise become part of the first key.
    if (text.StartsWith(wxString(wxUniChar(0xFEFF))))
        text.erase(0, 1);
    return text;
}

bool ReadFolderFile(const wxString& path, wxString& text)
{
    // A missing or unreadable file is an expected case that LoadTexts answers with the built-in
    // table, so nothing is logged. text is written only after the whole file was read.
    wxLogNull quiet;
    if (!wxFile::Exists(path))
        return false;
    wxFile file(path);
    if (!file.IsOpened())
        return false;
    std::string bytes;
    char buf[65536];
    for (;;)
    {
        ssize_t n = file.Read(buf, sizeof buf);
        if (n == wxInvalidOffset)
            return false;
        if (n <= 0)
            break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    text = DecodeText(bytes);
    return true;
}

bool ReadMemoryFile(const wxString& location, wxString* text)
{
    wxLogNull quiet;
    wxFileSystem fs;
    // OpenFile hands over ownership of the file, and the stream belongs to the file, so it must
    // stay alive while reading.
    std::unique_ptr<wxFSFile> file(fs.OpenFile(location, wxFS_READ));
    if (!file || !file->GetStream())
        return false;
    // With a null text the call only tells whether the file exists, as ScanLanguages needs it.
    if (text)
    {
        std::string bytes;
        char buf[65536];
        wxInputStream* in = file->GetStream();
        while (in->CanRead())
        {
            in->Read(buf, sizeof buf);
            size_t n = in->LastRead();
            if (n == 0)
                break;
            bytes.append(buf, n);
        }
        *text = DecodeText(bytes);
    }
    return true;
}

// Enters the lines of a table file into table; see the layout of the built-in tables. Runs on
// the characters themselves: the built-in table is read at every start.
void ParseTable(const wxString& text, TextTable& table)
{
    // A view into text, with no copy made, so text must stay unchanged during the loop.
    const std::wstring_view all(text.wc_str(), text.length());
    const size_t len = all.size();
    std::wstring line;
    size_t pos = 0;
    // The pass at pos == len finds no break and an empty line and moves pos past len, which ends
    // the loop. A last line without a break is read the same way as the others.
    while (pos <= len)
    {
        size_t end = all.find_first_of(L"\r\n", pos);
        if (end == std::wstring_view::npos)
            end = len;
        const std::wstring_view raw = all.substr(pos, end - pos);
        pos = end + 1;
        if (end < len && all[end] == '\r' && end + 1 < len && all[end + 1] == '\n')
            ++pos;
        if (raw.empty())
            continue;
        // Lines that start with a tab, a blank, "#" or "/" are comments, so no key can begin with
        // one of these.
        const wchar_t first = raw[0];
        if (first == '\t' || first == ' ' || first == '#' || first == '/')
            continue;
        // "\n" stands for a line break, on the whole line.
        line.clear();
        for (size_t i = 0; i < raw.size(); ++i)
        {
            if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == 'n')
            {
                line += '\n';
                ++i;
            }
            else
                line += raw[i];
        }
        // The first "=" splits the line, so a value may contain more of them: "A=b=c" gives key
        // "A" and value "b=c". Blanks around it are kept.
        const size_t eq = line.find('=');
        if (eq == std::wstring::npos)
            continue;
        wxString value(line.data() + eq + 1, line.size() - eq - 1);
        if (line.find(L"#APPNAME#", eq + 1) != std::wstring::npos)
        {
            // Uses the name the table holds at this moment: the one the caller entered beforehand,
            // or the one from an OEMAPPNAME line further up. Later lines do not change values
            // already entered.
            auto it = table.find("OEMAPPNAME");
            value.Replace("#APPNAME#", it != table.end() ? it->second : wxString());
        }
        // For a key that occurs twice the later line wins.
        table[wxString(line.data(), eq)] = std::move(value);
    }
}

} // namespace

// Reduces a printf format to the arguments it reads, so two texts can be compared by what a caller
// must pass. "%2$s: %5.1f %%" gives "2$s,f": the position is kept, width and precision are
// dropped, and "%%" reads nothing. A text without placeholders gives an empty string.
wxString FormatSignature(const wxString& text)
{
    wxString sig;
    auto add = [&sig](const wxString& part) {
        if (!sig.empty())
            sig += ",";
        sig += part;
    };
    const size_t n = text.length();
    for (size_t i = 0; i < n; ++i)
    {
        if (text[i] != '%')
            continue;
        if (i + 1 < n && text[i + 1] == '%')
        {
            ++i;
            continue;
        }
        size_t j = i + 1;
        wxString position;
        // Digits here are either an argument position or a width; only a "$" behind them decides,
        // and otherwise j stays in front of them for the width loop.
        size_t digits = j;
        while (digits < n && wxIsdigit(text[digits]))
            ++digits;
        if (digits > j && digits < n && text[digits] == '$')
        {
            position = text.substr(j, digits - j) + "$";
            j = digits + 1;
        }
        while (j < n && wxString("-+ #0'").Find(text[j]) != wxNOT_FOUND)
            ++j;
        // A width or precision of "*" takes an argument of its own, so it gets its own entry.
        if (j < n && text[j] == '*')
        {
            add("*");
            ++j;
        }
        while (j < n && wxIsdigit(text[j]))
            ++j;
        if (j < n && text[j] == '.')
        {
            ++j;
            if (j < n && text[j] == '*')
            {
                add(".*");
                ++j;
            }
            while (j < n && wxIsdigit(text[j]))
                ++j;
        }
        wxString length;
        while (j < n && wxString("hlLqjzt").Find(text[j]) != wxNOT_FOUND)
            length += text[j++];
        // The text ends inside a placeholder, as in "100%". The "!" makes it differ from any
        // complete format.
        if (j >= n)
        {
            add("!");
            break;
        }
        const wxUniChar c = text[j];
        wxString kind;
        // Conversions that read the same argument type share a letter, so "%x" may stand in for
        // "%d". A stray percent counts as well: "50% off" reads as flag " " and conversion "o" and
        // gives "d".
        if (wxString("diouxX").Find(c) != wxNOT_FOUND)
            kind = "d";
        else if (wxString("eEfFgGaA").Find(c) != wxNOT_FOUND)
            kind = "f";
        else if (c == 'c' || c == 's' || c == 'p' || c == 'n')
            kind = wxString(c);
        else
            kind = "!";
        add(position + length + kind);
        // Continues behind the conversion letter, as the loop adds one.
        i = j;
    }
    return sig;
}

TextManager::TextManager(const wxString& languageCode)
    : TextManager(languageCode, [] {
          // wxGetApp needs the application object to exist. The empty system language makes
          // SystemLanguage ask the platform.
          lumoraApp& app = wxGetApp();
          return TextEnvironment{app.m_programDir, app.GetDisplayName(), app.GetVendorHost(), wxString()};
      }())
{
}

TextManager::TextManager(const wxString& languageCode, const TextEnvironment& env) : m_env(env)
{
    m_languageNames["de"] = "Deutsch";
    m_languageNames["en"] = "English";
    // The literal is split because "a" is a hex digit and would otherwise be read as part of the
    // escape \xA7.
    m_languageNames["fr"] = wxString::FromUTF8("Fran\xC3\xA7" "ais");
    m_languageNames["es"] = wxString::FromUTF8("Espa\xC3\xB1ol");
    m_languageNames["it"] = "Italiano";
    // The list has to be ready before SelectLanguage, which accepts only codes found in it.
    ScanLanguages();
    SelectLanguage(languageCode);
}

void TextManager::ScanLanguages()
{
    m_languages.clear();
    const wxString folder = m_env.programDir + "texts";
    if (wxDir::Exists(folder))
    {
        wxLogNull quiet;
        wxDir dir(folder);
        wxArrayString found;
        wxString name;
        const wxString pattern = kFilePrefix + "*" + kFileSuffix;
        // The pattern also matches longer names; the exact length, 7 + 2 + 4 = 13, lets
        // "Lumora_de.txt" through but not "Lumora_de_old.txt".
        const size_t wanted = kFilePrefix.length() + 2 + kFileSuffix.length();
        for (bool ok = dir.IsOpened() && dir.GetFirst(&name, pattern, wxDIR_FILES); ok; ok = dir.GetNext(&name))
            if (name.length() == wanted)
                found.Add(name.substr(kFilePrefix.length(), 2));
        found.Sort(); // the listing's own order is arbitrary
        for (const wxString& code : found)
            if (m_languages.Index(code, true) == wxNOT_FOUND)
                m_languages.Add(code);
    }
    // Built-in languages follow those of the folder and are added only if not listed yet.
    for (const char* code : {"de", "en"})
        if (m_languages.Index(code, true) == wxNOT_FOUND && ReadMemoryFile(MemoryFile(code), nullptr))
            m_languages.Add(code);
}

wxString TextManager::SystemLanguage() const
{
    return m_env.systemLanguage.empty() ? GetSystemLanguageCode(true) : m_env.systemLanguage.Left(2);
}

bool TextManager::SelectLanguage(const wxString& code)
{
    wxString chosen;
    // The wanted code comes first, then the system's language, then English; an empty or unlisted
    // one is passed over.
    for (const wxString& candidate : {code, SystemLanguage(), wxString("en")})
        if (!candidate.empty() && m_languages.Index(candidate, true) != wxNOT_FOUND)
        {
            chosen = candidate;
            break;
        }
    // Takes the first listed language if none of the three is there. With an empty list the code
    // stays empty and LoadTexts enters just its fixed keys.
    if (chosen.empty() && !m_languages.empty())
        chosen = m_languages[0];
    m_code = chosen;
    LoadTexts();
    return true;
}

void TextManager::LoadTexts()
{
    // The new table is built aside, without the lock, so other threads go on reading the old one
    // until the swap.
    TextTable table;
    table["TM_EMPTY"] = wxString();
    // Must be entered before ParseTable, which puts this name in for "#APPNAME#". A line in the
    // file can still replace it.
    table["OEMAPPNAME"] = m_env.displayName;
    table["OEMAPPURL"] = m_env.vendorHost;

    wxString text;
    if (!m_code.empty())
    {
        if (ReadFolderFile(FolderFile(m_env.programDir, m_code), text))
        {
            ParseTable(text, table);
            // A dropped-in file is not ours: where a text's placeholders differ from the
            // built-in text of its key, callers would format it with the wrong arguments.
            TextTable builtIn[3];
            // References are tried in this order: the same language first, then English and German
            // for keys it lacks. The test in the loop avoids loading one language twice.
            const wxString refCodes[3] = {m_code, "en", "de"};
            for (int i = 0; i < 3; ++i)
            {
                wxString refText;
                if ((i == 0 || refCodes[i] != m_code) && ReadMemoryFile(MemoryFile(refCodes[i]), &refText))
                {
                    // Gives the reference texts the same program name, so that its characters
                    // count equally in both signatures.
                    builtIn[i]["OEMAPPNAME"] = m_env.displayName;
                    ParseTable(refText, builtIn[i]);
                }
            }
            for (auto it = table.begin(); it != table.end();)
            {
                const wxString* reference = nullptr;
                for (auto& ref : builtIn)
                    if (auto r = ref.find(it->first); r != ref.end())
                    {
                        reference = &r->second;
                        break;
                    }
                const wxString sig = FormatSignature(it->second);
                // With "%s files" in the folder and "%d files" built in, "s" differs from "d" and
                // the built-in text is used. A text with equal signature is kept.
                if (reference && sig != FormatSignature(*reference))
                {
                    it->second = *reference;
                    ++it;
                }
                else if (!reference && !sig.empty())
                    it = table.erase(it); // unknown to the program: never used as a format
                else
                    ++it;
            }
        }
        else if (ReadMemoryFile(MemoryFile(m_code), &text))
            ParseTable(text, table);
    }
    // Set after parsing, so it follows an OEMAPPNAME from the file and overrides an APPNAME line
    // there.
    table["APPNAME"] = table["OEMAPPNAME"];

    // The swap keeps the exclusive lock short. The old table is destroyed on return, after the
    // lock is released, and references that GetText gave to the GUI thread end with it.
    std::unique_lock lock(m_mutex);
    m_table.swap(table);
}

const wxString& TextManager::GetText(const wxString& key)
{
    if (!wxThread::IsMain())
    {
        // One copy per key and thread, so two lookups in one expression stay apart.
        thread_local TextTable copies;
        wxString& copy = copies[key];
        // The copy is refreshed in place, so the reference holds until this thread asks for the
        // same key again or ends.
        copy = GetTextCopy(key);
        return copy;
    }
    // Only the GUI thread changes the table, so it may read without the lock.
    auto it = m_table.find(key);
    if (it != m_table.end())
        return it->second;
    // An unknown key is entered as its own text so that there is something to refer to. This
    // changes the table, hence the exclusive lock against readers on other threads.
    std::unique_lock lock(m_mutex);
    return m_table.emplace(key, key).first->second;
}

wxString TextManager::GetTextCopy(const wxString& key) const
{
    std::shared_lock lock(m_mutex);
    auto it = m_table.find(key);
    // An unknown key is returned but not entered, since a shared lock does not allow writing.
    return it != m_table.end() ? it->second : key;
}

wxArrayString TextManager::GetLanguageNames(const wxArrayString& codes) const
{
    wxArrayString names;
    for (const wxString& code : codes)
    {
        auto it = m_languageNames.find(code);
        // Codes without a known name stand for themselves, so the result keeps the order and
        // length of codes.
        names.Add(it != m_languageNames.end() ? it->second : code);
    }
    return names;
}

wxString GetSystemLanguageCode(bool twoLetters)
{
    const wxString name = platform::MessageLocaleName();
    if (name.empty())
        return "en";
    // "de_DE" gives "de" with twoLetters and stays whole without it.
    return twoLetters ? name.Left(2) : name;
}

wxString TextOf(const wxString& key)
{
    // Returns by value through GetTextCopy, so the result outlives a change of language and the
    // call works from any thread.
    return gTexts ? gTexts->GetTextCopy(key) : key;
}
