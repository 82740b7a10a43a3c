// The tile engine's reading stages on an arbitrary tiles file, read without drawing (no image is loaded),
// then the queries and border refresh over whatever grid it built.
#include "core/files/fileindex.h"
#include "core/files/xmlnode.h"
#include "world/terrainpathing.h"
#include "world/tileengine.h"

#include <cstdint>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TS50::RegisterMemoryFile("fuzz/tiles.xml", data, static_cast<uint32_t>(size));
    TTileEngine engine(false);
    engine.LoadTiles("fuzz/tiles.xml");
    {
        // Grids up to the engine's cap of 4096 x 4096 are legal but take a gigabyte; the fuzzer looks at
        // the reading, not at the allocation.
        const TS34::TXmlNode* tiles = engine.GetTilesDocument().FindChild("tiles");
        const long long rows = tiles ? tiles->GetChildValue("rows").ToInt() : 0;
        const long long columns = tiles ? tiles->GetChildValue("columns").ToInt() : 0;
        if (rows * columns > 1 << 16)
        {
            TS50::RegisterMemoryFile("fuzz/tiles.xml", nullptr, 0);
            return 0;
        }
    }
    for (int calls = 0; calls < 1 << 20 && !engine.ReadTilesXml(); ++calls)
    {
    }
    engine.SetViewRect(0, 0, 800, 600);
    engine.ApplyTileRules({"water"}, {"water", "grass"});
    engine.RefreshDynamicTileEdges();
    for (float x = -16; x < 400; x += 37)
        for (float y = -8; y < 300; y += 23)
        {
            const TS50::TVec2 p(x, y);
            engine.GetTypeNameAt(p);
            engine.FindFreeNeighbour(p, int(x) & 7);
            engine.FindFreeTileInDirection(p, int(y) & 7);
            engine.FindWalkableEndPoint(p, TS50::TVec2(y, x));
            engine.GetDynamicTileAt(p);
        }
    engine.ShowPathDebug(true);
    TS50::RegisterMemoryFile("fuzz/tiles.xml", nullptr, 0);
    return 0;
}
