// Checks the built-in text tables as files in the source tree, and that every key the code
// asks for by a literal name is in both of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Goes up two levels from "tests/data". The macro must not end in a slash, since the first step up
// would then remove only that slash.
const fs::path kRepo = fs::path(LUMORA_TEST_DATA_DIR).parent_path().parent_path();

// Binary mode keeps the line ends and the byte order mark that the tests look at. A file that
// cannot be opened gives an empty string, which callers have to check for.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Ends a line at "\n", "\r\n" or a lone "\r" and keeps empty lines, so index + 1 is the line
// number. "a\r\n\nb" gives "a", "" and "b"; a line end at the very end adds no further line.
std::vector<std::string> SplitLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        }
        else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

bool IsValidUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The top bits of the first byte tell how many bytes follow: 0xC3 >> 5 is 6, so one; 0xE2
        // >> 4 is 14, so two; 0xF0 >> 3 is 30, so three. 4 marks a byte that cannot start a
        // character, such as 0x80.
        const size_t follow = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
        if (follow == 4)
            return false;
        for (size_t k = 1; k <= follow; ++k) {
            // The length is tested first, so a character cut off by the end of the text fails
            // without reading past it. Following bytes must start with the bits 10.
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                return false;
        }
        i += follow + 1;
    }
    return true;
}

// One text file in all the forms the tests need. Loading never fails by itself: what is wrong with
// the file ends up in problems or shows as empty bytes.
struct Table
{
    std::string bytes;
    std::vector<std::string> lines;
    std::map<std::string, std::string> texts;
    std::vector<std::string> problems; // malformed or repeated lines
};

// The loader's rules: skip empty lines and lines starting with a tab, a blank, "#" or "/";
// split at the first "=".
Table LoadTable(const std::string& code)
{
    Table table;
    table.bytes = ReadBytes(kRepo / "resources" / "texts" / ("texts_" + code + ".txt"));
    table.lines = SplitLines(table.bytes);
    static const std::regex keyPattern("[A-Z][A-Z0-9_]*");
    for (size_t i = 0; i < table.lines.size(); ++i) {
        std::string line = table.lines[i];
        // Without this a first line holding only the mark would not count as empty and would be
        // reported as malformed.
        if (i == 0 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line = line.substr(3);
        if (line.empty() || line[0] == '\t' || line[0] == ' ' || line[0] == '#' || line[0] == '/')
            continue;
        const size_t eq = line.find('=');
        const std::string key = eq == std::string::npos ? line : line.substr(0, eq);
        // The whole key must match, so a blank before the "=" or a lower case letter makes the
        // line a problem.
        if (eq == std::string::npos || !std::regex_match(key, keyPattern)) {
            table.problems.push_back("line " + std::to_string(i + 1) + ": " + line);
            continue;
        }
        // emplace keeps the text that came first and reports a repeat through its bool, so a
        // second line with the same key cannot go unnoticed.
        if (!table.texts.emplace(key, line.substr(eq + 1)).second)
            table.problems.push_back("repeated key " + key);
    }
    return table;
}

const Table& German()
{
    // Read on the first call and kept until the program ends, so references and iterators into it
    // stay valid between calls.
    static const Table table = LoadTable("de");
    return table;
}

const Table& English()
{
    static const Table table = LoadTable("en");
    return table;
}

// The printf conversions of a text, in order ("%%" is no conversion).
std::vector<std::string> Conversions(const std::string& text)
{
    // "%%" is tried first and consumed as a pair, so "%%d" holds no conversion. Flags and width
    // stay in the result: "%5d" and "%d" count as different. "%d%% of %s" gives "%d" and "%s".
    static const std::regex conversion("%(%|[-+ #0]*[0-9]*(\\.[0-9]+)?(l|ll|h)?[diouxXeEfgGcsp])");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion); it != std::sregex_iterator(); ++it) {
        if ((*it)[0] != "%%")
            out.push_back((*it)[0]);
    }
    return out;
}

