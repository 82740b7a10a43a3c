// The start-up window and its three own loading steps: sounds, item pictures and pet models.
#include "shell/startup.h"

#include "common/gameutils.h"
#include "common/scriptstate.h"
#include "core/base/application.h"
#include "core/base/log.h"
#include "core/compat40/assetmap40.h"
#include "core/files/fileindex.h"
#include "core/render/enginefunctions.h"
#include "core/render/texture.h"
#include "core/sound/sound.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"
#include "shell/loadingsteps.h"

using namespace TS50;

namespace
{
// Runs the start-up window: an animated model and a loading bar are shown while the loading steps
// fill a shared asset map. The constructor collects the steps and computes their weights, and
// PostChildrenInit sets up the model and the bar from the style and starts the timer. Each tick
// then advances the animation, runs a slice of loading and moves the bar, until the steps are
// finished and the script is told to pop the dialog. The sound and item steps load one file per
// call.
constexpr int kEffectsGroup = 0;
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

// The start time of the window, read by its destructor.
int g_startupStart = 0;

// The cursor starts empty and is moved on by each call, so the loop visits one file at a time
// until none is left.
int CountFiles(const char* folder, bool recursive)
{
    int count = 0;
    TSharedString cursor;
    while (NextFileInFolder(folder, cursor, recursive))
        ++count;
    return count;
}
} // namespace

TS40::TAssetMap40& GetStartupAssetMap()
{
    // Made on the first call and kept until the program ends, so the assets outlive the start-up
    // window that loaded them.
    static TS40::TAssetMap40 assets;
    return assets;
}

// ---------------------------------------------------------------------------------------------------------
// The start-up's own steps

int TSoundLoader::GetWeight()
{
    // Must walk the same folder in the same way as Load, which reports one unit per file;
    // otherwise the weight and the units done would not agree.
    return CountFiles("audio/sfx", false);
}

bool TSoundLoader::Load(int& units)
{
    units = 0;
    // m_file is both the cursor and the file to load, so it has to keep its value between calls.
    // Running out of files ends the step with no units.
    if (!NextFileInFolder("audio/sfx", m_file, false))
        return true;
    // Counted before the file is tried, so one that gives no sound still moves the progress on.
    units = 1;
    if (std::shared_ptr<TSound> sound = LoadGroupSound(m_file, kEffectsGroup, true))
        m_assets->AddAsset(m_file, true, sound);
    return false;
}

int TItemLoader::GetWeight()
{
    return CountFiles("items", true);
}

bool TItemLoader::Load(int& units)
{
    units = 0;
    if (!NextFileInFolder("items", m_file, true))
        return true;
    units = 1;
    if (HasImageExtension(m_file))
    {
        // Cuts the dot and a three-letter extension: "hat.png" has 7 characters and leaves "hat".
        // The asset is stored under this shorter name.
        const TSharedString name = m_file.Substring(0, m_file.Length() - 4);
        if (TTexturePtr texture = GetTexture(name))
            m_assets->AddAsset(name, true, texture);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// The window

TWindow* TStartup::Create()
{
    return new TStartup();
}

TClassId TStartup::ClassId()
{
    return MakeClassId(&TStartup::Create);
}

bool TStartup::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

TStartup::TStartup()
{
    // The steps must be in place before their weights are computed. The clock starts last, so the
    // logged time leaves out the counting of files.
    AddStartupSteps(m_steps, &GetStartupAssetMap());
    m_steps.ComputeWeights();
    g_startupStart = GetTimer();
}

TStartup::~TStartup()
{
    LogMessage("STARTUP TIME: %d", GetTimer() - g_startupStart);
}

void TStartup::PostChildrenInit(TWindowStyle& style)
{
    LogMessage(FormatString(EscapePercent("Starting startup load...")));
    m_camera.Load("config/camera.xml");
    TWindow::PostChildrenInit(style);

    const TSharedString model = style.GetString("model", "");
    m_model = TAnimatedModelSprite::Create(0, model);
    // The model is given the address of the window's own camera, which was loaded above and must
    // last as long as the model uses it.
    m_model->SetCamera(&m_camera);

    TSharedString textures[4];
    TColor tints[4];
    int layers = 0;
    for (int i = 1; i <= 4; ++i)
    {
        const TSharedString texture = style.GetString(TSharedString::Printf("texture%d", i).CStr(), "");
        // Layers must be numbered without gaps: with texture1, texture2 and texture4 set, only the
        // first two are used.
        if (texture.IsEmpty())
            break;
        TColor tint =
            style.GetColor(TSharedString::Printf("tint%d", i).CStr(), TColor(0.0f, 0.0f, 0.0f, 1.0f));
        // A tint without alpha marks the layer untinted.
        if (tint.a == 0.0f)
            tint.r = -1.0f;
        textures[layers] = texture;
        tints[layers] = tint;
        ++layers;
    }
    m_model->GetModel()->AddMesh(model, textures, tints, layers);

    double fps = style.GetNumber("fps", 0.0);
    // Keeps the division below from a zero or negative rate. At 15 frames a second the longest
    // tick is 66 ms, the fraction being cut off.
    if (fps <= 0.0)
        fps = 1.0;
    SetSpritePosition(m_model.get(), TVec2(static_cast<float>(style.GetNumber("modelx", 0.0)),
                                           static_cast<float>(style.GetNumber("modely", 0.0))));
    m_longestTick = static_cast<uint32_t>(1000.0 / fps);
    m_model->SetYaw(static_cast<float>(style.GetNumber("rotation", 0.0)) * kDegreesToRadians);
    m_model->GetModel()->PlayAnimation(style.GetString("anim", ""), static_cast<float>(fps));

    m_bar.Attach(FindChild("loadingbar", -1));
    UpdateBar(0.0f);
    SetTimer(16, 1);
}

void TStartup::Draw()
{
    // Loading waits for this flag, so the window has been drawn once before a slow step can hold
    // up the timer.
    m_drawn = true;
    if (m_model)
        m_model->Draw(TDrawParams(TVec2(400.0f, 300.0f), 1.0f, 1.0f), -1);
}

bool TStartup::OnTimer()
{
    const uint32_t elapsed = m_clock.Take(this, true, m_longestTick);
    const float seconds = static_cast<float>(elapsed) / 1000.0f;
    if (m_model)
        m_model->GetModel()->AdvanceAnimation(seconds);
    if (m_drawn)
        m_steps.RunSlice([](int index) { LogMessage("Start up load %d done...", index); });
    UpdateBar(seconds);
    // Kept in a local because the return value is still needed after the window may be gone.
    const bool finished = m_steps.IsFinished();
    // Popping the dialog may delete this window: nothing of it is touched afterwards.
    if (finished)
        DoWindowScriptString("PopModal('startup');");
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
    return !finished;
}

void TStartup::UpdateBar(float seconds)
{
    m_bar.Update(m_steps.GetFraction(), seconds);
}
