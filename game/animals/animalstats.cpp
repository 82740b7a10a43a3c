// An animal's record: experience and levels, happiness, feeding, incubation, collars, level-up events and
// its saved keys.
#include "animals/animalstats.h"

#include "animals/animalkeys.h"
#include "animals/animallink.h"
#include "animals/pet.h"
#include "animals/petlibrary.h"
#include "characters/player.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "core/base/application.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/gamestate/gamestate.h"
#include "economy/collarmodifier.h"
#include "economy/economy.h"
#include "economy/inventory.h"

#include <algorithm>
#include <limits>

using namespace TS50;

namespace
{
// Keeps what an animal has earned as raw experience and works out levels, collar slots, maximum
// happiness and times from it through the pet library, so no level is stored that could disagree.
// Worn collars adjust many of these values on the way out. Gains change a field, announce a
// level-up if the derived level rose, and are then written to the user settings under the record's
// id. Wild records follow the same calculations but are not written. The library must outlive the
// records, since they point into its species and ask it for levels even while being saved.
TPetLibrary* Pets()
{
    return TPetLibrary::GetInstance();
}

void WriteInt(const char* format, int id, int value)
{
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetIntPreference(FormatString(format, id), value, false);
}

// A missing key and missing settings both read as 0.
int ReadInt(const char* format, int id)
{
    TUserSettings* settings = TUserSettings::Get();
    return settings ? settings->GetIntPreference(FormatString(format, id), 0) : 0;
}

// Null between levels as well as in a level without an inventory, so callers test just this one
// pointer.
TInventory* WorldInventory()
{
    IAnimalLink* link = GetAnimalLink();
    return link ? link->GetInventory() : nullptr;
}
} // namespace

// The given levels become the experience at which each level begins, so a new record has no
// progress toward the next one. An unknown species name leaves the species null, which the getters
// below allow for.
TAnimalStats::TAnimalStats(int id, const TSharedString& species, int climbLevel, int digLevel, int charmLevel,
                           bool wild)
    : m_wild(wild), m_id(id)
{
    TPetLibrary* pets = Pets();
    m_species = pets->FindSpecies(species);
    m_climbXp = pets->GetLevelThreshold(kSkillClimb, climbLevel);
    m_digXp = pets->GetLevelThreshold(kSkillDig, digLevel);
    m_charmXp = pets->GetLevelThreshold(kSkillCharm, charmLevel);
    m_happinessCounter = pets->GetHappinessDecayTime(wild, m_species, charmLevel);
    // Must follow the charm experience, because the maximum depends on the charm level. Wild
    // animals start at 0 and are filled by befriending, the others start full.
    m_happiness = wild ? 0 : GetMaxHappiness();
    m_hudTexture = GetTexture(TSharedString("pets/") + species + "_hud");
}

// The last save picks up changes that were made without one, such as the running happiness counter
// and the incubation time.
TAnimalStats::~TAnimalStats()
{
    Save();
}

// Builds a plain record at levels 0 and then overwrites its fields with the saved ones. The record
// carries the id from the start, so its later saves go back to the same keys.
std::unique_ptr<TAnimalStats> TAnimalStats::Load(int id)
{
    TSharedString name;
    if (TUserSettings* settings = TUserSettings::Get())
        name = settings->GetStringPreference(FormatString(animalkeys::kSpecies, id), "");
    if (!Pets()->FindSpecies(name))
    {
        const TSharedString fallback = Pets()->GetFirstSpeciesName();
        LogMessage("Saved %s = '%s' names no species: read as %s",
                   FormatString(animalkeys::kSpecies, id).CStr(), name.CStr(), fallback.CStr());
        // The record takes the replacement species, so its next save also replaces the stored
        // name.
        name = fallback;
    }
    auto record = std::make_unique<TAnimalStats>(id, name, 0, 0, 0, false);
    record->m_climbXp = ReadInt(animalkeys::kClimbXp, id);
    record->m_digXp = ReadInt(animalkeys::kDigXp, id);
    record->m_happiness = ReadInt(animalkeys::kHappiness, id);
    // The time left until the next point is lost is never more than one decay time: a damaged one would
    // otherwise keep the meter full for ever, or drain it all at once.
    const int decay = Pets()->GetHappinessDecayTime(false, record->m_species, record->GetCharmLevel());
    record->m_happinessCounter = TUserSettings::ReadSavedWithin(
        FormatString(animalkeys::kHappinessCounter, id), 0, 0, std::max(0, decay));
    record->m_charmXp = ReadInt(animalkeys::kCharmXp, id);
    record->m_incubationLeft = ReadInt(animalkeys::kIncubation, id);
    TUserSettings* settings = TUserSettings::Get();
    // The number of slots follows from the charm level, so the saved charm experience has to be in
    // place first.
    const int slots = record->GetCollarSlots();
    for (int i = 0; settings && i < slots; ++i)
    {
        const TSharedString collar =
            settings->GetStringPreference(FormatString(animalkeys::kCollar, id, i), "");
        if (collar.IsEmpty())
            continue;
        // A collar the economy does not know is left out and the later ones move up. Saved slots
        // "a", empty, "b" load as two collars at indexes 0 and 1, and the next save writes them to
        // the first two slots.
        if (const TCollarModifier* modifier = GetEconomy()->FindCollarModifier(collar))
            record->m_collars.push_back(modifier);
    }
    return record;
}

