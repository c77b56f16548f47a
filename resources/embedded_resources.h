#pragma once
// Raw table of the files embedded from resources/manifest.txt.
#include <cstddef>
#include <span>

struct EmbeddedResource
{
    const char* name;
    const unsigned char* data; // followed by a NUL byte, so texts can be read in place
    size_t size;
};

std::span<const EmbeddedResource> EmbeddedResources();
