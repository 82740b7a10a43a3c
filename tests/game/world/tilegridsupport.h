// Small tile grids drawn as text for the path tests.
#pragma once

#include "world/tileengine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace worldtest
{
// One string a row, '#' a blocked tile; 64 × 32 tiles, so tile (r, c) has its centre at
// (64c + 32 (r odd), 16r).
inline std::unique_ptr<TTileEngine> MakeGrid(const std::vector<std::string>& rows)
{
    auto tiles = std::make_unique<TTileEngine>();
    tiles->SetTileSize(64, 32);
    tiles->Resize(int32_t(rows.size()), int32_t(rows.front().size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            tiles->GetCell(int32_t(r), int32_t(c))->blocked = rows[r][c] == '#';
    return tiles;
}

// Rows × columns tiles, none blocked.
inline std::unique_ptr<TTileEngine> MakeOpenGrid(int32_t rows, int32_t columns)
{
    return MakeGrid(std::vector<std::string>(size_t(rows), std::string(size_t(columns), '.')));
}
} // namespace worldtest
