#pragma once
// Fitting a picture into a box for thumbnails and previews.
#include <wx/image.h>

// Shrinks the image (never enlarges) to fit w x h keeping its aspect; with pad, centres it
// on a white w x h canvas.
void ScaleImageToFit(wxImage& image, int w, int h, bool pad);
