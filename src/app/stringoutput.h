#pragma once
// An output stream that collects what is written into a string. wxMemoryOutputStream grows its
// buffer by exactly each write, so a picture or letter of megabytes, written by its encoder in
// pieces of a few kilobytes, was copied whole again for nearly every piece.
#include <string>

#include <wx/stream.h>

class StringOutputStream : public wxOutputStream
{
public:
    const std::string& Bytes() const { return m_bytes; }
    std::string Take() { return std::move(m_bytes); }
    wxFileOffset GetLength() const override { return static_cast<wxFileOffset>(m_bytes.size()); }

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override
    {
        m_bytes.append(static_cast<const char*>(buffer), size);
        return size;
    }
    wxFileOffset OnSysTell() const override { return static_cast<wxFileOffset>(m_bytes.size()); }

private:
    std::string m_bytes;
};
