#pragma once
// Product variants and editions: one program file serves several products, chosen by the
// name the program was started under (a symlink per variant).
#include <wx/colour.h>
#include <wx/string.h>

struct ProductVariant
{
    int productId; // -1 ends the table
    bool germanDefaults;
    bool rehabVariant;    // carries the on-screen keyboard feature
    bool partnerEdition;
    const char* exeName;  // lower case; base of every data file name
    const char* displayName;
    const char* productCode; // five upper-case letters, prefix of credential entries
    const char* vendorName;
    const char* vendorHost;
    const char* editionKey;
};

struct EditionInfo
{
    int id; // -1 ends the table
    const char* key;
    unsigned char background[4];  // RGBA
    unsigned char headerText[4];  // RGBA
    bool headerTextShadow;
    const char* headerBackground; // resource names
    const char* logo;
    const char* secondLogo;       // empty = none

    wxColour BackgroundColour() const { return wxColour(background[0], background[1], background[2], background[3]); }
    wxColour HeaderTextColour() const { return wxColour(headerText[0], headerText[1], headerText[2], headerText[3]); }
};

// The first partner firm's editions carry German stations only and offer no other language.
bool OffersGermanStationsOnly(int productId);

extern const ProductVariant gProductVariants[];
extern const EditionInfo gEditions[];

// Picks the variant whose executable name equals the program file's base name
// (no folder, no extension, lower-cased); row 0 when none does.
const ProductVariant* SelectProductVariant(const wxString& programPath);
// The edition whose key equals the variant's edition key; row 0 when none does.
const EditionInfo* SelectEdition(const ProductVariant* variant);
