/*
 * Maps the name the program was started under to a product row, and that row's edition key to an
 * edition row. Both lookups scan a constant table up to its -1 row and fall back to row 0, so
 * their results are never null and need no freeing. Row 0 must therefore stay the default in both
 * tables.
 */
#include "app/variants.h"

#include <wx/filename.h>

#define WHITE {255, 255, 255, 255}

const ProductVariant gProductVariants[] = {
    {0, false, false, false, "lumora", "Lumora", "LUMRA", "Lumora", "www.lumora-desktop.example", "lumora"},
    {1, true, false, false, "solvane", "Solvane", "SOLVN", "Solvane", "www.solvane.example", "slv"},
    {5, true, false, true, "marindo", "Marindo", "MARDO", "Brightwell Medien", "www.brightwell-medien.example", "bwm"},
    {6, true, true, true, "marindo-reha", "Marindo-REHA", "MARRH", "Brightwell Medien", "www.brightwell-medien.example", "bwm"},
    {15, true, false, true, "celtrix", "Celtrix", "CELTX", "Auriga Systemhaus", "www.auriga-systemhaus.example", "aur"},
    {16, true, true, true, "celtrix-reha", "Celtrix", "CELRH", "Auriga Systemhaus", "www.auriga-systemhaus.example", "aur"},
    {-1, false, false, false, "", "", "", "", "", ""},
};

// Several variants may share one row: products 5 and 6 both carry "bwm" and get id 2.
const EditionInfo gEditions[] = {
    {0, "lumora", WHITE, WHITE, true, "header_background", "applogo_lumora", ""},
    {1, "slv", WHITE, WHITE, true, "header_background", "applogo_slv", ""},
    {2, "bwm", WHITE, WHITE, true, "header_background_marindo", "applogo_marindo1", "applogo_marindo2"},
    {4, "aur", WHITE, WHITE, true, "header_background_celtrix", "applogo_celtrix", ""},
    {-1, "", {0, 0, 0, 0}, {0, 0, 0, 0}, false, "", "", ""},
};

#undef WHITE

bool OffersGermanStationsOnly(int productId)
{
    // The partner rows 15 and 16 are not included, so partnerEdition cannot replace this test.
    return productId == 5 || productId == 6;
}

const ProductVariant* SelectProductVariant(const wxString& programPath)
{
    // "/opt/Marindo-REHA.bin" gives "marindo-reha"; the whole name is compared, so the "marindo"
    // row does not match it.
    wxString name = wxFileName(programPath).GetName().Lower();
    for (const ProductVariant* v = gProductVariants; v->productId != -1; ++v)
        if (name == wxString::FromUTF8(v->exeName))
            return v;
    return &gProductVariants[0];
}

const EditionInfo* SelectEdition(const ProductVariant* variant)
{
    for (const EditionInfo* e = gEditions; e->id != -1; ++e)
        if (wxString::FromUTF8(e->key) == wxString::FromUTF8(variant->editionKey))
            return e;
    return &gEditions[0];
}
