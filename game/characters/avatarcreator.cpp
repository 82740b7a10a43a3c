// The avatar creator: the new player picks gender, clothes and colours slot by slot on a turning model, and
// the confirmation shows the look.
#include "characters/avatarcreator.h"
#include "common/dialogparts.h"

#include "characters/avatarlibrary.h"
#include "characters/human.h"
#include "common/gameutils.h"
#include "common/scriptstate.h"
#include "common/spreadsheet.h"
#include "common/usersettings.h"
#include "core/base/log.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "core/script/luabind.h"
#include "core/script/luaobjectwrapper.h"
#include "core/window/button.h"
#include "core/window/classid.h"
#include "core/window/message.h"
#include "core/window/modalwindow.h"
#include "core/window/slider.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"
#include "world/model/animatedmodelsprite.h"

#include <cmath>

using namespace TS50;

namespace
{
constexpr int kFrameMs = 16;
constexpr float kPi = 3.14159265f;
constexpr uint32_t kShown = kWinEnabled | kWinVisible;
TAvatarCreator::TClothingIdGiver g_giveClothingIds = nullptr;

const char* Skeleton(int gender)
{
    return gender != 0 ? "3d/avatar/m_skin_naked" : "3d/avatar/f_skin_naked";
}

int ModalTime(const TWindow* window)
{
    const TModalWindow* modal = window->GetModalParent();
    const TClockPtr clock = modal ? modal->GetClock() : nullptr;
    return clock ? clock->GetTime() : 0;
}

void Show(TWindow* window, bool shown)
{
    if (!window)
        return;
    if (shown)
        window->AddFlags(kShown);
    else
        window->RemoveFlags(kShown);
}

bool SameLook(const TClothingPart& a, const TClothingPart& b)
{
    if (a.model != b.model || a.texture != b.texture)
        return false;
    for (int i = 0; i < 4; ++i)
        if (a.tints[i] != b.tints[i])
            return false;
    return true;
}

// "3-1-2": 1-based palette colours per layer, stored from 0; layers the cell leaves out stay untinted.
void ParseTints(const TSharedString& cell, int* tints)
{
    for (int i = 0; i < 4; ++i)
        tints[i] = -1;
    const std::string text = cell.CStr();
    size_t start = 0;
    for (int layer = 0; layer < 4 && start <= text.size(); ++layer)
    {
        const size_t dash = text.find('-', start);
        const std::string number =
            text.substr(start, dash == std::string::npos ? std::string::npos : dash - start);
        tints[layer] = std::atoi(number.c_str()) - 1;
        if (dash == std::string::npos)
            break;
        start = dash + 1;
    }
}

std::shared_ptr<TAnimatedModelSprite> DressedSprite(const TOutfit& outfit, TCameraSettings* camera)
{
    std::shared_ptr<TAnimatedModelSprite> sprite = TAnimatedModelSprite::Create(0, Skeleton(outfit.gender));
    if (TAvatarLibrary* library = TAvatarLibrary::GetInstance())
        library->DressModel(sprite->GetModel(), outfit, nullptr);
    sprite->SetCamera(camera);
    return sprite;
}

// The facade's Begin3d, not the renderer's: it makes the default 3D effect current, whose depth test
// keeps the hair behind the face; under the renderer's own the window's 2D effect, with no depth test,
// would stay current and every part would paint over the ones drawn before it.
void DrawSprite(const std::shared_ptr<TAnimatedModelSprite>& sprite, const TVec2& at)
{
    if (!sprite || !GetFrontRenderer() || !Begin3d())
        return;
    sprite->Draw(TDrawParams(at), -1);
    End3d();
}
} // namespace

void CopyLinkedTints(TOutfit& outfit)
{
    for (int i = 0; i < 4; ++i)
    {
        outfit.parts[kOutfitFacialHair].tints[i] = outfit.parts[kOutfitHair].tints[i];
        outfit.parts[kOutfitMouth].tints[i] = outfit.parts[kOutfitSkin].tints[i];
    }
}

// ---- the choice window ----

TWindow* TAvatarCreatorChoice::Create()
{
    return new TAvatarCreatorChoice;
}
TClassId TAvatarCreatorChoice::ClassId()
{
    return MakeClassId(&TAvatarCreatorChoice::Create);
}
bool TAvatarCreatorChoice::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}
TAvatarCreatorChoice::~TAvatarCreatorChoice() = default;

void TAvatarCreatorChoice::Draw()
{
    DrawSprite(m_sprite, TVec2(float(GetWidth() / 2), float(GetHeight())));
}

// ---- the creator ----

