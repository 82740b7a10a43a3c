// The avatar library's scan of "3d": palettes, clothing and animal textures, blink timing, clothing set-up,
// rates.
#include "characters/avatarlibrary.h"

#include "common/gameutils.h"
#include "common/spreadsheet.h"
#include "core/base/log.h"
#include "core/files/fileindex.h"
#include "core/files/xmlnode.h"
#include "world/model/modelcache.h"

#include <algorithm>
#include <set>

using namespace TS50;
using TS34::TXmlNode;

namespace
{
// Indexes the models and textures under "3d" by splitting their file names, then warms the model
// cache at most one file per call. Load drives it in stages: LoadAll fills the tables, then the
// species folders and the avatar folder are preloaded. Textures sit in m_textures by index (0
// female, 1 male, 2 animals), then by slot or species, then by a "model:texture" key. The lookups
// near the end read these tables and find no textures before the first Load call. One shared
// instance is held here.
std::unique_ptr<TAvatarLibrary> g_avatars;

bool IsGeometry(const TSharedString& path)
{
    return path.Find(".dae") >= 0 || path.Find(".p3d") >= 0;
}

bool IsImage(const TSharedString& path)
{
    return path.Find(".jpg") >= 0 || path.Find(".png") >= 0 || path.Find(".jp2") >= 0;
}

// Drops the extension: those accepted by IsGeometry and IsImage are four characters long with the
// dot, so "cap.dae" becomes "cap". A text of four characters or fewer becomes empty.
TSharedString LessFour(const TSharedString& text)
{
    return text.Substring(0, text.Length() > 4 ? text.Length() - 4 : 0);
}

// The geometry names of the files directly in the folder.
std::set<TSharedString> GeometryIn(const TSharedString& folder)
{
    std::set<TSharedString> names;
    // Starts empty for the first file; each step then continues from the path it holds, so it must
    // not be changed inside the loop.
    TSharedString cursor;
    while (NextFileInFolder(folder, cursor, false))
        if (IsGeometry(cursor))
            names.insert(LessFour(cursor));
    return names;
}

// A texture's name split at "_": four parts, the layer up to a fifth "_" and the palette after it.
struct TTextureName
{
    TSharedString parts[4];
    int layer = 0;
    TSharedString palette;
    // Stays false when the name has fewer than four underscores; parts may then be partly filled.
    bool named = false;
};

// "m_hat_cap_red_1_cloth" gives the parts m, hat, cap and red, layer 1 and palette cloth.
// "m_hat_cap_red" has only three underscores and comes back with named false.
TTextureName SplitTextureName(const TSharedString& name)
{
    TTextureName split;
    int start = 0;
    for (int i = 0; i < 4; ++i)
    {
        const int found = name.FindChar('_', TFindFlags(), start);
        if (found < 0)
            return split;
        split.parts[i] = name.Substring(start, found - start);
        start = found + 1;
    }
    split.named = true;
    const int fifth = name.FindChar('_', TFindFlags(), start);
    // Without a fifth underscore the length -1 takes the rest of the name as the layer. Any
    // underscore after the fifth stays part of the palette's name.
    split.layer = name.Substring(start, fifth < 0 ? -1 : fifth - start).ToInt();
    if (fifth >= 0)
        split.palette = name.Substring(fifth + 1);
    return split;
}

// The text after the last "/".
TSharedString FileName(const TSharedString& path)
{
    // With no slash found, -1 makes the substring start at 0 and the whole text comes back.
    int slash = -1;
    for (int found = path.FindChar('/'); found >= 0; found = path.FindChar('/', TFindFlags(), found + 1))
        slash = found;
    return path.Substring(slash + 1);
}

int RandomBetween(int low, int high)
{
    // Equal or reversed bounds give low; without the test a negative difference would become a
    // huge unsigned range. Bounds 100 and 150 draw below 50 and add 100.
    return high > low ? low + static_cast<int>(RandomBelow(static_cast<uint32_t>(high - low))) : low;
}
} // namespace

TAvatarLibrary* TAvatarLibrary::GetInstance()
{
    if (!g_avatars)
        g_avatars = std::make_unique<TAvatarLibrary>();
    return g_avatars.get();
}
// Null before the first GetInstance and after DeleteInstance, so a caller can look without
// creating an empty library.
TAvatarLibrary* TAvatarLibrary::Peek()
{
    return g_avatars.get();
}
// Pointers from GetInstance and from the lookups dangle after this. A later GetInstance builds a
// new library that has to be loaded again.
void TAvatarLibrary::DeleteInstance()
{
    g_avatars.reset();
}

