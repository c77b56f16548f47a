#pragma once
// The pictures that once froze the program, made for a test by tests/data/pictures/
// heavy_pictures.py: "bomb.jpg" (10000 x 10000, progressive, its last scan repeated 3000 times)
// and "large.png" (10000 x 10000, some 300 KB: red and blue above, green below).
#include <fstream>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/filename.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "support/testutil.h"

namespace testutil {

// Pictures whose cost their first bytes hide, made by tests/data/pictures/hostile_pictures.py:
// "tags.tif" (20000 x 20000 given first, 16 x 16 after), "frame.gif" (a 20000 x 20000 frame on
// a 100 x 100 screen), "frames200.gif" (200 frames of 400 x 400), "frames3000.gif" (3000 of
// 500 x 500), "big200.gif" (200 of 4000 x 4000); every GIF is red (220, 30, 30).
struct HostilePicture
{
    const char* name;
    wxSize first; // the picture shown: the first frame; 0 x 0 when it must be refused
};
inline std::vector<HostilePicture> HostilePictures()
{
    return {{"tags.tif", wxSize()},
            {"frame.gif", wxSize()},
            {"frames200.gif", wxSize(400, 400)},
            {"frames3000.gif", wxSize(500, 500)},
            {"big200.gif", wxSize(4000, 4000)}};
}
inline bool MakeHostilePictures(const wxString& folder)
{
    const std::string output = CommandOutput("/usr/bin/python3 '" LUMORA_TEST_DATA_DIR
                                             "/pictures/hostile_pictures.py' '" +
                                             folder.ToStdString() + "' 2>&1");
    for (const HostilePicture& p : HostilePictures())
        if (!wxFileName::FileExists(folder + "/" + p.name))
        {
            ADD_FAILURE() << "the hostile pictures were not made: " << output;
            return false;
        }
    return true;
}

// The most memory the process has held since ResetPeakResident (the kernel's high-water mark).
inline void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
inline long long PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return 0;
}

// The JPEGs that trip one clause of the decoder's limit each (heavy_pictures.py): "scans.jpg",
// 64 x 64 with 3000 scans, and "passes.jpg", 6000 x 6000 with 48 scans.
inline bool MakeClausePictures(const wxString& folder)
{
    const std::string output = CommandOutput("/usr/bin/python3 '" LUMORA_TEST_DATA_DIR
                                             "/pictures/heavy_pictures.py' '" +
                                             folder.ToStdString() + "' scans.jpg passes.jpg 2>&1");
    const bool made = wxFileName::FileExists(folder + "/scans.jpg") && wxFileName::FileExists(folder + "/passes.jpg");
    if (!made)
        ADD_FAILURE() << "the pictures of many scans were not made: " << output;
    return made;
}

inline bool MakeHeavyPictures(const wxString& folder)
{
    const std::string output = CommandOutput("/usr/bin/python3 '" LUMORA_TEST_DATA_DIR
                                             "/pictures/heavy_pictures.py' '" +
                                             folder.ToStdString() + "' 2>&1");
    const bool made = wxFileName::FileExists(folder + "/bomb.jpg") && wxFileName::FileExists(folder + "/large.png");
    if (!made)
        ADD_FAILURE() << "the heavy pictures were not made (cjpeg and jpegtran of libjpeg-turbo-progs?): " << output;
    return made;
}

// Points of a picture of "large.png" side pixels square, and the colour each should show.
struct LargePngPart
{
    int x, y;
    wxColour colour;
};
inline std::vector<LargePngPart> LargePngParts(int side)
{
    return {{side / 4, side / 4, wxColour(220, 30, 30)},
            {side * 3 / 4, side / 4, wxColour(30, 30, 220)},
            {side / 2, side * 3 / 4, wxColour(30, 200, 30)}};
}

} // namespace testutil
