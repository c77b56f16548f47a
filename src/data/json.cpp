/*
 * Holds a JSON value of changeable kind and reads such values from text by recursive descent. The
 * reader picks a routine from the first character; arrays and objects call back into it for their
 * contents, and all share one position that only moves forward. Bad input throws nothing: it is
 * reported on stderr and gives a Null, emptied or partly filled value, with the position left for
 * the enclosing level to judge. Too much nesting is different, since it sets a flag that makes
 * every open level give up. Payloads of arrays and objects are owned through pointers, which must
 * always match the kind.
 */
#include "data/json.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

// ---------------------------------------------------------------------------------------------
JsonValue::JsonValue(const JsonValue& other)
    : m_kind(other.m_kind), m_string(other.m_string), m_float(other.m_float), m_int(other.m_int),
      m_bool(other.m_bool)
{
    // The containers sit behind owning pointers, so a copy has to clone them; copying a container
    // copies its elements through this constructor again, which makes the copy deep.
    if (other.m_object)
        m_object = std::make_unique<ObjectMap>(*other.m_object);
    if (other.m_array)
        m_array = std::make_unique<ArrayList>(*other.m_array);
}

JsonValue::JsonValue(JsonValue&& other) noexcept
    : m_kind(other.m_kind), m_string(std::move(other.m_string)), m_float(other.m_float), m_int(other.m_int),
      m_bool(other.m_bool), m_object(std::move(other.m_object)), m_array(std::move(other.m_array))
{
    // Moving the pointers out leaves the source with its old kind but no container behind it.
    // Clearing it makes it a plain Null that can be used again.
    other.Clear();
}

