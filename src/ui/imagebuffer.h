#pragma once
// One picture kept with straight (not premultiplied) alpha, handed out as 32-bit bitmaps of
// any size, resampled bilinearly by the parallel image routines and kept in a small cache so
// that repainting at an unchanged size costs nothing. The buttons keep their backgrounds this
// way, the header its picture.
#include <cstdint>
#include <deque>
#include <memory>

class wxBitmap;
class wxImage;

class ImageBuffer
{
public:
    // A null or invalid image gives an empty buffer. Without useAlpha (or without an alpha
    // channel in the image) every pixel is opaque.
    ImageBuffer(const wxImage* image, bool useAlpha);
    // Takes the picture over instead of copying it; it must be the only reference to its data.
    ImageBuffer(std::unique_ptr<wxImage> image, bool useAlpha);
    ~ImageBuffer();
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;

    // The picture at w x h, owned by the buffer: draw it, do not keep it, because a request
    // for a size that is not cached may delete it. Null for an empty buffer or a failure.
    wxBitmap* GetBitmap(int w, int h);

    bool IsEmpty() const { return m_width < 0; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetCacheCapacity() const { return m_cacheCapacity; }
    void SetCacheCapacity(int capacity) { m_cacheCapacity = capacity < 1 ? 1 : capacity; }
    size_t GetCachedCount() const { return m_cache.size(); }

private:
    int m_width = -1;
    int m_height = -1;
    int m_cacheCapacity = 1;
    std::deque<std::unique_ptr<wxBitmap>> m_cache; // oldest first
    std::unique_ptr<wxImage> m_image;              // opaque unless the picture has alpha
};

// Fills a 32-bit bitmap with one translucent colour packed as 0xBBGGRRAA. The bitmap keeps
// straight alpha, so 0xFFFFFF7F is white at half opacity (a veil, not a grey).
void FillBitmapColour(wxBitmap* bitmap, uint32_t colour);
