#pragma once
// A small JSON value and reader for the station lists. The reader is lenient where those lists
// need it and reports every syntax error as one line on stderr, leaving a defined value in
// place of the broken construct. It uses the standard library only (the fuzz target links this
// file alone). Lists come from the network: a text above kMaxJsonText bytes or nested deeper
// than kMaxJsonDepth is refused as a whole, and reading never passes the end of the text.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t kMaxJsonText = 1024 * 1024;
constexpr int kMaxJsonDepth = 64;

class JsonValue
{
public:
    enum Kind { Null = 0, Object = 1, Array = 2, String = 3, Float = 4, Integer = 5, Boolean = 6 };

    JsonValue() = default;
    explicit JsonValue(Kind kind) { SetKind(kind); }
    explicit JsonValue(const std::string& s) : m_kind(String), m_string(s) {}
    explicit JsonValue(int v) : m_kind(Integer), m_int(v) {}
    explicit JsonValue(double v) : m_kind(Float), m_float(v) {}
    explicit JsonValue(bool v) : m_kind(Boolean), m_bool(v) {}
    JsonValue(const JsonValue& other);
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(const JsonValue& other);
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue();

    // Reads one value at offset (after whitespace) and moves offset past it. An over-long text
    // or too deep nesting gives Null and leaves offset where it was.
    static JsonValue Parse(std::string_view text, size_t& offset);

    // Member by key; a missing key is added as Null. Any other kind first becomes an empty Object.
    JsonValue& operator[](const std::string& key);
    JsonValue& operator[](const char* key) { return (*this)[std::string(key)]; }
    // Element by index; the array grows with Null elements up to it. Any other kind first
    // becomes an empty Array.
    JsonValue& operator[](size_t index);

    Kind GetKind() const { return m_kind; }
    // Elements of an Array; -1 for every other kind.
    int Length() const;
    // A String's text passed through EscapeJson; empty for every other kind.
    std::string ToString() const;
    // An Integer's value; 0 for every other kind.
    int ToInt() const { return m_kind == Integer ? m_int : 0; }
    double ToFloat() const { return m_kind == Float ? m_float : 0.0; }
    bool ToBool() const { return m_kind == Boolean && m_bool; }
    // The raw bytes of a String (escapes resolved as read, "\u" kept); empty for other kinds.
    const std::string& RawString() const;
    // Drops the payload and makes an empty one of the new kind when the kind differs.
    void SetKind(Kind kind);

private:
    friend class JsonReader;
    using ObjectMap = std::map<std::string, JsonValue>;
    using ArrayList = std::vector<JsonValue>;

    void Clear();

    Kind m_kind = Null;
    std::string m_string;
    double m_float = 0.0;
    int m_int = 0;
    bool m_bool = false;
    std::unique_ptr<ObjectMap> m_object;
    std::unique_ptr<ArrayList> m_array;
};

// Backspace, tab, newline, form feed, carriage return, the quote and the backslash written as
// their backslash escapes; every other byte copied as it is.
std::string EscapeJson(std::string_view bytes);