// The literal keys in the arguments of TextOf(...), GetText(...) and GetTextCopy(...) calls in
// a source text, in order: TextOf("KEY") (also with wxT(...), wxS(...) or an L prefix) and the
// keys a call chooses between, as in TextOf(on ? "KEY_ON" : "KEY_OFF").
std::vector<std::string> KeysAskedFor(const std::string& source)
{
    // The word boundary keeps out longer names that merely end in one of these, such as MyGetText.
    static const std::regex call("\\b(?:TextOf|GetText|GetTextCopy)\\s*\\(");
    static const std::regex keyPattern("[A-Z][A-Z0-9_]*");
    std::vector<std::string> keys;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), call); it != std::sregex_iterator(); ++it) {
        // The string literals up to the call's closing parenthesis.
        int depth = 1;
        // Starts just behind the opening parenthesis and follows nested ones, so in TextOf(f(on) ?
        // "F_ON" : "F_OFF") the inner ")" only brings the depth from 2 back to 1. The key of a
        // nested call is found for the outer and the inner call, which is harmless for a caller
        // that collects keys in a map.
        for (size_t i = it->position() + it->length(); i < source.size() && depth > 0; ++i) {
            const char c = source[i];
            if (c == '(')
                ++depth;
            else if (c == ')')
                --depth;
            else if (c == '"' || c == '\'') {
                // Quoted text is taken as a unit, character literals too, so a ')' in quotes does
                // not end the call.
                std::string literal;
                // A backslash takes the next character with it, so an escaped quote does not end
                // the literal. The loop stops on the closing quote and the outer loop steps past
                // it.
                for (++i; i < source.size() && source[i] != c; ++i)
                    literal += source[i] == '\\' && i + 1 < source.size() ? source[++i] : source[i];
                // Only string literals that are a key as a whole count; a part such as "_HELP",
                // added to a variable, does not start with a letter and is left out.
                if (c == '"' && std::regex_match(literal, keyPattern))
                    keys.push_back(literal);
            }
        }
    }
    return keys;
}

// Keys the text tables' loader sets itself.
const std::set<std::string> kSetByLoader = {"TM_EMPTY", "OEMAPPNAME", "OEMAPPURL"};

} // namespace

TEST(TextTables, LayoutAndWellFormedLines)
{
    for (const Table* table : {&German(), &English()}) {
        // Stops here if the file could not be read, instead of failing every later check.
        ASSERT_FALSE(table->bytes.empty());
        EXPECT_TRUE(IsValidUtf8(table->bytes));
        // byte order mark and an empty first line, then the fixed comment and the name
        EXPECT_EQ(0u, table->bytes.rfind("\xEF\xBB\xBF\n", 0));
        ASSERT_GE(table->lines.size(), 3u);
        EXPECT_EQ("// first line must be empty!", table->lines[1]);
        EXPECT_EQ(0u, table->lines[2].rfind("APPNAME=", 0));
        // The message is evaluated only on failure, so front() is never called on an empty list.
        EXPECT_TRUE(table->problems.empty()) << table->problems.front();
        for (const auto& [key, text] : table->texts)
            EXPECT_EQ(std::string::npos, text.find('\t')) << key;
    }
}

TEST(TextTables, BothTablesHoldTheSameKeysAndEveryRequiredOne)
{
    std::set<std::string> german, english;
    for (const auto& entry : German().texts)
        german.insert(entry.first);
    for (const auto& entry : English().texts)
        english.insert(entry.first);
    EXPECT_EQ(german, english);

    // The list allows empty lines and "#" comments, both skipped below.
    const std::vector<std::string> required = SplitLines(ReadBytes(kRepo / "tests" / "data" / "texts" / "required_keys.txt"));
    ASSERT_FALSE(required.empty()) << "the list of required keys could not be read";
    for (const std::string& key : required) {
        if (key.empty() || key[0] == '#')
            continue;
        EXPECT_TRUE(german.count(key)) << key;
        EXPECT_TRUE(english.count(key)) << key;
    }
}

TEST(TextTables, PlaceholdersMatchBetweenLanguages)
{
    for (const auto& [key, german] : German().texts) {
        const auto english = English().texts.find(key);
        // A key missing in English is reported by the test that compares the key sets.
        if (english == English().texts.end())
            continue;
        // The order counts too, as arguments are passed by position: "%s %d" does not match "%d
        // %s".
        EXPECT_EQ(Conversions(german), Conversions(english->second)) << key;
        // Compares only whether the name occurs, since a translation may need it more or less
        // often.
        EXPECT_EQ(german.find("#APPNAME#") != std::string::npos, english->second.find("#APPNAME#") != std::string::npos)
            << key;
    }
    for (const char* key : {"XP_SUPPORT_ENDING", "SCREEN_SIZE_WARNING", "NEW_VERSION_AVAILABLE", "NO_UPDATE_AVAILABLE",
                            "BUSY_CHECKING_FOR_UPDATE", "APP_QUIT", "SF_RESTART_REQUIRED", "EMAIL_SETTINGS_ADD_FOOTER"})
        EXPECT_NE(std::string::npos, German().texts.at(key).find("#APPNAME#")) << key;
    EXPECT_EQ(std::vector<std::string>({"%d", "%d"}), Conversions(English().texts.at("EMAIL_SEND_PROGRESS")));
    EXPECT_EQ(std::vector<std::string>({"%d", "%d", "%d"}), Conversions(German().texts.at("FILE_IMPORT_SUMMARY")));
}