TWindow* TAvatarCreator::Create()
{
    return new TAvatarCreator;
}
TClassId TAvatarCreator::ClassId()
{
    return MakeClassId(&TAvatarCreator::Create);
}
bool TAvatarCreator::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

TAvatarCreator::TAvatarCreator()
{
    m_choiceCamera.Load("config/createcamera.xml");
    // A creator built later takes the globals over.
    RegisterLuaApi();
}

TAvatarCreator::~TAvatarCreator()
{
    ReleaseLuaBindings(this);
}

const std::vector<TClothingPart>& TAvatarCreator::GetChoices(int gender, int slot) const
{
    static const std::vector<TClothingPart> none;
    if (gender < 0 || gender > 1 || slot < 0 || slot >= kOutfitSlots)
        return none;
    return m_choices[gender][slot];
}

TWindow* TAvatarCreator::FindSlot(int index)
{
    char name[24];
    std::snprintf(name, sizeof(name), "slot%d", index);
    return FindChild(name);
}

void TAvatarCreator::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    m_avatarPosition = TVec2(float(style.GetNumber("avposx", 0.0)), float(style.GetNumber("avposy", 0.0)));
    m_avatarScale = float(style.GetNumber("avscale", 1.0));
    m_avatar = TAnimatedModelSprite::Create(0, Skeleton(0));
    m_avatarCamera.Load("config/camera.xml");
    m_avatar->SetCamera(&m_avatarCamera);
    m_avatar->SetScale(m_avatarScale);
    if (std::unique_ptr<TLuaTable> anims = style.GetTable("avanims"))
        for (int i = 1; i <= anims->GetLength(); ++i)
            if (std::unique_ptr<TLuaTable> entry = anims->GetTableAt(i))
            {
                m_idleActions.push_back(int(entry->GetNumberAt(1, 0.0)));
                m_idleWeights.push_back(int(entry->GetNumberAt(2, 1.0)));
            }
    for (TWindow* slot = FindSlot(0); slot; slot = FindSlot(int(m_slotRects.size())))
        m_slotRects.push_back(slot->GetRect());
    m_slotsPerPage = int(m_slotRects.size());
    LoadChoices();
    SetGender(0);
    ApplyRotator();
    if (TModalWindow* modal = GetModalParent())
        modal->SetFocusWindow(this);
    SetTimer(kFrameMs, kScheduleFromRunTime);
}

void TAvatarCreator::LoadChoices()
{
    for (auto& gender : m_choices)
    {
        TClothingPart skin;
        skin.model = kSkinModel;
        skin.texture = kSkinTexture;
        gender[kOutfitSkin].push_back(skin);
        for (int slot = 0; slot < kOutfitSlots; ++slot)
            if (IsOptionalSlot(slot))
                gender[slot].push_back(TClothingPart());
    }
    TAvatarLibrary* library = TAvatarLibrary::GetInstance();
    TXmlSpreadsheet book("config/avatar.xml");
    while (book.NextRow())
    {
        book.SetColumn(1);
        const TSharedString slotName = book.GetCell("");
        const int slot = GetOutfitSlotIndex(slotName);
        if (slot >= kOutfitSlots)
            continue;
        book.SetColumn(2);
        TClothingPart part;
        part.model = book.GetCell("");
        book.SetColumn(3);
        part.texture = book.GetCell("");
        book.SetColumn(4);
        ParseTints(book.GetCell(""), part.tints);
        part.name = slotName + "_" + part.model + "_" + part.texture;
        for (int gender : {1, 0})
            if (library && library->FindTexture(gender, slotName, part.model, part.texture))
                m_choices[gender][slot].push_back(part);
    }
}

void TAvatarCreator::SetGender(int gender)
{
    m_current.gender = gender == 1 ? 1 : 0;
    const int g = m_current.gender;
    m_current.parts[kOutfitSkin].model = kSkinModel;
    m_current.parts[kOutfitSkin].texture = kSkinTexture;
    for (int slot = 1; slot < kOutfitSlots; ++slot)
    {
        if (!m_choices[g][slot].empty())
            m_current.parts[slot] = m_choices[g][slot].front();
        else
            m_current.parts[slot].model = TSharedString();
    }
    std::fill(std::begin(m_itemPageStart), std::end(m_itemPageStart), 0);
    std::fill(std::begin(m_colourPageStart), std::end(m_colourPageStart), 0);
    CopyLinkedTints(m_current);
    DressAvatar();
}

