// The economy workbook's sheet headers, shared by the economy tests and the economy benchmark.
#pragma once

#include <string>
#include <vector>

namespace TS50
{
namespace testsupport
{
// The items sheet's header, in sheet order.
inline const std::vector<std::string>& ItemColumns()
{
    // The list is built once, on the first call, and each later call shares that same vector. A
    // name's position is its column index counted from 0, so "Lvl" is 0, "Tags" is 4 and "Tile
    // Info", the last of the 22, is 21. Inserting or moving a name shifts the index of each one
    // after it.
    static const std::vector<std::string> columns = {"Lvl",
                                                     "Comm",
                                                     "Plant Source",
                                                     "Source",
                                                     "Tags",
                                                     "Rarity",
                                                     "Min Qty",
                                                     "Max Qty",
                                                     "Min Time",
                                                     "Max Time",
                                                     "Min Rot",
                                                     "Max Rot",
                                                     "Hap C",
                                                     "Gold C",
                                                     "Time C",
                                                     "Hap R",
                                                     "Gold R",
                                                     "Friend R",
                                                     "Texture Override",
                                                     "Zone",
                                                     "Zone Sell Scale",
                                                     "Tile Info"};
    // The reference stays valid after the call returns because the vector is static, not a local
    // on the stack. A caller that wants a changed header must take its own copy.
    return columns;
}
} // namespace testsupport
} // namespace TS50