// Writes the whole record each time, so callers need not say which field changed. With three slots
// and one worn collar the collar keys become its name and two empty texts.
void TAnimalStats::Save() const
{
    // A wild animal lives only while the level does: its record has no slot of its own to go to, and
    // writing it would overwrite whatever else is kept under its id.
    TUserSettings* settings = TUserSettings::Get();
    if (!settings || m_wild)
        return;
    settings->SetStringPreference(FormatString(animalkeys::kSpecies, m_id), GetSpeciesName(), false);
    WriteInt(animalkeys::kClimbXp, m_id, m_climbXp);
    WriteInt(animalkeys::kDigXp, m_id, m_digXp);
    WriteInt(animalkeys::kHappiness, m_id, m_happiness);
    WriteInt(animalkeys::kHappinessCounter, m_id, m_happinessCounter);
    WriteInt(animalkeys::kCharmXp, m_id, m_charmXp);
    WriteInt(animalkeys::kIncubation, m_id, m_incubationLeft);
    const int slots = GetCollarSlots();
    // The slots past the worn collars are emptied, so that a collar taken off does not come back at the
    // next load (a slot opened later then starts empty too).
    for (int i = 0; i < slots; ++i)
        settings->SetStringPreference(FormatString(animalkeys::kCollar, m_id, i),
                                      i < static_cast<int>(m_collars.size()) ? m_collars[size_t(i)]->GetName()
                                                                             : TSharedString(),
                                      false);
}

// Saves under the new id at once. The keys of the old id are left as they are, so whoever
// renumbers records has to deal with those.
void TAnimalStats::SetId(int id)
{
    m_id = id;
    Save();
}

TSharedString TAnimalStats::GetSpeciesName() const
{
    return m_species ? m_species->name : TSharedString();
}

int TAnimalStats::GetDigLevel() const
{
    return Pets()->GetLevel(kSkillDig, m_digXp);
}

int TAnimalStats::GetClimbLevel() const
{
    return Pets()->GetLevel(kSkillClimb, m_climbXp);
}

int TAnimalStats::GetCharmLevel() const
{
    return Pets()->GetLevel(kSkillCharm, m_charmXp);
}

bool TAnimalStats::IsDigMaxed() const
{
    return GetDigLevel() >= Pets()->GetMaxDigLevel();
}

bool TAnimalStats::IsClimbMaxed() const
{
    return GetClimbLevel() >= Pets()->GetMaxClimbLevel();
}

bool TAnimalStats::IsCharmMaxed() const
{
    return GetCharmLevel() >= Pets()->GetMaxHappinessLevel();
}

// Progress from the start of the current level to the next, for a level's bar. With a level that
// begins at 100, a span of 50 and 120 experience the answer is 20 / 50 = 0.4. The highest level
// has no next one and reads as full, and a span of 0 answers 0 instead of dividing by it.
float TAnimalStats::XpFraction(int kind, int xp, int level, int highest) const
{
    if (level >= highest)
        return 1.0f;
    const int span = Pets()->GetLevelSpan(kind, level);
    if (span == 0)
        return 0.0f;
    return static_cast<float>(xp - Pets()->GetLevelThreshold(kind, level)) / static_cast<float>(span);
}

float TAnimalStats::GetDigXpFraction() const
{
    return XpFraction(kSkillDig, m_digXp, GetDigLevel(), Pets()->GetMaxDigLevel());
}

