// The stable: loading and saving its list, adding and removing animals and hatching eggs.
#include "animals/stable.h"

#include "animals/animalkeys.h"
#include "animals/animallua.h"
#include "animals/animalstats.h"
#include "animals/petlibrary.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "core/base/application.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/files/stringtable.h"
#include "core/gamestate/gamestate.h"
#include "core/script/luabind.h"
#include "core/script/luaquote.h"

#include <map>
#include <set>

using namespace TS50;

namespace
{
// Keeps the owned animals in a list where position decides each record's id, and stores the list's
// size and current index in the user settings. Loading rebuilds the list from the saved records;
// adding and removing then keep size, ids and records in step. Eggs are counted down in two ways:
// during play, where a hatching also calls the scripts, and for time spent away, where it does
// not. The medal questions are answered from the list as it stands, so there is no separate tally
// to maintain.
void SaveInt(const char* key, int value)
{
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetIntPreference(key, value, false);
}

int LoadInt(const char* key)
{
    TUserSettings* settings = TUserSettings::Get();
    return settings ? settings->GetIntPreference(key, 0) : 0;
}

// Whether record id has been saved: its species key exists (an unknown species is saved as empty text).
bool IsRecordSaved(int id)
{
    // The literal is split because a hex escape takes in every hex digit after it, and the "a" and
    // "b" of "absent" are hex digits.
    static const char* const kAbsent = "\x01"
                                       "absent";
    TUserSettings* settings = TUserSettings::Get();
    return settings && settings->GetStringPreference(FormatString(animalkeys::kSpecies, id), kAbsent) !=
                           TSharedString(kAbsent);
}
} // namespace

TStable::TStable()
{
    RegisterLuaApi();
}

TStable::~TStable()
{
    // The Lua globals are bound to this object, so they must go before it does, or a script call
    // would reach a destroyed stable.
    ReleaseLuaBindings(this);
}

bool TStable::Load(int& units)
{
    units = 1;
    m_animals.clear();
    // The size is trusted only as far as records were saved: a larger one would make animals from nothing,
    // and a negative one would drop the real ones and let the next egg take their ids over their keys.
    const int saved = LoadInt(animalkeys::kStableSize);
    // A negative or oversized count is replaced by the maximum, and the probe below finds the real
    // end. With records 1 to 3 saved, a size of -1 or 5 both give n = 3; a size of 2 stops at 2.
    const int limit =
        saved < 0 || saved > TUserSettings::kMaxSavedCount ? TUserSettings::kMaxSavedCount : saved;
    int n = 0;
    while (n < limit && IsRecordSaved(n + 1))
        ++n;
    if (n != saved)
    {
        LogMessage("Saved %s = %d, but records 1 to %d are saved: %d animals loaded", animalkeys::kStableSize,
                   saved, n, n);
        SaveInt(animalkeys::kStableSize, n);
    }
    m_current = LoadInt(animalkeys::kStableCurrent);
    for (int id = 1; id <= n; ++id)
        if (std::unique_ptr<TAnimalStats> record = TAnimalStats::Load(id))
            m_animals.push_back(std::move(record));
    // An edited or stale save may point past the list; an empty stable has no current pet to name.
    if (m_current >= GetAnimalCount())
        m_current = GetAnimalCount() - 1;
    // Must follow the upper clamp, which turns an empty stable's index into 0 - 1 = -1.
    if (m_current < 0)
        m_current = 0;
    return true;
}

// The stable keeps ownership. The pointer survives additions, since the list holds the records by
// pointer, but not the removal of its animal.
TAnimalStats* TStable::GetAnimal(int index) const
{
    if (index < 0 || index >= GetAnimalCount())
        return nullptr;
    return m_animals[size_t(index)].get();
}

// Changes and saves the index without a range check and leaves the player's pet as it is; the
// stable menu calls CreatePet afterwards.
void TStable::SetCurrent(int index)
{
    m_current = index;
    SaveInt(animalkeys::kStableCurrent, m_current);
}

void TStable::SaveSize() const
{
    SaveInt(animalkeys::kStableSize, GetAnimalCount());
}

void TStable::AddAnimal(const TSharedString& species, int climbLevel, int digLevel, int charmLevel,
                        bool fromEgg)
{
    // The id is taken before the record joins the list: with two animals present the new one gets
    // id 3.
    auto record = std::make_unique<TAnimalStats>(GetAnimalCount() + 1, species, climbLevel, digLevel,
                                                 charmLevel, false);
    if (fromEgg)
        record->StartIncubation();
    // The move below empties the local owner, so the plain pointer is what Save can still use.
    TAnimalStats* added = record.get();
    m_animals.push_back(std::move(record));
    SaveSize();
    added->Save();
    DoWindowScriptString("CheckForMedal(kMedal_Biologist);");
}