void TAvatarCreator::DressAvatar()
{
    if (!m_avatar)
        return;
    if (TAvatarLibrary* library = TAvatarLibrary::GetInstance())
        library->DressModel(m_avatar->GetModel(), m_current, nullptr);
    PickIdleAnimation();
}

void TAvatarCreator::PickIdleAnimation()
{
    if (!m_avatar || m_idleActions.empty())
        return;
    const int index = PickWeightedIndex(m_idleWeights);
    if (index < 0 || index >= int(m_idleActions.size()))
        return;
    const TSharedString animation = GetActionAnimationName(m_current.gender, m_idleActions[size_t(index)]);
    const TAvatarLibrary* library = TAvatarLibrary::GetInstance();
    m_avatar->GetModel()->PlayAnimation(animation, library ? library->GetAnimationFps(animation) : 30.0f);
}

void TAvatarCreator::SetChoiceMode(TSharedString slotName, bool colourMode)
{
    const int slot = GetOutfitSlotIndex(slotName);
    if (slot >= kOutfitSlots)
        return;
    m_slot = slot;
    m_colourMode = colourMode;
    m_pageStart = colourMode ? m_colourPageStart[slot] : m_itemPageStart[slot];
    BuildCandidates();
    ShowPage();
}

void TAvatarCreator::BuildCandidates()
{
    m_candidates.clear();
    m_dressed.clear();
    if (m_slot >= kOutfitSlots)
        return;
    const int g = m_current.gender;
    if (!m_colourMode)
    {
        for (const TClothingPart& choice : m_choices[g][m_slot])
        {
            m_candidates.push_back(m_current);
            m_candidates.back().parts[m_slot] = choice;
        }
    }
    else
    {
        const TAvatarLibrary* library = TAvatarLibrary::GetInstance();
        const TClothingPart& part = m_current.parts[m_slot];
        const TAvatarTexture* texture =
            library ? library->FindTexture(g, GetOutfitSlotName(m_slot), part.model, part.texture) : nullptr;
        int layer = -1;
        if (texture)
            for (size_t i = 0; i < texture->layers.size() && layer < 0; ++i)
                if (texture->layers[i].palette.NotEmpty())
                    layer = int(i);
        if (layer >= 0 && layer < 4)
        {
            m_colourLayer = layer;
            const int colours =
                library->GetPalettes().GetColorCount(texture->layers[size_t(layer)].palette, true);
            for (int i = 0; i < colours; ++i)
            {
                m_candidates.push_back(m_current);
                m_candidates.back().parts[m_slot].tints[layer] = i;
            }
        }
    }
    for (TOutfit& candidate : m_candidates)
        CopyLinkedTints(candidate);
    m_dressed.assign(m_candidates.size(), nullptr);
}

void TAvatarCreator::ShowPage()
{
    int index = m_pageStart;
    for (int i = 0; i < m_slotsPerPage; ++i, ++index)
    {
        TWindow* slot = FindSlot(i);
        if (!slot)
            continue;
        const bool shown = index >= 0 && index < int(m_candidates.size());
        Show(slot, shown);
        if (!shown)
            continue;
        const TOutfit& candidate = m_candidates[size_t(index)];
        std::shared_ptr<TAnimatedModelSprite>& dressed = m_dressed[size_t(index)];
        if (!dressed)
            dressed = DressedSprite(candidate, &m_choiceCamera);
        if (TAvatarCreatorChoice* choice = WindowCast<TAvatarCreatorChoice>(slot->FindChild("choice")))
            choice->SetSprite(dressed);
        if (TButton* button = WindowCast<TButton>(slot))
            button->SetToggleState(m_slot < kOutfitSlots &&
                                   SameLook(candidate.parts[m_slot], m_current.parts[m_slot]));
    }
    Show(FindChild("previous"), m_pageStart >= 1);
    Show(FindChild("next"), m_pageStart + m_slotsPerPage < int(m_candidates.size()));
    ArrangeSlots();
}

void TAvatarCreator::ArrangeSlots()
{
    for (int i = 0; i < m_slotsPerPage; ++i)
    {
        TWindow* slot = FindSlot(i);
        if (!slot)
            continue;
        const TRect& own = m_slotRects[size_t(i)];
        int gap = 0, hidden = 0;
        bool first = true;
        for (int j = i + 1; j < m_slotsPerPage; ++j)
        {
            if (m_slotRects[size_t(j)].top != own.top)
                continue;
            if (first)
                gap = m_slotRects[size_t(j)].left - own.left - own.Width();
            first = false;
            const TWindow* later = FindSlot(j);
            if (later && (later->GetFlags() & kShown) == 0)
                ++hidden;
        }
        slot->MoveTo(own.left + hidden * (gap / 2 + own.Width() / 2), own.top);
    }
}