JsonValue& JsonValue::operator=(const JsonValue& other)
{
    if (this != &other)
    {
        // Copying first matters when other is an element inside this value: it is duplicated
        // before the old payload, and other with it, is destroyed. If the copy throws, this value
        // is still unchanged.
        JsonValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept
{
    if (this != &other)
    {
        // The source may live inside this value's payload: take it over before dropping ours.
        JsonValue taken;
        taken.m_kind = other.m_kind;
        taken.m_string = std::move(other.m_string);
        taken.m_float = other.m_float;
        taken.m_int = other.m_int;
        taken.m_bool = other.m_bool;
        taken.m_object = std::move(other.m_object);
        taken.m_array = std::move(other.m_array);
        // This has to happen before m_object and m_array are replaced below. In a case like v =
        // std::move(v["a"]), replacing m_object destroys the map that holds other, and touching
        // other after that would be use of freed memory.
        other.Clear();
        m_kind = taken.m_kind;
        m_string = std::move(taken.m_string);
        m_float = taken.m_float;
        m_int = taken.m_int;
        m_bool = taken.m_bool;
        m_object = std::move(taken.m_object);
        m_array = std::move(taken.m_array);
        taken.m_kind = Null;
    }
    return *this;
}

JsonValue::~JsonValue() = default;

void JsonValue::Clear()
{
    m_kind = Null;
    m_string.clear();
    m_float = 0.0;
    m_int = 0;
    m_bool = false;
    m_object.reset();
    m_array.reset();
}

// Keeps the rule that an Object has a map and an Array has a list, so code that has seen the kind
// may dereference the pointer. Asking for the present kind keeps the content; a change of kind
// drops all of it.
void JsonValue::SetKind(Kind kind)
{
    if (kind == m_kind)
        return;
    Clear();
    m_kind = kind;
    if (kind == Object)
        m_object = std::make_unique<ObjectMap>();
    else if (kind == Array)
        m_array = std::make_unique<ArrayList>();
}

// Writing access: a value of another kind is first turned into an empty object, losing what it
// held, and a missing key is inserted. Looking up a key therefore changes the value.
JsonValue& JsonValue::operator[](const std::string& key)
{
    SetKind(Object);
    return (*m_object)[key];
}

// Like the form with a key, this converts the value first. An index past the end grows the list,
// so index 3 on an empty array makes 4 elements, the first three of them default values.
JsonValue& JsonValue::operator[](size_t index)
{
    SetKind(Array);
    if (index >= m_array->size())
        m_array->resize(index + 1);
    return (*m_array)[index];
}

int JsonValue::Length() const
{
    // An empty array gives 0, while -1 means that the value is no array; objects give -1 too,
    // however many members they have.
    return m_kind == Array ? static_cast<int>(m_array->size()) : -1;
}

std::string JsonValue::ToString() const
{
    return m_kind == String ? EscapeJson(m_string) : std::string();
}

const std::string& JsonValue::RawString() const
{
    // A reference is returned, so values of other kinds need an empty string that outlives the
    // call.
    static const std::string empty;
    return m_kind == String ? m_string : empty;
}

// The escaped characters are all ASCII, so the bytes of a multi-byte UTF-8 character pass through
// untouched. Other control bytes and the slash are copied as they are.
std::string EscapeJson(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes)
    {
        switch (c)
        {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default: out += c; break;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// One pass over one text. Every read checks the position against the end first.
class JsonReader
{
public:
    JsonReader(std::string_view text, size_t pos) : m_text(text), m_pos(pos) {}

    JsonValue Value();
    size_t Position() const { return m_pos; }
    bool Aborted() const { return m_aborted; }
    static void Report(const char* message, std::string_view found);

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    // Does no bounds check itself: callers test AtEnd first.
    char Peek() const { return m_text[m_pos]; }
    // Gives fewer characters near the end and none at the end, so comparing with a literal needs
    // no length check. This relies on m_pos never passing the size of the text, as substr would
    // throw then.
    std::string_view Up(size_t count) const { return m_text.substr(m_pos, count); }
    void SkipWhitespace();

    JsonValue Number();
    JsonValue String();
    JsonValue Array();
    JsonValue Object();
    JsonValue Literal(bool boolean);
    bool Enter();

    std::string_view m_text;
    size_t m_pos;
    // Arrays and objects open at this moment, not the total seen: each one takes its level back
    // when it ends, so siblings do not add up.
    int m_depth = 0;
    bool m_aborted = false;
};

namespace {

bool IsSpace(char c)
{
    // Comparing bytes directly keeps the result independent of the locale, and bytes above 0x7f
    // need no cast as they would with std::isspace.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHex(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool EndsNumber(char c)
{
    return IsSpace(c) || c == ',' || c == ']' || c == '}';
}

// The longest valid prefix as a double; out of range gives infinity or 0 as the magnitude says.
double ReadDouble(std::string_view run)
{
    double value = 0.0;
    const auto [end, ec] = std::from_chars(run.data(), run.data() + run.size(), value);
    if (ec == std::errc::result_out_of_range)
    {
        // from_chars leaves value alone when the number is out of range and does not say in which
        // direction. A nonzero digit before the point means too large: a 1 with 400 zeros gives
        // infinity, while 0. followed by 400 zeros and a 1 gives 0.
        const bool negative = !run.empty() && run[0] == '-';
        bool large = false;
        for (char c : run.substr(negative ? 1 : 0))
        {
            if (c == '.')
                break;
            if (c != '0')
            {
                large = true;
                break;
            }
        }
        value = large ? HUGE_VAL : 0.0;
        return negative ? -value : value;
    }
    return ec == std::errc() ? value : 0.0;
}

// The longest valid prefix (optional "-", digits), clamped to the type's range; 0 without digits.
template <typename T> T ReadInteger(std::string_view run)
{
    T value = 0;
    const auto [end, ec] = std::from_chars(run.data(), run.data() + run.size(), value);
    if (ec == std::errc::result_out_of_range)
        return !run.empty() && run[0] == '-' ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    return ec == std::errc() ? value : 0;
}

double ScaleByPowerOfTen(double mantissa, long exponent)
{
    // A zero mantissa must leave here: with a huge exponent the power is infinity, and 0 times
    // infinity would be NaN.
    if (mantissa == 0.0 || exponent == 0)
        return mantissa;
    // Dividing keeps 1.5e-1 at exactly 0.15.
    return exponent < 0 ? mantissa / std::pow(10.0, static_cast<double>(-exponent))
                        : mantissa * std::pow(10.0, static_cast<double>(exponent));
}

} // namespace

void JsonReader::Report(const char* message, std::string_view found)
{
    // Messages end with an opening quote; the closing one and the line end are added here.
    std::string line(message);
    line.append(found.data(), found.size());
    line += "'\n";
    std::fputs(line.c_str(), stderr);
}

void JsonReader::SkipWhitespace()
{
    while (!AtEnd() && IsSpace(Peek()))
        ++m_pos;
}

JsonValue JsonReader::Value()
{
    SkipWhitespace();
    if (AtEnd())
    {
        Report("ERROR: Parse: Unknown starting character '", "");
        return JsonValue();
    }
    const char c = Peek();
    if (c == '"')
        return String();
    if (c == '-' || IsDigit(c))
        return Number();
    if (c == '[')
        return Array();
    if (c == 't' || c == 'f')
        return Literal(true);
    if (c == 'n')
        return Literal(false);
    if (c == '{')
        return Object();
    // The character is not consumed, so the enclosing array or object meets it next and decides
    // whether it can go on.
    Report("ERROR: Parse: Unknown starting character '", Up(1));
    return JsonValue();
}

JsonValue JsonReader::Literal(bool boolean)
{
    if (!boolean)
    {
        if (Up(4) == "null")
        {
            m_pos += 4;
            return JsonValue();
        }
        Report("ERROR: Null: Expected 'null', found '", Up(4));
        return JsonValue();
    }
    if (Up(4) == "true")
    {
        m_pos += 4;
        return JsonValue(true);
    }
    if (Up(5) == "false")
    {
        m_pos += 5;
        return JsonValue(false);
    }
    Report("ERROR: Bool: Expected 'true' or 'false', found '", Up(5));
    return JsonValue();
}

JsonValue JsonReader::Number()
{
    const size_t start = m_pos;
    bool isFloat = false;
    // Only collects the characters; the conversion further down takes the longest valid prefix of
    // the run.
    while (!AtEnd() && (Peek() == '-' || Peek() == '.' || IsDigit(Peek())))
    {
        isFloat = isFloat || Peek() == '.';
        ++m_pos;
    }
    const std::string_view run = m_text.substr(start, m_pos - start);

    bool hasExponent = false;
    long exponent = 0;
    if (!AtEnd() && (Peek() == 'e' || Peek() == 'E'))
    {
        hasExponent = true;
        ++m_pos;
        bool negative = false;
        if (!AtEnd() && Peek() == '-')
        {
            negative = true;
            ++m_pos;
        }
        while (!AtEnd() && IsDigit(Peek()))
        {
            // Stops the value from growing while the digits are still consumed: 1234567 is held at
            // 123456, and the largest possible result is 999999, which fits a 32-bit long.
            if (exponent < 100000) // far beyond any double; the result is then 0 or infinity
                exponent = exponent * 10 + (Peek() - '0');
            ++m_pos;
        }
        if (negative)
            exponent = -exponent;
        // A number counts only when whitespace, a comma or a closing bracket follows it. Otherwise
        // the offending character is skipped and the result is Null.
        if (AtEnd() || !EndsNumber(Peek()))
        {
            Report("ERROR: Number: Expected a number for exponent, found '", Up(1));
            if (!AtEnd())
                ++m_pos;
            return JsonValue();
        }
    }
    else if (AtEnd() || !EndsNumber(Peek()))
    {
        Report("ERROR: Number: unexpected character '", Up(1));
        if (!AtEnd())
            ++m_pos;
        return JsonValue();
    }

    if (isFloat)
        return JsonValue(ScaleByPowerOfTen(ReadDouble(run), exponent));
    // With an exponent the digits go through 64 bits and end as a double, so 3e9 gives
    // 3000000000.0. Without one they are clamped to int, so 3000000000 gives 2147483647 where int
    // has 32 bits.
    if (hasExponent)
        return JsonValue(ScaleByPowerOfTen(static_cast<double>(ReadInteger<int64_t>(run)), exponent));
    return JsonValue(ReadInteger<int>(run));
}

JsonValue JsonReader::String()
{
    ++m_pos; // the opening quote
    std::string out;
    while (!AtEnd())
    {
        const char c = Peek();
        if (c == '"')
        {
            ++m_pos;
            return JsonValue(out);
        }
        if (c != '\\')
        {
            out += c;
            ++m_pos;
            continue;
        }
        // A backslash as the very last character has nothing to escape; it is stepped over and the
        // string ends as unclosed, keeping what was read so far.
        if (m_pos + 1 >= m_text.size())
        {
            ++m_pos;
            break;
        }
        const char e = m_text[m_pos + 1];
        switch (e)
        {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u':
        {
            // Kept as written: stored labels hold these six characters.
            for (size_t i = m_pos + 2; i < m_pos + 6; ++i)
                if (i >= m_text.size() || !IsHex(m_text[i]))
                {
                    // The loop stops at the first position outside the text, so i is at most its
                    // size and substr gives an empty view there instead of throwing.
                    Report("ERROR: String: Expected hex character in unicode escape, found '", m_text.substr(i, 1));
                    ++m_pos; // stays on the letter u
                    return JsonValue(std::string());
                }
            out.append(m_text.substr(m_pos, 6));
            m_pos += 6;
            continue;
        }
        default: out += '\\'; break; // the character after it is dropped
        }
        m_pos += 2;
    }
    Report("ERROR: String: Expected closing quote, found '", "");
    return JsonValue(out);
}

// Counts one more level of nesting; past the limit the whole reading is abandoned, since
// a text that deep is no station list and reading on would only spend stack.
bool JsonReader::Enter()
{
    if (++m_depth <= kMaxJsonDepth)
        return true;
    Report("ERROR: Parse: Nesting deeper than 64 levels, found '", Up(1));
    // The level is not taken back on this path. It does not matter, because each caller checks the
    // flag right after Value returns and leaves without reading further.
    m_aborted = true;
    return false;
}

JsonValue JsonReader::Array()
{
    if (!Enter())
        return JsonValue();
    ++m_pos; // [
    JsonValue result(JsonValue::Array);
    SkipWhitespace();
    // The empty array needs its own test, since the loop below starts by reading an element.
    if (!AtEnd() && Peek() == ']')
    {
        ++m_pos;
        --m_depth;
        return result;
    }
    for (;;)
    {
        JsonValue element = Value();
        if (m_aborted)
            return JsonValue();
        result.m_array->push_back(std::move(element));
        SkipWhitespace();
        if (!AtEnd() && Peek() == ',')
        {
            ++m_pos;
            continue;
        }
        if (!AtEnd() && Peek() == ']')
        {
            ++m_pos;
            break;
        }
        Report("ERROR: Array: Expected ',' or ']', found '", Up(1));
        // A broken array loses all its elements, unlike an object, which keeps the members read
        // before the error. The position stays on the unexpected character.
        result = JsonValue(JsonValue::Array);
        break;
    }
    --m_depth;
    return result;
}

JsonValue JsonReader::Object()
{
    if (!Enter())
        return JsonValue();
    ++m_pos; // {
    JsonValue result(JsonValue::Object);
    SkipWhitespace();
    if (!AtEnd() && Peek() == '}')
    {
        ++m_pos;
        --m_depth;
        return result;
    }
    for (;;)
    {
        // Any value is accepted as a key here. One that is no string gives an empty key through
        // ToString, and a string is stored in its escaped form, so a quote inside a key is found
        // under backslash and quote. A repeated key replaces the earlier value.
        const JsonValue key = Value();
        if (m_aborted)
            return JsonValue();
        SkipWhitespace();
        if (AtEnd() || Peek() != ':')
        {
            Report("Error: Object: Expected colon, found '", Up(1));
            break;
        }
        ++m_pos;
        SkipWhitespace();
        JsonValue value = Value();
        if (m_aborted)
            return JsonValue();
        (*result.m_object)[key.ToString()] = std::move(value);
        SkipWhitespace();
        if (!AtEnd() && Peek() == ',')
        {
            ++m_pos;
            continue;
        }
        if (!AtEnd() && Peek() == '}')
        {
            ++m_pos;
            break;
        }
        Report("ERROR: Object: Expected comma, found '", Up(1));
        break;
    }
    --m_depth;
    return result;
}

// On return offset stands where reading stopped, and text after that is not looked at. It stays
// unchanged when the text is too large or nested too deeply. A Null result may be a literal null
// or an error, which the return value does not tell apart.
JsonValue JsonValue::Parse(std::string_view text, size_t& offset)
{
    if (text.size() > kMaxJsonText)
    {
        const std::string size = std::to_string(text.size()) + " bytes";
        JsonReader::Report("ERROR: Parse: Text larger than 1048576 bytes, found '", size);
        return JsonValue();
    }
    // An offset beyond the end is pulled back to it, which keeps the reader's substr calls in
    // range and leads to the ordinary report for missing input.
    JsonReader reader(text, offset < text.size() ? offset : text.size());
    JsonValue value = reader.Value();
    if (reader.Aborted())
        return JsonValue();
    offset = reader.Position();
    return value;
}
