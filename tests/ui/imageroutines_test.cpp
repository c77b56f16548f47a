// The parallel image routines give the same bytes as the linked wxImage routines, with the
// switch on or off and with any number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <wx/sysopt.h>

#include "ui/imageroutines.h"

namespace {

// The optional data a picture can carry beside its colours. The tests loop over the combinations
// because alpha, mask colour and mask skipping must survive each routine alone and together.
enum class Extra { None, Alpha, Mask, MaskAndAlpha };

// The same size, extra and seed give the same picture in each run, so a failure can be repeated.
// Colours are drawn before alpha, so adding alpha does not change the colour bytes.
wxImage RandomImage(int w, int h, Extra extra, unsigned seed)
{
    std::mt19937 rng(seed);
    wxImage img(w, h, false);
    // This pointer is still used after SetAlpha and SetMaskColour. That works because img is the
    // only owner of its data here, so neither call has to make a private copy.
    unsigned char* d = img.GetData();
    for (long i = 0; i < 3L * w * h; ++i)
        d[i] = static_cast<unsigned char>(rng());
    if (extra == Extra::Alpha || extra == Extra::MaskAndAlpha)
    {
        img.SetAlpha();
        unsigned char* a = img.GetAlpha();
        for (long i = 0; i < 1L * w * h; ++i)
            a[i] = (rng() % 4 == 0) ? 0 : static_cast<unsigned char>(rng()); // some fully clear
    }
    if (extra == Extra::Mask || extra == Extra::MaskAndAlpha)
    {
        // Make a few pixels the mask colour so that the shrink has something to skip.
        img.SetMaskColour(1, 2, 3);
        // i counts pixels, so pixels 0, 3, 6 and so on are masked. In a picture 96 wide these line
        // up as whole columns; at width 37 they shift by one column from row to row.
        for (long i = 0; i < 1L * w * h; i += 3)
        {
            d[i * 3] = 1;
            d[i * 3 + 1] = 2;
            d[i * 3 + 2] = 3;
        }
    }
    return img;
}

// Byte comparison including alpha, mask and hot spot.
::testing::AssertionResult Same(const wxImage& a, const wxImage& b)
{
    // Validity comes first because an invalid image has no pixels to read. Two invalid images
    // count as the same.
    if (a.IsOk() != b.IsOk())
        return ::testing::AssertionFailure() << "validity differs";
    if (!a.IsOk())
        return ::testing::AssertionSuccess();
    // The sizes must agree before any byte is read, since the loops below index both images with a
    // count taken from a.
    if (a.GetSize() != b.GetSize())
        return ::testing::AssertionFailure() << "size " << a.GetWidth() << "x" << a.GetHeight() << " vs "
                                             << b.GetWidth() << "x" << b.GetHeight();
    const long n = 1L * a.GetWidth() * a.GetHeight();
    for (long i = 0; i < n * 3; ++i)
        if (a.GetData()[i] != b.GetData()[i])
            return ::testing::AssertionFailure() << "pixel byte " << i << ": " << int(a.GetData()[i]) << " vs "
                                                 << int(b.GetData()[i]);
    // Presence is compared first, so that the loop never reads an alpha plane that only one of the
    // images has.
    if (a.HasAlpha() != b.HasAlpha())
        return ::testing::AssertionFailure() << "alpha presence differs";
    if (a.HasAlpha())
        for (long i = 0; i < n; ++i)
            if (a.GetAlpha()[i] != b.GetAlpha()[i])
                return ::testing::AssertionFailure() << "alpha " << i << ": " << int(a.GetAlpha()[i]) << " vs "
                                                     << int(b.GetAlpha()[i]);
    if (a.HasMask() != b.HasMask())
        return ::testing::AssertionFailure() << "mask presence differs";
    if (a.HasMask() && (a.GetMaskRed() != b.GetMaskRed() || a.GetMaskGreen() != b.GetMaskGreen() ||
                        a.GetMaskBlue() != b.GetMaskBlue()))
        return ::testing::AssertionFailure() << "mask colour differs";
    // A missing option reads as an empty string, so HasOption is needed to tell missing from
    // empty.
    for (wxString opt : {wxString(wxIMAGE_OPTION_CUR_HOTSPOT_X), wxString(wxIMAGE_OPTION_CUR_HOTSPOT_Y)})
        if (a.HasOption(opt) != b.HasOption(opt) || a.GetOption(opt) != b.GetOption(opt))
            return ::testing::AssertionFailure() << "option " << opt << " differs";
    return ::testing::AssertionSuccess();
}

// Runs the routine with the switch off and on at 1, 2 and 7 threads, each with and without
// the wide vector path; all must agree with the expected image. The test pictures are small,
// so the threads are used here whatever the size.
template <typename F>
void ExpectAllModes(const wxImage& expected, F routine, const std::string& what)
{
    // One setting of the switch and the thread count. Four modes times two vector settings make
    // eight runs of the routine for each call of ExpectAllModes.
    struct Mode
    {
        bool on;
        int threads;
    };
    // These settings belong to the whole process, not to one call, so they are put back at the end
    // of this function.
    SetParallelImageMinimumPixels(0);
    for (bool vector : {true, false})
        for (Mode m : {Mode{false, 0}, Mode{true, 1}, Mode{true, 2}, Mode{true, 7}})
        {
            SetParallelImageVectorUnits(vector);
            SetParallelImageSwitch(m.on);
            SetParallelImageThreads(m.threads);
            // EXPECT rather than ASSERT: a mismatch is recorded and the loop goes on, whereas an
            // ASSERT would return at once and leave the changed settings to later tests.
            EXPECT_TRUE(Same(routine(), expected))
                << what << " switch " << m.on << " threads " << m.threads << " vector " << vector;
        }
    SetParallelImageVectorUnits(true);
    SetParallelImageSwitch(false);
    SetParallelImageThreads(0);
    SetParallelImageMinimumPixels(-1);
}

// A pair of numbers used for source sizes, target sizes and, in the shrink test, the factors for
// width and height.
struct Shape
{
    int w, h;
};

// Prime sizes, a single row and a single column.
const Shape kShapes[] = {{37, 23}, {1, 29}, {31, 1}, {53, 41}};
const Extra kExtras[] = {Extra::None, Extra::Alpha, Extra::Mask, Extra::MaskAndAlpha};
const wxImageResizeQuality kQualities[] = {wxIMAGE_QUALITY_NEAREST, wxIMAGE_QUALITY_BILINEAR,
                                           wxIMAGE_QUALITY_BICUBIC, wxIMAGE_QUALITY_BOX_AVERAGE,
                                           wxIMAGE_QUALITY_HIGH};

// 4 shapes, 4 extras, 5 targets and 5 qualities give 400 scalings, each run in eight modes. The
// reference comes from wxImage itself, so a change in the linked library moves the expectation
// with it.
TEST(ParallelImage, ScaleMatchesWxImageInEveryMode)
{
    unsigned seed = 1;
    for (Shape s : kShapes)
        for (Extra e : kExtras)
        {
            wxImage src = RandomImage(s.w, s.h, e, seed++);
            // Every source gets a hot spot, 18,7 for the 37x23 picture, because Same also compares
            // the hot spot of the result.
            src.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, s.w / 2);
            src.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, s.h / 3);
            // For 37x23 the targets are 75x69, 12x11, 1x1, 13x7 and 37x25: larger, smaller, one
            // pixel, fixed, and only the height changed. std::max keeps a side of 1 from becoming
            // 0, as 1 / 3 would, which is an invalid size.
            const Shape targets[] = {{s.w * 2 + 1, s.h * 3}, {std::max(1, s.w / 3), std::max(1, s.h / 2)},
                                     {1, 1}, {13, 7}, {s.w, s.h + 2}};
            for (Shape t : targets)
                for (wxImageResizeQuality q : kQualities)
                {
                    const wxImage expected = src.Scale(t.w, t.h, q);
                    ExpectAllModes(expected, [&] { return ParallelScale(src, t.w, t.h, q); },
                                   wxString::Format("%dx%d -> %dx%d q%d extra%d", s.w, s.h, t.w, t.h, int(q),
                                                    int(e)).ToStdString());
                }
        }
}

