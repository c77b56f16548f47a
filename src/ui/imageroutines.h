#pragma once
// Image scaling, blurring, shrinking and rotating with the outer loop spread over all cores.
// Each routine gives exactly the bytes that the wxImage operation of the same name gives
// (masks, alpha, cursor hot spots included); only the work is divided, one contiguous band of
// rows per thread. Use these instead of wxImage::Scale, Rescale, Blur, ShrinkBy and Rotate90.
#include <wx/image.h>

// The on/off switch. It is read from the system option "openmp_enabled" once, on the GUI
// thread, into an atomic, because the thumbnail worker scales on its own thread.
void LoadParallelImageSwitch();
void SetParallelImageSwitch(bool on);
bool IsParallelImageSwitchOn();

// The routines called on this thread run on it alone: for threads that are themselves one of
// many working side by side, which would otherwise each wake a team of all the cores.
void KeepImageRoutinesOnThisThread();

// Threads per call; 0 (the default) takes the runtime's maximum. For tests and benchmarks.
void SetParallelImageThreads(int threads);
int GetParallelImageThreads();
// Jobs that read and write fewer pixels than this run on the calling thread; a negative
// value restores the default (about a quarter of a million). For tests and benchmarks.
void SetParallelImageMinimumPixels(long pixels);
// Whether the wide vector instructions are used where the processor has them (the default);
// off runs the plain path. For tests and benchmarks.
void SetParallelImageVectorUnits(bool use);

wxImage ParallelScale(const wxImage& image, int width, int height,
                      wxImageResizeQuality quality = wxIMAGE_QUALITY_NORMAL);
void ParallelRescale(wxImage& image, int width, int height,
                     wxImageResizeQuality quality = wxIMAGE_QUALITY_NORMAL);
wxImage ParallelShrinkBy(const wxImage& image, int xFactor, int yFactor);

wxImage ParallelBlur(const wxImage& image, int radius);
wxImage ParallelBlurHorizontal(const wxImage& image, int radius);
wxImage ParallelBlurVertical(const wxImage& image, int radius);

wxImage ParallelRotate90(const wxImage& image, bool clockwise = true);
wxImage ParallelRotate180(const wxImage& image);
