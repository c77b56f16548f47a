/*
 * Swaps the application's argc and argv for the given strings on construction and puts the earlier
 * ones back on destruction, so nested scopes must end in reverse order.
 */
#pragma once
// The command line the application object sees, set for the duration of a test.
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "app/app.h"

namespace testutil {

class ArgvScope
{
public:
    explicit ArgvScope(std::vector<wxString> args)
    {
        lumoraApp& app = wxGetApp();
        m_oldArgc = app.argc;
        m_oldArgv = app.argv.GetArguments();
        wxArrayString a;
        for (auto& s : args)
            a.Add(s);
        // Takes its full size before any pointer is taken: growing later could move the strings
        // and leave raw pointing at old memory.
        m_storage.resize(args.size() + 1);
        std::vector<char*> raw;
        for (size_t i = 0; i < args.size(); ++i)
        {
            m_storage[i] = std::string(args[i].utf8_str());
            raw.push_back(m_storage[i].data());
        }
        // The closing null is not counted: two arguments give three entries and argc 2.
        raw.push_back(nullptr);
        m_raw = raw;
        app.argc = static_cast<int>(args.size());
        app.argv.Init(app.argc, m_raw.data());
    }
    ~ArgvScope()
    {
        lumoraApp& app = wxGetApp();
        std::vector<std::string> keep;
        std::vector<char*> raw;
        for (auto& s : m_oldArgv)
            keep.push_back(std::string(s.utf8_str()));
        // A second loop, because keep may reallocate while it is still being filled.
        for (auto& s : keep)
            raw.push_back(s.data());
        raw.push_back(nullptr);
        app.argc = m_oldArgc;
        app.argv.Init(app.argc, raw.data());
    }

private:
    int m_oldArgc;
    wxArrayString m_oldArgv;
    std::vector<std::string> m_storage;
    std::vector<char*> m_raw;
};

} // namespace testutil