float TAnimalStats::GetClimbXpFraction() const
{
    return XpFraction(kSkillClimb, m_climbXp, GetClimbLevel(), Pets()->GetMaxClimbLevel());
}

float TAnimalStats::GetCharmXpFraction() const
{
    return XpFraction(kSkillCharm, m_charmXp, GetCharmLevel(), Pets()->GetMaxHappinessLevel());
}

// Depends on both the charm level and the worn collars, so the same stored happiness can mean a
// different fraction after either changes. The collars' result is cut to a whole number.
int TAnimalStats::GetMaxHappiness() const
{
    return static_cast<int>(ApplyCollars(
        kCollarStatMaxXp, static_cast<float>(Pets()->GetMaxHappiness(m_wild, m_species, GetCharmLevel()))));
}

float TAnimalStats::GetHappinessFraction() const
{
    const int maximum = GetMaxHappiness();
    return maximum <= 0 ? 0.0f : static_cast<float>(m_happiness) / static_cast<float>(maximum);
}

// Compares with at least, not equal: taking off a collar can lower the maximum below the happiness
// already stored.
bool TAnimalStats::IsHappinessFull() const
{
    return m_happiness >= GetMaxHappiness();
}

int TAnimalStats::GetDigSkill() const
{
    return TPetLibrary::LevelOf(
        static_cast<int>(ApplyCollars(kCollarStatDigXp, static_cast<float>(GetDigLevel()))));
}

// The collars raise the level before the library turns it into a height, so their help does not
// touch the stored experience. GetClimbTime uses the bare level instead.
int TAnimalStats::GetClimbHeight() const
{
    return Pets()->GetClimbHeight(
        static_cast<int>(ApplyCollars(kCollarStatClimb, static_cast<float>(GetClimbLevel()))));
}

// Without a species the library is given 0 as the species' own dig time.
int TAnimalStats::GetDigTime(int strength) const
{
    return Pets()->GetDigTime(GetDigLevel(), strength, m_species ? m_species->digTime : 0);
}

float TAnimalStats::GetClimbTime(int height) const
{
    return Pets()->GetClimbTime(GetClimbLevel(), height, m_species ? m_species->climbSpeed : 0.0f);
}

float TAnimalStats::GetDamageMultiplier() const
{
    return m_wild ? Pets()->GetWildDamageMultiplier() : 1.0f;
}

float TAnimalStats::GetFruitDropChance() const
{
    return Pets()->GetFruitDropChance(GetHappinessFraction());
}

int TAnimalStats::GetIncubationLeft() const
{
    // The countdown can carry the field below 0: 500 left less a step of 800 stores -300, which
    // reads as 0 here.
    return std::max(0, m_incubationLeft);
}

// The share already served: of 1000 with 250 left it is 750 / 1000 = 0.75. A level without an
// incubation time counts as done. The clamp covers a field below 0 and one above the total, which
// a saved value may hold.
float TAnimalStats::GetIncubationFraction() const
{
    const int total = Pets()->GetIncubationTime(GetCharmLevel());
    if (total <= 0)
        return 1.0f;
    return std::clamp(static_cast<float>(total - m_incubationLeft) / static_cast<float>(total), 0.0f, 1.0f);
}

int TAnimalStats::GetCollarSlots() const
{
    return Pets()->GetCollarSlots(GetCharmLevel());
}

// Appends without clearing the list. The pointers stay the economy's, and the caller must not
// delete them.
void TAnimalStats::GetCollars(std::vector<const TCollarModifier*>& out) const
{
    out.insert(out.end(), m_collars.begin(), m_collars.end());
}

// A negative amount takes happiness away, down to 0. The inner maximum keeps the upper bound from
// falling below the lower one, which the clamp requires.
void TAnimalStats::AddHappiness(int amount)
{
    m_happiness = std::clamp(m_happiness + amount, 0, std::max(0, GetMaxHappiness()));
    Save();
}

// Changes the field without saving it. The result is cut down: half of a maximum of 7 gives 3.
void TAnimalStats::SetHappinessFraction(float fraction)
{
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    m_happiness = static_cast<int>(static_cast<float>(GetMaxHappiness()) * fraction);
}