TEST(ParallelImage, IntegerShrinkMatchesWxImage)
{
    unsigned seed = 100;
    for (Extra e : kExtras)
    {
        // 96 and 66 are whole multiples of all the factors below. With a mask, the 1x11 boxes on
        // columns 0, 3, 6 and so on hold nothing but masked pixels, which covers the case where no
        // pixel is left to average.
        const wxImage src = RandomImage(96, 66, e, seed++);
        for (Shape f : {Shape{2, 2}, Shape{3, 2}, Shape{96, 1}, Shape{1, 11}})
            ExpectAllModes(src.ShrinkBy(f.w, f.h), [&] { return ParallelShrinkBy(src, f.w, f.h); },
                           "shrink " + std::to_string(f.w) + "x" + std::to_string(f.h));
    }
}

TEST(ParallelImage, NearestAtExactMultipleTakesTheShrink)
{
    // 96 -> 48 with nearest averages 2x2 boxes instead of picking one pixel.
    wxImage src(96, 96, false);
    // A checkerboard: each 2x2 box holds two pixels of 100 and two of 200, so the mean is 600 / 4
    // = 150. Picking a single pixel could only give 100 or 200.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            src.SetRGB(x, y, (x + y) % 2 ? 200 : 100, 0, 0);
    const wxImage out = ParallelScale(src, 48, 48, wxIMAGE_QUALITY_NEAREST);
    EXPECT_EQ(out.GetRed(0, 0), 150);
    EXPECT_TRUE(Same(out, src.ShrinkBy(2, 2)));
}

