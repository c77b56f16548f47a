// Build-time tool: renders the icons listed in icons.txt with librsvg (as rsvg-convert does)
// and packs them into one PNG atlas per icon size, OUT_DIR/icon_pack_<size>.png, plus one
// index, one line "kind\size\name=x.y.w.h" per icon (LF only), the rectangle in the atlas of
// that size. A program decodes only the sizes its screen uses. Each SVG is parsed once and
// drawn at all its sizes, in this process.
//   iconpack LIST OWN_DIR THEME_DIR OUT_DIR OUT_INDEX
#include <cairo.h>
#include <librsvg/rsvg.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kAtlasWidth = 1024;

// An 8-bit RGBA PNG whose rows carry no filter. The atlases are decoded at every start; the
// filters libpng picks by default (Paeth mostly) made undoing them two thirds of the decoding,
// while on these mostly transparent pictures they saved only some 2 % of the file.
bool WriteUnfilteredPng(const std::string& path, const std::vector<unsigned char>& rgba, int width, int height)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info && setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, 9);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y)
            png_write_row(png, rgba.data() + static_cast<size_t>(y) * width * 4);
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return std::fclose(file) == 0 && written;
}
// Also the sizes of the atlases: an "other" icon takes some of them.
const int kAutoSizes[] = {16, 24, 32, 48, 64, 72, 96};

struct Job
{
    std::string kind, name, svg;
    int size = 0, w = 0, h = 0;
    std::vector<unsigned char> rgba;
    int x = 0, y = 0;
    std::vector<int> firstFor; // the caches (by nominal size) that ask for it before the first paint
};

// Packed first: what the 48-pixel cache asks for before the first paint, then what the others do.
int Rank(const Job& j)
{
    if (std::find(j.firstFor.begin(), j.firstFor.end(), 48) != j.firstFor.end())
        return 0;
    return j.firstFor.empty() ? 2 : 1;
}

[[noreturn]] void Fail(const std::string& why)
{
    std::cerr << "iconpack: " << why << "\n";
    std::exit(1);
}

std::string FindSvg(const std::string& source, const fs::path& ownDir, const fs::path& themeDir)
{
    const auto colon = source.find(':');
    const std::string where = source.substr(0, colon), name = source.substr(colon + 1);
    if (where == "own")
        return (ownDir / name).string();
    if (where == "tango")
    {
        std::vector<fs::path> subs;
        for (const auto& e : fs::directory_iterator(themeDir))
            subs.push_back(e.path());
        std::sort(subs.begin(), subs.end());
        for (const auto& s : subs)
            if (fs::exists(s / (name + ".svg")))
                return (s / (name + ".svg")).string();
        Fail("no theme icon " + name);
    }
    Fail("bad source " + source);
}

// Height over width from the SVG's viewBox; square when it has none.
double Aspect(const std::string& svg)
{
    std::ifstream in(svg);
    std::string head(8192, '\0');
    in.read(head.data(), head.size());
    head.resize(in.gcount());
    std::smatch m;
    static const std::regex box(R"(viewBox=\"\s*[-\d.]+[\s,]+[-\d.]+[\s,]+([\d.]+)[\s,]+([\d.]+))");
    if (std::regex_search(head, m, box))
        return std::stod(m[2]) / std::stod(m[1]);
    return 1.0;
}