// Runs the time to the next lost point down by the elapsed milliseconds. Saving happens when
// points are lost and not on each step, so the settings are not rewritten all the time.
void TAnimalStats::UpdateHappiness(int elapsedMs)
{
    // Worked in 64 bits: a counter or a time near the ends of int must not wrap.
    long long counter = static_cast<long long>(m_happinessCounter) - elapsedMs;
    if (counter <= 0)
    {
        const int decay = Pets()->GetHappinessDecayTime(m_wild, m_species, GetCharmLevel());
        // A species whose meter never drains (logged when the library loaded).
        if (decay <= 0)
            counter = 0;
        else
        {
            // One point per decay time that has run out, all at once: the charm level, and so the decay
            // time, stays the same while the meter falls.
            const long long points = -counter / decay + 1;
            // With a decay time of 1000, a counter of 200 and 2500 elapsed, the counter stands at
            // -2300. That costs 2300 / 1000 + 1 = 3 points and leaves -2300 + 3000 = 700 until the
            // next. A counter of exactly 0 costs one point and restarts at a full decay time.
            m_happiness = static_cast<int>(std::max<long long>(0, m_happiness - points));
            counter += points * decay;
            m_happinessCounter = static_cast<int>(counter);
            Save();
            return;
        }
    }
    // The upper bound matters for a negative elapsed time, which lengthens the counter and could
    // pass the range of int.
    m_happinessCounter = static_cast<int>(std::min<long long>(counter, std::numeric_limits<int>::max()));
}

// Takes one item from the given slot and answers how much of its value the meter had room for,
// while gain receives the full value after the collars. At 90 of 100 a food worth 25 sets gain to
// 25, fills the meter and answers 10. The item is used up even when the meter is full.
int TAnimalStats::Feed(const TSharedString& item, int slot, int* gain, int* reaction)
{
    if (TInventory* inventory = WorldInventory())
        inventory->RemoveItem(TItemAmount(item, -1), slot, 1, true);
    int value = Pets()->GetFoodValue(m_species, item, reaction);
    value = static_cast<int>(ApplyCollars(kCollarStatFeed, static_cast<float>(value)));
    if (gain)
        *gain = value;
    const int maximum = GetMaxHappiness();
    m_happiness += value;
    int excess = 0;
    if (m_happiness > maximum)
    {
        excess = m_happiness - maximum;
        m_happiness = maximum;
    }
    Save();
    return value - excess;
}

// Unlike Feed this takes nothing from the inventory and leaves the collars out of the value.
int TAnimalStats::EatFruit(const TSharedString& item)
{
    const int value = Pets()->GetFoodValue(m_species, item, nullptr);
    const int before = m_happiness;
    // The limit is the larger of the current happiness and the maximum. At 95 of 100 a fruit worth
    // 10 adds 5, while at 120 of 100 it adds 0; the bare maximum as limit would have cost the
    // animal 20.
    m_happiness = std::min(m_happiness + value, std::max(m_happiness, GetMaxHappiness()));
    Save();
    return m_happiness - before;
}

// Answers whether the level rose. The reward depends on the level that the strength calls for and
// on how happy the animal is, so an unhappy pet can learn at another pace. At the highest level no
// more experience is gathered.
bool TAnimalStats::AddDigXp(int strength)
{
    bool rose = false;
    const int level = GetDigLevel();
    if (level < Pets()->GetMaxDigLevel())
    {
        const int reward =
            Pets()->GetDigXpReward(Pets()->GetDigLevelForStrength(strength), GetHappinessFraction());
        m_digXp += static_cast<int>(ApplyCollars(kCollarStatDigXp, static_cast<float>(reward)));
        // The level is worked out again from the new experience. A reward that spans several
        // levels is announced once, with the level reached.
        if (GetDigLevel() > level)
        {
            OnLevelUp(true, false, false);
            rose = true;
        }
    }
    Save();
    return rose;
}

// The same steps as for digging, with the height of the climb setting the level the reward is
// based on.
bool TAnimalStats::AddClimbXp(int height)
{
    bool rose = false;
    const int level = GetClimbLevel();
    if (level < Pets()->GetMaxClimbLevel())
    {
        const int reward =
            Pets()->GetClimbXpReward(Pets()->GetClimbLevelForHeight(height), GetHappinessFraction());
        m_climbXp += static_cast<int>(ApplyCollars(kCollarStatClimbXp, static_cast<float>(reward)));
        if (GetClimbLevel() > level)
        {
            OnLevelUp(false, true, false);
            rose = true;
        }
    }
    Save();
    return rose;
}