TEST(ParallelImage, SameSizeReturnsTheImageUnchanged)
{
    // Copies of a wxImage share their data, so equal data pointers show that no pixels were
    // copied, even though the slowest quality is asked for.
    const wxImage src = RandomImage(17, 19, Extra::Alpha, 7);
    const wxImage out = ParallelScale(src, 17, 19, wxIMAGE_QUALITY_HIGH);
    EXPECT_EQ(out.GetData(), src.GetData()); // shared, not copied
}

TEST(ParallelImage, InvalidSizesGiveAnEmptyImage)
{
    // A valid source, so that the first two calls can fail only because of the target size.
    const wxImage src = RandomImage(5, 5, Extra::None, 3);
    EXPECT_FALSE(ParallelScale(src, 0, 5).IsOk());
    EXPECT_FALSE(ParallelScale(src, 5, -1).IsOk());
    EXPECT_FALSE(ParallelScale(wxImage(), 5, 5).IsOk());
    EXPECT_FALSE(ParallelBlur(wxImage(), 2).IsOk());
}

TEST(ParallelImage, BlurMatchesWxImageInEveryMode)
{
    unsigned seed = 200;
    // The shortest side is 5 and the largest radius 4, so the radius stays below both sides, as
    // the wxImage reference needs. That is why kShapes, with its single row and column, is not
    // used here.
    for (Shape s : {Shape{37, 23}, Shape{53, 41}, Shape{5, 41}})
        for (Extra e : kExtras)
        {
            const wxImage src = RandomImage(s.w, s.h, e, seed++);
            for (int radius : {0, 1, 2, 4})
                ExpectAllModes(src.Blur(radius), [&] { return ParallelBlur(src, radius); },
                               wxString::Format("blur %dx%d r%d", s.w, s.h, radius).ToStdString());
        }
}

// The blur by its definition: the whole-number mean of the window, edge pixels repeated.
wxImage BlurByDefinition(const wxImage& src, int radius, bool horizontal)
{
    const int w = src.GetWidth(), h = src.GetHeight();
    // The result carries neither mask nor hot spot, so it can serve as a reference only for
    // sources without them.
    wxImage out(w, h, false);
    if (src.HasAlpha())
        out.SetAlpha();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            long sum[4] = {};
            for (int k = -radius; k <= radius; ++k)
            {
                // Clamping repeats the edge. With x = 1 and radius 3 the columns -2 to 4 become 0,
                // 0, 0, 1, 2, 3, 4, so column 0 counts three times.
                const int sx = horizontal ? std::clamp(x + k, 0, w - 1) : x;
                const int sy = horizontal ? y : std::clamp(y + k, 0, h - 1);
                sum[0] += src.GetRed(sx, sy);
                sum[1] += src.GetGreen(sx, sy);
                sum[2] += src.GetBlue(sx, sy);
                sum[3] += src.HasAlpha() ? src.GetAlpha(sx, sy) : 0;
            }
            // The division drops the remainder: at radius 3 a sum of 1000 gives 1000 / 7 = 142,
            // not 143. The routines must cut off in the same way to match.
            const long area = 2L * radius + 1;
            out.SetRGB(x, y, sum[0] / area, sum[1] / area, sum[2] / area);
            if (src.HasAlpha())
                out.SetAlpha(x, y, sum[3] / area);
        }
    return out;
}

