// Building a clothing piece's icon model ahead of time through the icon windows' model cache.
#include "economy/clothingpreload.h"

#include "economy/iconwindow.h"

void PreloadClothingModel(int slot, const TClothingPart& piece, bool shared)
{
    // The cache keeps the model; this reference goes at once.
    TIconWindow::GetClothingModel(slot, piece, shared);
}
