/*
 * Finds the side that limits the picture, derives the other from the aspect ratio and pads on
 * request; invalid images and non-positive boxes are left alone.
 */
#include "ui/imagefit.h"

#include <algorithm>

#include "ui/imageroutines.h"

void ScaleImageToFit(wxImage& image, int w, int h, bool pad)
{
    if (!image.IsOk() || w <= 0 || h <= 0 || (image.GetWidth() == w && image.GetHeight() == h))
        return;
    int iw = image.GetWidth(), ih = image.GetHeight();
    if (iw > w || ih > h)
    {
        const double aspect = static_cast<double>(iw) / ih;
        int nw, nh;
        // 800 x 600 into 100 x 100: 1 <= 1.33, so nw = 100 and nh = 75.
        if (static_cast<double>(w) / h <= aspect)
        {
            nw = w;
            nh = static_cast<int>(w / aspect + 0.5);
        }
        else
        {
            nh = h;
            nw = static_cast<int>(h * aspect + 0.5);
        }
        nw = std::max(nw, 1);
        nh = std::max(nh, 1);
        ParallelRescale(image, nw, nh, wxIMAGE_QUALITY_HIGH);
        iw = nw;
        ih = nh;
    }
    if (pad && (iw < w || ih < h))
        image.Resize(wxSize(w, h), wxPoint((w - iw) / 2, (h - ih) / 2), 255, 255, 255);
}
