// Stand-in (fake) of the pet library: the species sheets of the pet workbook, with their model and texture names and tints.
#include "animals/animalsfake.h"

#include "shell/spreadsheet.h"

#include <memory>

using namespace TS50;

namespace
{
// Keeps one pet library for the whole program and fills it from the workbook, where a sheet stands
// for a species and its rows hold key and value pairs. GetInstance creates the library on first
// use, Load runs LoadAll, and the lookups then answer from the map of species. The map owns the
// species, so pointers handed out by FindSpecies last no longer than the library.
std::unique_ptr<TPetLibrary> g_pets;

// "a-b-c-d": up to four 1-based palette numbers, stored from 0.
void ReadTints(const TSharedString& text, int* tints)
{
    TSharedString rest = text;
    for (int i = 0; i < 4 && rest.NotEmpty(); ++i)
    {
        // The tail still holds the later numbers here, so the conversion has to stop at the dash.
        // "3-1" stores 2 and 0 and leaves the last two entries as they were.
        tints[i] = static_cast<int>(rest.ToULong()) - 1;
        const int dash = rest.FindChar('-');
        if (dash < 0)
            break;
        rest = rest.Substring(dash + 1);
    }
}
} // namespace

TPetLibrary* TPetLibrary::GetInstance()
{
    if (!g_pets)
        g_pets = std::make_unique<TPetLibrary>();
    return g_pets.get();
}
// Unlike GetInstance this creates nothing, so the answer is null before first use and after
// DestroyInstance.
TPetLibrary* TPetLibrary::Peek() { return g_pets.get(); }
void TPetLibrary::DestroyInstance() { g_pets.reset(); }

bool TPetLibrary::Load(int& units)
{
    units = 1;
    LoadAll();
    return true;
}

void TPetLibrary::LoadAll()
{
    TXmlSpreadsheet book("config/pets.xml");
    for (int s = 0; s < book.GetSheetCount(); ++s)
    {
        const TSharedString name = book.GetSheetName(s);
        // Skipping a name already in the map keeps its species object, so a second LoadAll leaves
        // earlier pointers valid.
        if (name == "globals" || name == "levels" || name == "loot" || m_species.count(name))
            continue;
        auto species = std::make_unique<TPetSpecies>();
        species->name = name;
        book.SelectSheet(name);
        while (book.NextRow())
        {
            const TSharedString key = book.GetCell("");
            if (key.IsEmpty())
                continue;
            book.NextCell();
            const TSharedString value = book.GetCell("");
            if (key == "skeleton")
                species->skeleton = value;
            else if (key == "skin")
                species->skin = value;
            else if (key == "texture")
                species->texture = value;
            else if (key == "color")
                ReadTints(value, species->tints);
        }
        m_species[name] = std::move(species);
    }
}

const TPetSpecies* TPetLibrary::FindSpecies(const TSharedString& name) const
{
    const auto found = m_species.find(name);
    return found == m_species.end() ? nullptr : found->second.get();
}

void TPetLibrary::GetSpeciesNames(std::set<TSharedString>& names) const
{
    for (const auto& entry : m_species)
        names.insert(entry.first);
}
