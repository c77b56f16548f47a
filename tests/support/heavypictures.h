#pragma once
// The pictures that once froze the program, made for a test by tests/data/pictures/
// heavy_pictures.py: "bomb.jpg" (10000 x 10000, progressive, its last scan repeated 3000 times)
// and "large.png" (10000 x 10000, some 300 KB: red and blue above, green below).
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/filename.h>
#include <wx/string.h>

#include "support/testutil.h"

namespace testutil {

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