// The level passed in chooses the reward and is not this animal's own. A level gained here also
// changes the maximum happiness, which digging and climbing do not do.
bool TAnimalStats::AddCharmXp(int level)
{
    bool rose = false;
    const int before = GetCharmLevel();
    const int highest = Pets()->GetMaxHappinessLevel();
    if (before < highest)
    {
        // Read before the experience changes, since it serves twice: for the reward and to restore
        // the meter's share after a level-up.
        const float fraction = GetHappinessFraction();
        const int reward = Pets()->GetCharmXpReward(level, fraction);
        m_charmXp += static_cast<int>(ApplyCollars(kCollarStatEnergyXp, static_cast<float>(reward)));
        if (GetCharmLevel() > before)
        {
            OnLevelUp(false, false, true);
            // Keeps the meter at the same share of the new maximum: 50 of 100 becomes 70 of 140.
            m_happiness = static_cast<int>(static_cast<float>(GetMaxHappiness()) * fraction);
            rose = true;
        }
        // Experience past the start of the highest level is dropped, so the stored value stops
        // there.
        if (GetCharmLevel() >= highest)
            m_charmXp = Pets()->GetLevelThreshold(kSkillCharm, highest);
    }
    Save();
    return rose;
}

// Puts the collar on when a slot is free. Otherwise it stays in the bag, and the player gets
// either a notice that the pet has no slots yet or the collar window. An unknown name does nothing
// further.
void TAnimalStats::PutOnCollar(const TSharedString& name, int slot)
{
    // Set before the checks, so an attempt that puts nothing on also updates the time.
    m_lastCollarTime = GetTimer();
    const TCollarModifier* modifier = GetEconomy()->FindCollarModifier(name);
    if (!modifier)
        return;
    const int slots = GetCollarSlots();
    if (slots == 0)
    {
        DoWindowScriptString("DisplayDialog {\t\t\t\t\t'scripts/ok.lua',\t\t\t\t\tbody ='no_collar_slots',"
                             "\t\t\t\t\ttitle = ''\t\t\t\t};");
        return;
    }
    if (static_cast<int>(m_collars.size()) < slots)
    {
        if (TInventory* inventory = WorldInventory())
            inventory->RemoveItem(TItemAmount(name, -1), slot, 1, true);
        m_collars.push_back(modifier);
        // The collar has left the bag, which is saved at once: the record must not lag behind it.
        Save();
        DoWindowScriptString("OnPetCollarPutOn();");
        return;
    }
    DoWindowScriptString("DoModal('scripts/collars.lua');");
}

// An index out of range is ignored. The collars after the removed one move down by one, so indexes
// held by a caller are out of date afterwards. The collar is not put back into the inventory here.
void TAnimalStats::RemoveCollar(int index)
{
    if (index >= 0 && static_cast<size_t>(index) < m_collars.size())
    {
        m_collars.erase(m_collars.begin() + index);
        Save();
    }
}

// Starts from the full time of the current charm level. Like the countdown, it leaves saving to
// the next save of the record.
void TAnimalStats::StartIncubation()
{
    m_incubationLeft = Pets()->GetIncubationTime(GetCharmLevel());
}

void TAnimalStats::CountDownIncubation(int elapsedMs)
{
    // Time only runs forward: a negative step would push the hatching back. The time left is above 0 here,
    // so taking any int away cannot wrap.
    if (m_incubationLeft > 0 && elapsedMs > 0)
        m_incubationLeft -= elapsedMs;
}

// Each collar works on the result of the one before, in the order they were put on. Without
// collars the value comes back unchanged.
float TAnimalStats::ApplyCollars(int stat, float value) const
{
    for (const TCollarModifier* collar : m_collars)
        value = collar->Apply(stat, value);
    return value;
}