TEST(ParallelImage, WideBlurIsTheMeanOfItsWindow)
{
    // Radius 2100: the window's sums no longer fit the quotient table (and wxImage itself
    // reads outside a picture smaller than its radius, so it cannot be the reference).
    for (Extra e : {Extra::None, Extra::Alpha})
    {
        const wxImage src = RandomImage(37, 23, e, 600);
        // At radius 2100 the window has 4201 samples, and a sum can reach 4201 * 255 = 1071255.
        // For x = 0 in a row of 37, column 0 counts 2101 times, columns 1 to 35 once each and
        // column 36 2065 times.
        for (int radius : {3, 2100})
        {
            // Each direction has its own reference, so a failure shows which of the two passes is
            // wrong.
            const wxImage h = BlurByDefinition(src, radius, true), v = BlurByDefinition(src, radius, false);
            ExpectAllModes(h, [&] { return ParallelBlurHorizontal(src, radius); }, "wide horizontal");
            ExpectAllModes(v, [&] { return ParallelBlurVertical(src, radius); }, "wide vertical");
        }
    }
}

TEST(ParallelImage, BlurOfASingleRowOrColumnIsTheSameInEveryMode)
{
    // With the radius beyond the picture the edge pixels are repeated; the result must not
    // depend on the threads (nor read outside the picture).
    for (Shape s : {Shape{1, 29}, Shape{31, 1}, Shape{1, 1}})
        for (Extra e : {Extra::None, Extra::Alpha})
        {
            const wxImage src = RandomImage(s.w, s.h, e, 300 + s.w);
            // The reference is the routine's own result with the switch off, so this loop checks
            // that the modes agree, not that the values are right.
            SetParallelImageSwitch(false);
            const wxImage h = ParallelBlurHorizontal(src, 3);
            const wxImage v = ParallelBlurVertical(src, 3);
            ExpectAllModes(h, [&] { return ParallelBlurHorizontal(src, 3); }, "horizontal");
            ExpectAllModes(v, [&] { return ParallelBlurVertical(src, 3); }, "vertical");
        }
    // A single pixel stays what it is, whatever the radius.
    wxImage one(1, 1);
    // Every sample in a window is this one pixel, so with 11 samples red is 110 / 11 = 10.
    one.SetRGB(0, 0, 10, 20, 30);
    const wxImage b = ParallelBlur(one, 5);
    EXPECT_EQ(b.GetRed(0, 0), 10);
    EXPECT_EQ(b.GetBlue(0, 0), 30);
}

TEST(ParallelImage, RotationsMatchWxImage)
{
    unsigned seed = 400;
    for (Shape s : kShapes)
        for (Extra e : kExtras)
        {
            wxImage src = RandomImage(s.w, s.h, e, seed++);
            // The top right corner. In a picture with both sides above 1, the three turns carry it
            // to three different corners, so a mixed-up direction or an offset of one shows.
            src.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, s.w - 1);
            src.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 0);
            for (bool cw : {true, false})
                ExpectAllModes(src.Rotate90(cw), [&] { return ParallelRotate90(src, cw); }, "rotate90");
            ExpectAllModes(src.Rotate180(), [&] { return ParallelRotate180(src); }, "rotate180");
        }
}