int TAvatarLibrary::GetWeight()
{
    int files = 0;
    TSharedString cursor;
    while (NextFileInFolder("3d", cursor, true))
        ++files;
    // The extra 1 matches the single unit that Load reports for LoadAll; the files stand for the
    // preload stages, which count each file they visit.
    return 1 + files;
}

// To be called repeatedly, adding up units, until it returns true. That happens once: later calls
// reach the default case and return false with no units, so a caller must stop at the first true.
bool TAvatarLibrary::Load(int& units)
{
    units = 0;
    switch (m_stage)
    {
    case 0:
        units = 1;
        LoadAll();
        m_stage = 1;
        return false;
    case 1:
        if (PreloadSpecies(units))
            m_stage = 2;
        return false;
    case 2:
        if (!PreloadAvatars(units))
            return false;
        m_stage = 3;
        return true;
    default:
        return false;
    }
}

void TAvatarLibrary::LoadAll()
{
    // Palettes come first because both scans ask them whether a texture's palette has any colours.
    m_palettes.Load("3d/palettes.xml");
    ScanAvatars();
    ScanSpecies();
    LoadBlink();
    LoadClothingSetup();
    LoadAnimationRates();
    m_outfits.Load("3d/outfits.xml");
}

// Adds one layer picture to an item, creating the item on its first picture. Layers may arrive in
// any order: if layer 2 comes first the list grows to three, and 0 and 1 stay default until their
// files register. The layer must not be negative; both scans check for 0 to 3 beforehand.
void TAvatarLibrary::Register(int index, const TSharedString& slot, const TSharedString& key,
                              const TSharedString& mesh, int layer, const TSharedString& file,
                              const TSharedString& palette)
{
    TTextureMap& items = m_textures[index][slot];
    auto found = items.find(key);
    // The mesh is stored only here, so later layers of the same key keep the first one's mesh.
    if (found == items.end())
        found = items.emplace(key, TAvatarTexture{mesh, {}}).first;
    std::vector<TAvatarLayer>& layers = found->second.layers;
    if (static_cast<int>(layers.size()) <= layer)
        layers.resize(layer + 1);
    // A second file for the same key and layer replaces the earlier one.
    layers[layer] = TAvatarLayer{file, palette};
}

