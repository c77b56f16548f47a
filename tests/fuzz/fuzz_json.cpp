// Feeds arbitrary bytes to the JSON reader, then walks and copies what it made the way the
// station import does. The sanitizers report reads past the text and undefined arithmetic.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/json.h"

namespace {

void Walk(JsonValue& v, int depth)
{
    if (depth > kMaxJsonDepth + 1)
        std::abort(); // the reader let deeper nesting through
    (void)v.ToString();
    (void)v.ToInt();
    if (v.GetKind() == JsonValue::Array)
        for (int i = 0; i < v.Length(); ++i)
        {
            JsonValue element = v[static_cast<size_t>(i)];
            (void)element["name"].ToString();
            (void)element["delete_entry"].ToInt();
            Walk(v[static_cast<size_t>(i)], depth + 1);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (size_t start : {size_t(0), size / 2})
    {
        size_t offset = start;
        JsonValue v = JsonValue::Parse(text, offset);
        if (offset > size || offset < start)
            std::abort(); // the offset left the text or went backwards
        JsonValue copy = v;
        Walk(copy, 0);
        (void)EscapeJson(text);
    }
    return 0;
}