// Draws the SVG into a w x h RGBA buffer with straight (not premultiplied) alpha.
void Render(RsvgHandle* handle, Job& j)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, j.w, j.h);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, static_cast<double>(j.w), static_cast<double>(j.h)};
    GError* error = nullptr;
    if (!rsvg_handle_render_document(handle, cr, &viewport, &error))
        Fail("cannot render " + j.svg + ": " + (error ? error->message : ""));
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    j.rgba.resize(static_cast<size_t>(j.w) * j.h * 4);
    for (int y = 0; y < j.h; ++y)
        for (int x = 0; x < j.w; ++x)
        {
            uint32_t px;
            std::memcpy(&px, data + static_cast<size_t>(y) * stride + x * 4, 4);
            const unsigned a = px >> 24;
            unsigned char* out = j.rgba.data() + (static_cast<size_t>(y) * j.w + x) * 4;
            auto straight = [a](unsigned c) { return a ? static_cast<unsigned char>((c * 255 + a / 2) / a) : 0; };
            out[0] = straight((px >> 16) & 0xFF);
            out[1] = straight((px >> 8) & 0xFF);
            out[2] = straight(px & 0xFF);
            out[3] = static_cast<unsigned char>(a);
        }
    cairo_surface_destroy(surface);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
        Fail("usage: iconpack LIST OWN_DIR THEME_DIR OUT_DIR OUT_INDEX");
    const fs::path list = argv[1], ownDir = argv[2], themeDir = argv[3], outDir = argv[4];
    const std::string outIndex = argv[5];

    std::vector<Job> jobs;
    std::ifstream in(list);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
    {
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::string name, kind, source, first;
        if (!(fields >> name))
            continue;
        if (!(fields >> kind >> source))
            Fail(list.string() + ":" + std::to_string(n) + ": expected 'name kind source [first:S,...]'");
        std::vector<int> firstFor;
        if (fields >> first)
        {
            if (first.rfind("first:", 0) != 0)
                Fail(list.string() + ":" + std::to_string(n) + ": unknown field " + first);
            std::istringstream s(first.substr(6));
            for (std::string v; std::getline(s, v, ',');)
                firstFor.push_back(std::stoi(v));
        }
        const std::string svg = FindSvg(source, ownDir, themeDir);
        const double aspect = Aspect(svg);
        std::vector<int> sizes;
        if (kind == "auto")
            sizes.assign(std::begin(kAutoSizes), std::end(kAutoSizes));
        else if (kind.rfind("other:", 0) == 0)
        {
            std::istringstream s(kind.substr(6));
            for (std::string v; std::getline(s, v, ',');)
                sizes.push_back(std::stoi(v));
        }
        else
            Fail("unknown kind " + kind);
        for (int s : sizes)
        {
            if (std::find(std::begin(kAutoSizes), std::end(kAutoSizes), s) == std::end(kAutoSizes))
                Fail(list.string() + ":" + std::to_string(n) + ": " + std::to_string(s) + " is not an atlas size");
            Job j;
            j.kind = kind == "auto" ? "auto" : "other";
            j.name = name;
            j.svg = svg;
            j.size = s;
            j.w = s;
            j.h = std::max(1, static_cast<int>(std::lround(s * aspect)));
            j.firstFor = firstFor;
            jobs.push_back(std::move(j));
        }
    }

    std::map<std::string, RsvgHandle*> handles;
    for (Job& j : jobs)
    {
        RsvgHandle*& h = handles[j.svg];
        GError* error = nullptr;
        if (!h && !(h = rsvg_handle_new_from_file(j.svg.c_str(), &error)))
            Fail("cannot read " + j.svg + ": " + (error ? error->message : ""));
        Render(h, j);
    }
    for (auto& [path, h] : handles)
        g_object_unref(h);

    for (int size : kAutoSizes)
    {
        // Shelf packing, the icons of the first screen first (the start decodes only the rows that
        // hold them), then tallest first, so that each shelf holds icons of one height.
        std::vector<size_t> order;
        for (size_t i = 0; i < jobs.size(); ++i)
            if (jobs[i].size == size)
                order.push_back(i);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            if (Rank(jobs[a]) != Rank(jobs[b]))
                return Rank(jobs[a]) < Rank(jobs[b]);
            return jobs[a].h != jobs[b].h ? jobs[a].h > jobs[b].h : jobs[a].w > jobs[b].w;
        });
        int x = 0, y = 0, shelf = 0;
        for (size_t i : order)
        {
            Job& j = jobs[i];
            if (x + j.w > kAtlasWidth)
            {
                x = 0;
                y += shelf;
                shelf = 0;
            }
            j.x = x;
            j.y = y;
            x += j.w;
            shelf = std::max(shelf, j.h);
        }
        const int height = std::max(1, y + shelf);
        std::vector<unsigned char> atlas(static_cast<size_t>(kAtlasWidth) * height * 4, 0);
        for (size_t i : order)
        {
            const Job& j = jobs[i];
            for (int r = 0; r < j.h; ++r)
                std::copy_n(j.rgba.data() + static_cast<size_t>(r) * j.w * 4, j.w * 4,
                            atlas.data() + (static_cast<size_t>(j.y + r) * kAtlasWidth + j.x) * 4);
        }

        const std::string outPng = (outDir / ("icon_pack_" + std::to_string(size) + ".png")).string();
        const std::string pngTmp = outPng + ".tmp";
        if (!WriteUnfilteredPng(pngTmp, atlas, kAtlasWidth, height))
            Fail("cannot write " + outPng);
        fs::rename(pngTmp, outPng);
    }

    const std::string indexTmp = outIndex + ".tmp";
    {
        std::ofstream out(indexTmp, std::ios::binary);
        for (size_t i = 0; i < jobs.size(); ++i)
        {
            const Job& j = jobs[i];
            out << (i ? "\n" : "") << j.kind << '\\' << j.size << '\\' << j.name << '=' << j.x << '.' << j.y << '.'
                << j.w << '.' << j.h;
        }
        // first\NOMINAL\SIZE=ROWS: the rows of the atlas of SIZE that hold every icon a cache of
        // that nominal size asks for before the first paint.
        std::map<std::pair<int, int>, int> firstRows;
        for (const Job& j : jobs)
            for (int nominal : j.firstFor)
            {
                int& rows = firstRows[{nominal, j.size}];
                rows = std::max(rows, j.y + j.h);
            }
        for (const auto& [key, rows] : firstRows)
            out << "\nfirst\\" << key.first << '\\' << key.second << '=' << rows;
        if (!out)
            Fail("cannot write " + outIndex);
    }
    fs::rename(indexTmp, outIndex);
    return 0;
}