void TAvatarLibrary::ScanAvatars()
{
    const std::set<TSharedString> geometry = GeometryIn("3d/avatar");
    // Meshes used by at least one accepted texture; the pass after the loop reports the geometry
    // left over.
    std::set<TSharedString> dressed;
    const TSharedString folder = "3d/avatar/textures/";
    TSharedString path;
    while (NextFileInFolder("3d/avatar/textures", path, false))
    {
        if (!IsImage(path))
            continue;
        const TTextureName name = SplitTextureName(LessFour(path.Substring(folder.Length())));
        // Problems are gathered instead of skipping at once, so one pass can log several faults of
        // the same file.
        bool refused = false;
        if (!name.named)
        {
            LogMessage(TSharedString("Error: Improperly named avatar texture: ") + path);
            refused = true;
        }
        // An undefined palette is logged but does not refuse the texture.
        if (!name.palette.IsEmpty() && m_palettes.GetColorCount(name.palette, false) == 0)
            LogMessage("Error: Avatar texture %s uses undefined palette %s!", path, name.palette);
        const TSharedString& gender = name.parts[0];
        const TSharedString& set = name.parts[3];
        // In "m_hat_cap_0_cloth" the layer has slid into the set's place, which the leading digit
        // gives away. This too is only logged.
        if (!set.IsEmpty() && set.CStr()[0] >= '0' && set.CStr()[0] <= '9')
            LogMessage("Error: Avatar texture %s is named incorrectly - probably missing texture set (4th "
                       "parameter)!",
                       path);
        // The body's own geometry, else the shared one ("all" falls back to the body's, the body's to "all").
        TSharedString meshes[2];
        const TSharedString item = TSharedString("_") + name.parts[1] + "_" + name.parts[2];
        for (int body = 0; body < 2 && name.named; ++body)
        {
            const char* own = body == 1 ? "m" : "f";
            const char other = body == 1 ? 'f' : 'm';
            // An "f" name leaves meshes[1] empty and an "m" name meshes[0], so the texture is
            // registered for its own body only.
            if (gender.IsEmpty() || gender.CStr()[0] == other)
                continue;
            // For "m_hat_cap" this tries "3d/avatar/m_hat_cap" and then "3d/avatar/all_hat_cap".
            // An "all" name tries the shared mesh first, then the "f" or "m" one of the body in
            // hand.
            const TSharedString first = TSharedString("3d/avatar/") + gender + item;
            if (geometry.count(first))
                meshes[body] = first;
            else if (gender.CStr()[0] == 'a' || gender.CStr()[0] == own[0])
            {
                const TSharedString second =
                    TSharedString("3d/avatar/") + (gender.CStr()[0] == 'a' ? own : "all") + item;
                if (geometry.count(second))
                    meshes[body] = second;
            }
        }
        if (meshes[0].IsEmpty() && meshes[1].IsEmpty())
        {
            LogMessage("Error: Avatar texture %s doesn't have matching geometry file!", path);
            refused = true;
        }
        // A negative layer is as far outside the four layers as one above 3.
        if (name.layer > 3 || name.layer < 0)
        {
            LogMessage("Error: Avatar texture %s has too many layers (only 4 layers are supported)!", path);
            refused = true;
        }
        if (refused)
            continue;
        // An "all" texture is registered for each body that found a mesh, and the two meshes may
        // differ.
        for (int body : {1, 0})
            if (!meshes[body].IsEmpty())
            {
                Register(body, name.parts[1], name.parts[2] + ":" + set, meshes[body], name.layer, path,
                         name.palette);
                dressed.insert(meshes[body]);
            }
    }
    for (const TSharedString& name : geometry)
        if (!dressed.count(name))
            LogMessage("Error: Avatar geometry file %s has no texture files!", name);

    const char* words[2] = {"female", "male"};
    for (int body : {0, 1})
        for (const auto& slot : m_textures[body])
        {
            // Hair and facial hair may exist for one body alone, so they are left out of the
            // comparison.
            if (slot.first == "facialhair" || slot.first == "hair")
                continue;
            // This is end() when the other body lacks the whole slot, so that is tested before
            // looking inside it.
            const auto other = m_textures[1 - body].find(slot.first);
            for (const auto& entry : slot.second)
                if (other == m_textures[1 - body].end() || !other->second.count(entry.first))
                {
                    // Key "cap:red" with mesh "3d/avatar/m_hat_cap" is logged as "m_hat_cap_red".
                    const int colon = entry.first.FindChar(':');
                    const TSharedString itemName =
                        FileName(entry.second.mesh) + "_" + entry.first.Substring(colon + 1);
                    LogMessage("Error: there is a %s version of %s, but not a %s version",
                               TSharedString(words[body]), itemName, TSharedString(words[1 - body]));
                }
        }
}