TEST(TextTables, TextsTheCodeDependsOn)
{
    for (const Table* table : {&German(), &English()}) {
        const auto& t = table->texts;
        EXPECT_EQ(' ', t.at("REQUIRES_2000_XP").at(0)); // the caller puts the name in front
        EXPECT_EQ(' ', t.at("CALENDAR_NOTES").back());  // the date follows
        for (const char* key : {"PRIVACY_POLICY_DENIED", "PRIVACY_POLICY_ACCEPTED"}) {
            EXPECT_EQ(0u, t.at(key).rfind("<img src=\"memory:app_logo.png\"><br><img src=\"memory:null.gif\" height=\"4\"><br><h4>", 0))
                << key;
        }
        // The file holds a backslash and an "n" here, which LoadTable does not turn into a line
        // break.
        EXPECT_EQ(0u, t.at("EMAIL_FOOTER_TEXT").rfind("\\n\\n---", 0));
        EXPECT_EQ(0u, t.at("EMAIL_FOOTER_HTML").rfind("<br>&nbsp;<br>", 0));
        EXPECT_EQ("", t.at("EMPTY"));
    }
    EXPECT_NE(German().texts.at("NAV_MEDIA_HELP"), German().texts.at("NAV_MEDIA_TV_HELP"));
}

TEST(TextTables, FileFiltersArePairsWhosePatternsShowFiles)
{
    for (const Table* table : {&German(), &English()}) {
        for (const char* key : {"RICHTEXT_FILEDIALOG_FILTER", "CALENDAR_IMPORT_FILEDIALOG_TYPES"}) {
            std::vector<std::string> parts;
            std::stringstream in(table->texts.at(key));
            // The parts alternate between label and pattern: "Text|*.txt|All|*" gives four, with
            // the patterns at index 1 and 3.
            for (std::string part; std::getline(in, part, '|');)
                parts.push_back(part);
            ASSERT_EQ(0u, parts.size() % 2) << key;
            for (size_t i = 1; i < parts.size(); i += 2) {
                // GTK's "*.*" only matches names with a point; a stray ")" matches nothing
                EXPECT_TRUE(std::regex_match(parts[i], std::regex("\\*(\\.[a-z0-9]+)?"))) << key << ": " << parts[i];
            }
        }
        // What follows the last bar is the last pattern, so the list must end with a filter for
        // all files.
        EXPECT_EQ("*", table->texts.at("CALENDAR_IMPORT_FILEDIALOG_TYPES").substr(
                           table->texts.at("CALENDAR_IMPORT_FILEDIALOG_TYPES").rfind('|') + 1));
    }
}

TEST(TextTables, NoWindowsWording)
{
    for (const Table* table : {&German(), &English()}) {
        for (const auto& [key, text] : table->texts) {
            if (key == "SM_DISABLE_WIN_KEY") // names the key by the logo printed on it
                continue;
            // The search heeds case and finds the word inside longer ones as well.
            EXPECT_EQ(std::string::npos, text.find("Windows")) << key;
            EXPECT_EQ(std::string::npos, text.find("Edge")) << key;
        }
    }
}

// Every literal key the source tree asks for (the forms KeysAskedFor knows) must be in both
// tables.
TEST(TextTables, EveryKeyTheCodeAsksForIsInBothTables)
{
    std::map<std::string, std::string> uses; // key -> first file
    for (const auto& entry : fs::recursive_directory_iterator(kRepo / "src")) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        // emplace keeps the first file for each key; it serves only to give the failure message a
        // place to look.
        for (const std::string& key : KeysAskedFor(ReadBytes(entry.path())))
            uses.emplace(key, fs::relative(entry.path(), kRepo).string());
    }
    // An empty result would let the loop below pass without checking anything.
    ASSERT_FALSE(uses.empty()) << "the scan found no key at all";
    for (const auto& [key, file] : uses) {
        if (kSetByLoader.count(key))
            continue;
        EXPECT_TRUE(German().texts.count(key)) << key << " (used in " << file << ") is missing in the German table";
        EXPECT_TRUE(English().texts.count(key)) << key << " (used in " << file << ") is missing in the English table";
    }
}

// The scan above must see the forms it claims to see, and only those.
TEST(TextTables, KeyScanRecognisesTheCallForms)
{
    // Left out are the longer function name, the lower case text, the variable, the "_HELP"
    // suffix, the literal with an escaped quote and the argument of Show. The "G" is found only if
    // the quoted ')' before it does not close the call.
    const std::string sample = "TextOf(\"A_B\"); gTexts->GetText( wxT(\"C\") ); x.GetTextCopy(L\"D1\"); "
                               "TextOf(wxS(\"E\")); MyGetText(\"NO\"); TextOf(\"lower\"); TextOf(name); "
                               "TextOf(f(on) ? \"F_ON\" : \"F_OFF\"); TextOf(key + \"_HELP\"); "
                               "TextOf(c == ')' ? \"G\" : \"H\\\"\"); Show(\"NOT_ASKED\");";
    EXPECT_EQ(std::vector<std::string>({"A_B", "C", "D1", "E", "F_ON", "F_OFF", "G"}), KeysAskedFor(sample));
}