// With four animals and current index 3, removing index 1 moves the current index to 2, which is
// the same animal, and leaves ids 1 to 3. Removing one behind the current pet leaves the index
// alone.
void TStable::RemoveAnimal(int index)
{
    if (index < 0 || index >= GetAnimalCount())
        return;
    // Destroys the record, so whoever still points at it must let go first, as DismissAnimal does
    // with the pen pets.
    m_animals.erase(m_animals.begin() + index);
    if (m_current >= index)
        SetCurrent(m_current - 1);
    SaveSize();
    // Load reads ids upwards from 1 and stops at the first gap, so the animals behind the removed
    // one move down and are saved under their new ids.
    for (size_t i = 0; i < m_animals.size(); ++i)
    {
        m_animals[i]->SetId(static_cast<int>(i) + 1);
        m_animals[i]->Save();
    }
}

int TStable::CountAvailable() const
{
    int n = 0;
    for (const std::unique_ptr<TAnimalStats>& record : m_animals)
        if (record->GetIncubationLeft() <= 0)
            ++n;
    return n;
}

int TStable::CountIncubating() const
{
    return GetAnimalCount() - CountAvailable();
}

// Eggs count as well as hatched animals.
bool TStable::HasSpecies(const TSharedString& species) const
{
    for (const std::unique_ptr<TAnimalStats>& record : m_animals)
        if (record->GetSpeciesName() == species)
            return true;
    return false;
}

// A record that has already hatched returns false before the countdown, so a hatching is reported
// once and not on every later update.
bool TStable::CountDown(TAnimalStats& record, int elapsedMs)
{
    if (record.GetIncubationLeft() <= 0)
        return false;
    record.CountDownIncubation(elapsedMs);
    return record.GetIncubationLeft() <= 0;
}

void TStable::Update(int dtMs)
{
    for (const std::unique_ptr<TAnimalStats>& record : m_animals)
    {
        if (!CountDown(*record, dtMs))
            continue;
        if (TGameState* state = TGameState::Get())
            state->SetStateInt("++PetsHatched", 0);
        // The species name is pasted into Lua source, so it is quoted first to stay one string
        // argument.
        DoWindowScriptString(
            TSharedString::Printf("OnPetHatched(%s);", LuaQuote(record->GetSpeciesName()).CStr()));
        DoWindowScriptString("CheckForMedal(kMedal_Eggie);");
        // A new pet is kept at once, not with the next commit.
        if (TUserSettings* settings = TUserSettings::Get())
            settings->CommitQueuedSaves();
    }
}

// Thirty days are 2592000000 ms, above the int limit of 2147483647; cast without the clamp they
// would turn into a negative time.
void TStable::AdvanceIncubation(unsigned elapsedMs)
{
    // No incubation lasts longer than an int of milliseconds, so the clamp still hatches every egg.
    const int elapsed = elapsedMs > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(elapsedMs);
    for (const std::unique_ptr<TAnimalStats>& record : m_animals)
        if (CountDown(*record, elapsed))
            if (TGameState* state = TGameState::Get())
                state->SetStateInt("++PetsHatched", 0);
}

bool TStable::IsMaxed(const TAnimalStats& record)
{
    return record.IsClimbMaxed() && record.IsDigMaxed() && record.IsCharmMaxed();
}

// A set counts species, not animals: two of one species and one of another give 2. Eggs count, and
// records of unknown species are passed over.
bool TStable::IsEveryPetOwned() const
{
    std::set<TSharedString> owned;
    for (const std::unique_ptr<TAnimalStats>& record : m_animals)
        if (record->GetSpecies() && record->GetSpecies()->countsForMedal)
            owned.insert(record->GetSpeciesName());
    return static_cast<int>(owned.size()) >= TPetLibrary::GetInstance()->CountSpecies(true);
}

// One maxed animal of a species is enough, whatever the levels of others of its kind.
bool TStable::IsEveryPetMaxed() const
{
    std::set<TSharedString> maxed;
    for (const std::unique_ptr<TAnimalStats>& record : m_animals)
        if (record->GetSpecies() && record->GetSpecies()->countsForMedal && IsMaxed(*record))
            maxed.insert(record->GetSpeciesName());
    return static_cast<int>(maxed.size()) >= TPetLibrary::GetInstance()->CountSpecies(true);
}

// Unlike the two questions above, this leaves out eggs and accepts a species that does not count
// for the medal.
bool TStable::IsPetLevelMaxed() const
{
    for (const std::unique_ptr<TAnimalStats>& record : m_animals)
        if (record->GetIncubationLeft() <= 0 && IsMaxed(*record))
            return true;
    return false;
}