// Animals go into table 2 with the species as slot: "3d/dog/textures/pet_dog_big_brown_0.png"
// becomes key "big:brown" under dog, with mesh "3d/dog/pet_dog_big".
void TAvatarLibrary::ScanSpecies()
{
    TSharedString path;
    while (NextFileInFolder("3d", path, true))
    {
        // Searching from 3 steps over "3d/": "3d/dog/a.dae" finds the slash at 6 and yields dog. A
        // file directly in "3d" has no second slash and is passed over.
        const int slash = path.FindChar('/', TFindFlags(), 3);
        if (path.Find("3d/") != 0 || slash < 0)
            continue;
        const TSharedString folder = path.Substring(3, slash - 3);
        if (folder != "avatar" && std::find(m_species.begin(), m_species.end(), folder) == m_species.end())
            m_species.push_back(folder);
    }
    // Only the scan and its log follow the sorted order; m_species keeps the order of discovery,
    // which PreloadSpecies walks.
    std::vector<TSharedString> sorted = m_species;
    std::sort(sorted.begin(), sorted.end());
    for (const TSharedString& species : sorted)
    {
        const TSharedString base = TSharedString("3d/") + species;
        const std::set<TSharedString> geometry = GeometryIn(base);
        std::set<TSharedString> dressed;
        const TSharedString textures = base + "/textures";
        TSharedString file;
        while (NextFileInFolder(textures, file, false))
        {
            if (!IsImage(file))
                continue;
            const TTextureName name = SplitTextureName(LessFour(file.Substring(textures.Length() + 1)));
            if (!name.named)
            {
                LogMessage("Error: Improperly named pet texture: %s", file);
                continue;
            }
            if (!name.palette.IsEmpty() && m_palettes.GetColorCount(name.palette, false) == 0)
                LogMessage("Error: Animal texture %s uses undefined palette %s!", file, name.palette);
            const TSharedString mesh = base + "/" + name.parts[0] + "_" + name.parts[1] + "_" + name.parts[2];
            // The chain logs just the first mistake it meets, and only a texture that passes each
            // test is registered.
            if (name.parts[0] != "pet")
                LogMessage("Error: Pet textures should be begin with \"pet_\" %s!", file);
            else if (name.parts[1] != species)
                LogMessage("Error: Improperly named pet texture (2nd parameter should be pet type): %s",
                           file);
            else if (name.layer > 3 || name.layer < 0)
                LogMessage("Error: Pet texture %s has too many layers (only 4 layers are supported)!", file);
            else if (!geometry.count(mesh))
                LogMessage("Error: Pet texture %s doesn't have matching geometry file!", file);
            else
            {
                Register(2, species, name.parts[2] + ":" + name.parts[3], mesh, name.layer, file,
                         name.palette);
                dressed.insert(mesh);
            }
        }
        for (const TSharedString& name : geometry)
            if (!dressed.count(name))
                LogMessage("Error: Avatar geometry file %s has no texture files!", name);
    }
}

// A missing file or "blink" node leaves the four limits as they were.
void TAvatarLibrary::LoadBlink()
{
    TXmlNode document;
    if (!ParseXmlFile("3d/blink.xml", document))
        return;
    const TXmlNode* blink = document.FindChild("blink");
    if (!blink)
        return;
    m_minEyeOpen = blink->GetChildValue("mineyeopen").ToInt();
    m_minEyeClosed = blink->GetChildValue("mineyeclosed").ToInt();
    m_maxEyeOpen = blink->GetChildValue("maxeyeopen").ToInt();
    m_maxEyeClosed = blink->GetChildValue("maxeyeclosed").ToInt();
}

void TAvatarLibrary::LoadClothingSetup()
{
    TXmlNode document;
    if (!ParseXmlFile("3d/clothingsetup.xml", document))
        return;
    TXmlNode* setup = document.FindChild("clothingsetup");
    if (!setup)
        return;
    TSharedString name;
    TXmlNode* remove = nullptr;
    setup->ResetChildIterator();
    while (setup->GetNextChild(name, remove))
    {
        if (name != "remove")
            continue;
        // Model and block children may come in any order, so the entry is stored after the inner
        // loop. Several blocks add up, while a later model replaces an earlier one.
        TSharedString model;
        std::vector<TSharedString> blocked;
        TSharedString childName;
        TXmlNode* child = nullptr;
        remove->ResetChildIterator();
        while (remove->GetNextChild(childName, child))
            if (childName == "model")
                model = child->GetValue();
            else if (childName == "block")
                blocked.push_back(child->GetValue());
        if (model.IsEmpty())
            continue;
        if (m_clothingSetup.count(model))
        {
            LogMessage("ERROR: in clothingsetup.xml, model %s is listed more than once. only the first "
                       "listing will be used",
                       model);
            continue;
        }
        m_clothingSetup.emplace(model, blocked);
    }
}

void TAvatarLibrary::LoadAnimationRates()
{
    TXmlSpreadsheet book("3d/animations.xml");
    while (book.NextRow())
    {
        book.SetColumn(1);
        const TSharedString name = book.GetCell("");
        book.SetColumn(2);
        const float rate = book.GetCell("0").ToFloat();
        // A repeated name keeps its last rate. The "default" row is stored like the others and
        // also becomes the answer for animations not listed.
        m_rates[name] = rate;
        if (name == "default")
            m_defaultRate = rate;
    }
}