TEST(ParallelImage, TallPictureScalesWithoutOverflow)
{
    // 40000 rows: the 16.16 step of a 32-bit int would overflow here.
    wxImage tall(1, 40000, false);
    // Red and green hold the low and high byte of the row number, so an output pixel tells which
    // row it came from. Row 13333 is stored as 21 and 52, since 52 * 256 + 21 = 13333.
    for (int y = 0; y < 40000; ++y)
        tall.SetRGB(0, y, y & 0xFF, (y >> 8) & 0xFF, 0);
    SetParallelImageSwitch(true);
    // 40000 is not a multiple of 3, so nearest picks single rows here instead of averaging boxes
    // as it does at exact multiples.
    const wxImage out = ParallelScale(tall, 1, 3, wxIMAGE_QUALITY_NEAREST);
    // Switched off before the ASSERT below, which would leave the test at once on failure and keep
    // the switch on for later tests.
    SetParallelImageSwitch(false);
    ASSERT_TRUE(out.IsOk());
    // Rows 0, 13333 and 26666 of the source.
    for (int j = 0; j < 3; ++j)
    {
        // The expected row in 64 bits: 40000 << 16 is 2621440000, above the int limit of
        // 2147483647. For j = 2 the step 873813333 gives 1747626666, and shifting by 16 leaves
        // 26666.
        const int y = static_cast<int>((static_cast<uint64_t>(j) * ((40000ULL << 16) / 3)) >> 16);
        EXPECT_EQ(out.GetRed(0, j), y & 0xFF);
        EXPECT_EQ(out.GetGreen(0, j), (y >> 8) & 0xFF);
    }
}

TEST(ParallelImage, TallBoxesSumInWideColumns)
{
    // A box of 70000 rows: one column of 255 * 255 per row no longer fits 32 bits.
    for (Extra e : {Extra::None, Extra::Alpha})
    {
        // Going from 3 columns to 2 is no whole factor, so this cannot take the integer shrink.
        const wxImage src = RandomImage(3, 70000, e, 500);
        for (wxImageResizeQuality q : {wxIMAGE_QUALITY_BOX_AVERAGE, wxIMAGE_QUALITY_HIGH})
            ExpectAllModes(src.Scale(2, 1, q), [&] { return ParallelScale(src, 2, 1, q); }, "tall box");
    }
}

// Linux lists one directory entry per thread here. The iterator is used up by one count, so every
// call opens the directory again.
size_t ThreadsOfThisProcess()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<size_t>(std::distance(begin(tasks), end(tasks)));
}

TEST(ParallelImage, SmallPicturesAreScaledWithoutWakingTheOtherCores)
{
    if (GetParallelImageThreads() < 2)
        GTEST_SKIP() << "one core: there is no team of threads to start";
    // In a fresh process, where no earlier test has started the team of threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's exit code is the verdict: 0 passes, 1 means a small picture started threads, 2
    // means the large one did not. The icon has 65536 pixels, the large picture 786432. The small
    // ones must come first, because a team that has started would hide a later start. Settings
    // made in the child do not reach the other tests.
    EXPECT_EXIT(
        {
            SetParallelImageSwitch(true);
            const size_t before = ThreadsOfThisProcess();
            const wxImage icon = RandomImage(256, 256, Extra::Alpha, 7);
            for (wxImageResizeQuality q : kQualities)
                (void)ParallelScale(icon, 58, 58, q);
            (void)ParallelBlur(icon, 2);
            (void)ParallelRotate90(icon, true);
            if (ThreadsOfThisProcess() != before)
            {
                std::fprintf(stderr, "an icon started %zu threads\n", ThreadsOfThisProcess() - before);
                std::_Exit(1);
            }
            (void)ParallelScale(RandomImage(1024, 768, Extra::None, 8), 512, 384, wxIMAGE_QUALITY_BILINEAR);
            if (ThreadsOfThisProcess() == before)
            {
                std::fprintf(stderr, "a large picture was scaled on one thread\n");
                std::_Exit(2);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ParallelImage, SwitchIsReadFromTheSystemOption)
{
    // The option must be set before the load, which carries it over to the switch. Testing on and
    // then off shows that the load can also clear the switch, and leaves it off.
    wxSystemOptions::SetOption("openmp_enabled", 1);
    LoadParallelImageSwitch();
    EXPECT_TRUE(IsParallelImageSwitchOn());
    wxSystemOptions::SetOption("openmp_enabled", 0);
    LoadParallelImageSwitch();
    EXPECT_FALSE(IsParallelImageSwitchOn());
}

} // namespace