// Call this after the experience has changed, because the levels it reports are read from the
// fields. Status changes and callbacks go out just for the record of the player's own pet, while
// the medal check at the end runs for any record.
void TAnimalStats::OnLevelUp(bool dig, bool climb, bool charm)
{
    IAnimalLink* link = GetAnimalLink();
    TPlayer* player = link ? link->GetPlayer() : nullptr;
    TPet* pet = player ? player->GetPet() : nullptr;
    if (pet && pet->GetStats() == this)
    {
        struct TEvent
        {
            bool set;
            const char* status;
            const char* callback;
            int level, highest;
        };
        TPetLibrary* pets = Pets();
        // All three rows are filled in with the current levels, but only those whose flag was
        // passed are sent.
        const TEvent events[] = {
            {dig, "PetDigLevelUp", "OnDigLevelUp(%f, %f, %s);", GetDigLevel(), pets->GetMaxDigLevel()},
            {climb, "PetClimbLevelUp", "OnClimbLevelUp(%f, %f, %s);", GetClimbLevel(),
             pets->GetMaxClimbLevel()},
            {charm, "PetCharmLevelUp", "OnHappinessLevelUp(%f, %f, %s);", GetCharmLevel(),
             pets->GetMaxHappinessLevel()}};
        const TVec2 at = pet->GetPosition();
        for (const TEvent& event : events)
        {
            if (!event.set)
                continue;
            if (TGameState* state = TGameState::Get())
            {
                // The three calls belong together and keep this order: the value is added between
                // the beginning and the end of the same status. Levels count from 0 here, so level
                // 2 is sent as 3.
                state->SetState("begin-status", event.status);
                state->SetStateInt("add-value", event.level + 1);
                state->SetState("end-status", event.status);
            }
            // The script gets the pet's world position and whether the highest level has now been
            // reached.
            DoWindowScriptString(
                FormatString(event.callback, at.x, at.y, event.level == event.highest ? "true" : "false"));
        }
    }
    DoWindowScriptString("CheckForMedal(kMedal_PetTrainer);");
}

// The fraction has to be taken before the experience is replaced, as the new charm level may bring
// another maximum. Saving and announcing are left to the caller.
void TAnimalStats::SetCharmXpKeepingHappiness(int xp)
{
    const float fraction = GetHappinessFraction();
    m_charmXp = xp;
    m_happiness = static_cast<int>(static_cast<float>(GetMaxHappiness()) * fraction);
}

// Limits the level to 0 up to the highest and sets the experience to its start, dropping partial
// progress. The level-up is announced even when the level stays the same or falls.
void TAnimalStats::SetDigLevel(int level)
{
    level = std::max(0, std::min(level, Pets()->GetMaxDigLevel()));
    m_digXp = Pets()->GetLevelThreshold(kSkillDig, level);
    OnLevelUp(true, false, false);
    Save();
}

void TAnimalStats::SetClimbLevel(int level)
{
    level = std::max(0, std::min(level, Pets()->GetMaxClimbLevel()));
    m_climbXp = Pets()->GetLevelThreshold(kSkillClimb, level);
    OnLevelUp(false, true, false);
    Save();
}

// Limits the level in the same way and keeps the meter's share of the maximum, so a full pet stays
// full.
void TAnimalStats::SetCharmLevel(int level)
{
    level = std::max(0, std::min(level, Pets()->GetMaxHappinessLevel()));
    SetCharmXpKeepingHappiness(Pets()->GetLevelThreshold(kSkillCharm, level));
    OnLevelUp(false, false, true);
}

// Moves the experience to the start of the next level, so progress already made is absorbed and
// not added on top: with levels starting at 100 and 250, an animal at 180 goes to 250. At the
// highest level nothing changes, nothing is announced and the answer is false.
bool TAnimalStats::RaiseDigLevel()
{
    const int level = GetDigLevel();
    if (level >= Pets()->GetMaxDigLevel())
        return false;
    m_digXp = Pets()->GetLevelThreshold(kSkillDig, level + 1);
    OnLevelUp(true, false, false);
    Save();
    return true;
}

// Works as for digging, with the climb experience and its own highest level.
bool TAnimalStats::RaiseClimbLevel()
{
    const int level = GetClimbLevel();
    if (level >= Pets()->GetMaxClimbLevel())
        return false;
    m_climbXp = Pets()->GetLevelThreshold(kSkillClimb, level + 1);
    OnLevelUp(false, true, false);
    Save();
    return true;
}

bool TAnimalStats::RaiseCharmLevel()
{
    const int level = GetCharmLevel();
    if (level >= Pets()->GetMaxHappinessLevel())
        return false;
    // Goes through the helper because a higher charm level can raise the maximum happiness, and a
    // plain change of experience would make the meter drop.
    SetCharmXpKeepingHappiness(Pets()->GetLevelThreshold(kSkillCharm, level + 1));
    OnLevelUp(false, false, true);
    Save();
    return true;
}