// Visits at most one file per call and returns true once no species is left; its place is kept in
// members between calls.
bool TAvatarLibrary::PreloadSpecies(int& units)
{
    if (!m_preloadStarted)
    {
        m_preloadStarted = true;
        m_speciesCursor = 0;
        m_speciesFile = TSharedString();
    }
    if (m_speciesCursor >= m_species.size())
        return true;
    // At a folder's end the cursor is emptied so that the next folder starts from its beginning.
    // Such a call reports no unit.
    if (!NextFileInFolder(TSharedString("3d/") + m_species[m_speciesCursor], m_speciesFile, true))
    {
        ++m_speciesCursor;
        m_speciesFile = TSharedString();
        return m_speciesCursor >= m_species.size();
    }
    // Tested before the extension, so a ".dae" under "anims" loads as an animation and not as a
    // mesh. Files of neither kind load nothing but still count as a unit.
    if (m_speciesFile.Find("/anims/") >= 0)
        TModelCache::Get()->GetAnimation(m_speciesFile);
    else if (IsGeometry(m_speciesFile))
        TModelCache::Get()->GetMesh(m_speciesFile, m_speciesFile);
    units = 1;
    return false;
}

// Files that need no loading are passed over within the same call but still counted, so units can
// rise by more than one, even on the call that returns true.
bool TAvatarLibrary::PreloadAvatars(int& units)
{
    while (NextFileInFolder("3d/avatar", m_avatarFile, true))
    {
        ++units;
        if (m_avatarFile.Find("/anims/") >= 0)
        {
            TModelCache::Get()->GetAnimation(m_avatarFile);
            return false;
        }
        // Naked skins are the only avatar meshes loaded ahead here.
        if (m_avatarFile.Find("_skin_naked.dae") >= 0 || m_avatarFile.Find("_skin_naked.p3d") >= 0)
        {
            TModelCache::Get()->GetMesh(m_avatarFile, m_avatarFile);
            return false;
        }
    }
    return true;
}

// Joins model and texture into the key the scans stored, such as "cap:red". Null means a bad
// index, an unknown slot or no such item; otherwise the pointer leads into the library's own
// table.
const TAvatarTexture* TAvatarLibrary::FindTexture(int index, const TSharedString& slot,
                                                  const TSharedString& model,
                                                  const TSharedString& texture) const
{
    if (index < 0 || index > 2)
        return nullptr;
    const auto items = m_textures[index].find(slot);
    if (items == m_textures[index].end())
        return nullptr;
    const auto found = items->second.find(model + ":" + texture);
    return found == items->second.end() ? nullptr : &found->second;
}

// Takes the slot's number and finds the table by its name. A slot without textures gives null, not
// an empty map.
const TAvatarLibrary::TTextureMap* TAvatarLibrary::GetSlotTextures(int index, int slot) const
{
    if (index < 0 || index > 2 || slot < 0 || slot >= kOutfitSlots)
        return nullptr;
    const auto items = m_textures[index].find(GetOutfitSlotName(slot));
    return items == m_textures[index].end() ? nullptr : &items->second;
}

// Null means the model has no entry; an entry without any block gives an empty list.
const std::vector<TSharedString>* TAvatarLibrary::GetBlockedSlots(const TSharedString& model) const
{
    const auto found = m_clothingSetup.find(model);
    return found == m_clothingSetup.end() ? nullptr : &found->second;
}

float TAvatarLibrary::GetAnimationFps(const TSharedString& animation) const
{
    const auto found = m_rates.find(animation);
    return found == m_rates.end() ? m_defaultRate : found->second;
}

int TAvatarLibrary::GetEyeOpenTime() const
{
    return RandomBetween(m_minEyeOpen, m_maxEyeOpen);
}
int TAvatarLibrary::GetEyeClosedTime() const
{
    return RandomBetween(m_minEyeClosed, m_maxEyeClosed);
}

// Writes at most four tints, one per layer, so the array needs room for as many. A two-layer
// texture leaves tints[2] and tints[3] untouched, and a layer whose palette has no colours gets 0.
void TAvatarLibrary::RandomTints(const TAvatarTexture& texture, int* tints) const
{
    for (size_t i = 0; i < texture.layers.size() && i < 4; ++i)
    {
        const int count = m_palettes.GetColorCount(texture.layers[i].palette, true);
        tints[i] = count > 0 ? static_cast<int>(RandomBelow(static_cast<uint32_t>(count))) : 0;
    }
}

void TAvatarLibrary::RandomizeTints(const TAvatarTexture& texture, TClothingPart& part) const
{
    RandomTints(texture, part.tints);
}
