#pragma once
// Whether a picture shows whole in a shot of the screen.
#include <cstdlib>
#include <vector>

#include <wx/bitmap.h>
#include <wx/image.h>

namespace testutil {

// Whether the picture appears somewhere in the shot with every opaque pixel of it as it is:
// nothing (a label, a frame) was drawn over it and nothing of it is cut off.
inline bool ShowsWhole(const wxImage& shot, const wxBitmap& picture)
{
    const wxImage p = picture.ConvertToImage();
    if (!shot.IsOk() || !p.IsOk())
        return false;
    std::vector<wxPoint> opaque;
    for (int y = 0; y < p.GetHeight(); ++y)
        for (int x = 0; x < p.GetWidth(); ++x)
            if ((!p.HasAlpha() || p.GetAlpha(x, y) == 255) && !(p.HasMask() && p.IsTransparent(x, y)))
                opaque.push_back(wxPoint(x, y));
    if (opaque.size() < 16)
        return false; // too little to tell
    const auto near = [](unsigned char a, unsigned char b) { return std::abs(int(a) - int(b)) <= 3; };
    for (int oy = 0; oy + p.GetHeight() <= shot.GetHeight(); ++oy)
        for (int ox = 0; ox + p.GetWidth() <= shot.GetWidth(); ++ox)
        {
            bool all = true;
            for (const wxPoint& o : opaque)
            {
                const int sx = ox + o.x, sy = oy + o.y;
                if (!near(shot.GetRed(sx, sy), p.GetRed(o.x, o.y)) || !near(shot.GetGreen(sx, sy), p.GetGreen(o.x, o.y)) ||
                    !near(shot.GetBlue(sx, sy), p.GetBlue(o.x, o.y)))
                {
                    all = false;
                    break;
                }
            }
            if (all)
                return true;
        }
    return false;
}

} // namespace testutil