void TAvatarCreator::DoChoice(int index)
{
    const int chosen = m_pageStart + index;
    if (m_slot >= kOutfitSlots || chosen < 0 || chosen >= int(m_candidates.size()))
        return;
    m_current.parts[m_slot] = m_candidates[size_t(chosen)].parts[m_slot];
    CopyLinkedTints(m_current);
    if (!m_colourMode)
        m_itemPageStart[m_slot] = m_pageStart;
    else
    {
        // Later item pages show the chosen colours.
        for (TClothingPart& choice : m_choices[m_current.gender][m_slot])
            std::copy(std::begin(m_current.parts[m_slot].tints), std::end(m_current.parts[m_slot].tints),
                      std::begin(choice.tints));
        m_colourPageStart[m_slot] = m_pageStart;
    }
    DressAvatar();
}

void TAvatarCreator::PreviousChoicePage()
{
    m_pageStart = std::max(0, m_pageStart - m_slotsPerPage);
    ShowPage();
}

void TAvatarCreator::NextChoicePage()
{
    m_pageStart += m_slotsPerPage;
    ShowPage();
}

void TAvatarCreator::SetClothingIdGiver(TClothingIdGiver giver)
{
    g_giveClothingIds = giver;
}

void TAvatarCreator::SaveAvatarChoices()
{
    if (g_giveClothingIds)
        g_giveClothingIds(m_current);
    TAvatarLibrary::SaveOutfit("player", m_current, true);
}

void TAvatarCreator::ApplyRotator()
{
    const TSlider* slider = WindowCast<TSlider>(FindChild("avatarrotator"));
    if (m_avatar && slider)
        m_avatar->SetYaw(kPi - 2.0f * kPi * slider->GetValue());
}

bool TAvatarCreator::OnMessage(TMessage* message)
{
    if (!message || message->GetType() != kMsgSliderValChanged)
        return false;
    ApplyRotator();
    return true;
}

bool TAvatarCreator::OnTimer()
{
    const int now = ModalTime(this);
    if (m_ticked && m_avatar)
    {
        if (m_avatar->GetModel()->AdvanceAnimation(float(now - m_lastTime) / 1000.0f))
            PickIdleAnimation();
    }
    m_lastTime = now;
    m_ticked = true;
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
    return true;
}

bool TAvatarCreator::OnChar(const TSharedString& text)
{
    if ((text == "R" || text == "r") && TUserSettings::IsCheatMode())
        DoWindowScriptString("PopModal('createavatar'); DoModal('scripts/createavatar.lua');");
    return false;
}

void TAvatarCreator::Draw()
{
    DrawSprite(m_avatar, m_avatarPosition);
}

// ---- the confirmation ----

TWindow* TAvatarConfirm::Create()
{
    return new TAvatarConfirm;
}
TClassId TAvatarConfirm::ClassId()
{
    return MakeClassId(&TAvatarConfirm::Create);
}
bool TAvatarConfirm::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}
TAvatarConfirm::~TAvatarConfirm() = default;

void TAvatarConfirm::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    m_avatarPosition = TVec2(float(style.GetNumber("avposx", 0.0)), float(style.GetNumber("avposy", 0.0)));
    m_turnRate = float(style.GetNumber("avrot", 0.0));
    if (const TAvatarCreator* creator = WindowCast<TAvatarCreator>(FindUnderRoot("createavatar_win")))
    {
        m_camera.Load("config/camera.xml");
        m_avatar = DressedSprite(creator->GetCurrentOutfit(), &m_camera);
    }
    SetTimer(kFrameMs, kScheduleFromRunTime);
}

bool TAvatarConfirm::OnTimer()
{
    const int now = ModalTime(this);
    if (m_ticked && m_avatar)
    {
        constexpr float kTurn = 6.2831855f;
        float yaw = m_avatar->GetYaw() + float(now - m_lastTime) / 1000.0f * m_turnRate;
        while (yaw > kTurn)
            yaw -= kTurn;
        m_avatar->SetYaw(yaw);
    }
    m_lastTime = now;
    m_ticked = true;
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
    return true;
}

void TAvatarConfirm::Draw()
{
    if (!m_avatar)
        return;
    TRenderer* renderer = GetFrontRenderer();
    const TRect screen(0, 0, 800, 600);
    renderer->PushViewport(screen);
    renderer->PushClipRect(screen);
    DrawSprite(m_avatar, m_avatarPosition);
    renderer->PopClipRect();
    renderer->PopViewport();
}
