// Model instances: meshes with composed textures, the animation clock, posing and drawing.
#include "world/model/modelinstance.h"

#include "world/model/modelcache.h"
#include "world/model/texturemanager.h"

#include <algorithm>

using namespace TS50;

// Keeps one model's meshes, textures and animation clock, and turns the clock into a pose on a
// skeleton it shares with other instances. AdvanceAnimation moves the time, Pose converts it to
// two frames and a blend, updates the bones and skins the visible meshes, and DrawPosed draws
// them. GetPosedBounds and DrawPosed read the shared meshes, so no other instance of the model may
// pose between them and this one's Pose. Skeleton, mesh and animation pointers belong to the model
// cache and must not be used after it is destroyed.
bool ModelDrawingEnabled = true;
int ModelTrianglesDrawn = 0;

TModelInstance::TModelInstance(const TSharedString& skeletonName)
{
    SetSkeleton(skeletonName);
}

void TModelInstance::SetSkeleton(const TSharedString& name)
{
    // The meshes go first because their lists were bound to the old skeleton; the animation is
    // dropped with them. The stored animation and the clock are not touched.
    m_meshes.clear();
    m_skeletonName = name;
    m_animation = nullptr;
    m_skeleton = TModelCache::Get()->GetSkeleton(name);
}

int TModelInstance::AddMesh(const TSharedString& name, const TSharedString* layerNames, const TColor* tints,
                            int layers)
{
    TModelInstanceMesh record;
    // Ids are never reused, even after ClearMeshes, so an old id cannot hit a newer mesh.
    record.id = m_nextMeshId++;
    record.name = TModelCache::NormalizeName(name);
    record.mesh = TModelCache::Get()->GetMesh(m_skeletonName, record.name);
    record.mesh->Skin(m_skeleton);
    // A null layerNames means no layers at all. Without tints the tint list stays empty; otherwise
    // it has one entry per name.
    for (int i = 0; i < layers && layerNames; ++i)
    {
        record.layerNames.push_back(layerNames[i]);
        if (tints)
            record.layerTints.push_back(tints[i]);
    }
    TTextureManager::Get()->ComposeLayers(record.texture, record.layerNames, record.layerTints, false);
    m_meshes.push_back(std::move(record));
    return m_meshes.back().id;
}

void TModelInstance::SetMeshVisible(int id, bool visible)
{
    for (TModelInstanceMesh& record : m_meshes)
        if (record.id == id)
            record.visible = visible;
}

TSharedString TModelInstance::GetMeshName(int index) const
{
    const TModelInstanceMesh* record = GetMesh(index);
    return record ? record->name : TSharedString();
}

const TModelInstanceMesh* TModelInstance::GetMesh(int index) const
{
    return index >= 0 && index < GetMeshCount() ? &m_meshes[size_t(index)] : nullptr;
}

void TModelInstance::GetBounds(TVec3& min, TVec3& max) const
{
    bool first = true;
    for (const TModelInstanceMesh& record : m_meshes)
    {
        // An empty list has no box to add, so it must not seed the result either.
        if (record.mesh->GetCount() == 0)
            continue;
        TVec3 low, high;
        record.mesh->GetBounds(low, high);
        if (first)
        {
            min = low;
            max = high;
            first = false;
            continue;
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            min[axis] = std::min(min[axis], low[axis]);
            max[axis] = std::max(max[axis], high[axis]);
        }
    }
}

void TModelInstance::GetTextures(std::vector<TTexturePtr>& textures) const
{
    for (const TModelInstanceMesh& record : m_meshes)
        textures.push_back(record.texture);
}

void TModelInstance::PlayAnimation(const TSharedString& name, float speed)
{
    m_speed = speed;
    m_animation = TModelCache::Get()->GetAnimation(name);
    // The clock restarts even when the same animation is already playing, and a hold is released.
    m_time = 0.0f;
    m_hold = false;
}

bool TModelInstance::AdvanceAnimation(float seconds)
{
    if (m_hold)
        return false;
    m_time += seconds;
    if (!m_animation)
        return false;
    const int n = m_animation->GetFrameCount();
    // Written as a negation so that a NaN speed is caught as well. It also keeps the division
    // below away from zero.
    if (!(m_speed > 0.0f) || n <= 0)
        return true;
    // Speed is in frames per second: 10 frames at speed 5 last 2 seconds. A clock at 1.5 advanced
    // by 3 reaches 4.5, wraps twice to 0.5 and reports true.
    const float period = float(n) / m_speed;
    bool wrapped = false;
    while (period <= m_time)
    {
        m_time -= period;
        wrapped = true;
    }
    return wrapped;
}

TSharedString TModelInstance::GetAnimationName() const
{
    return m_animation ? m_animation->GetName() : TSharedString();
}

// There is a single slot, so a second call overwrites the first. The hold flag is not part of it,
// and restoring without a store gives no animation, speed 60 and time 0.
void TModelInstance::StoreAnimation()
{
    m_storedSpeed = m_speed;
    m_storedAnimation = m_animation;
    m_storedTime = m_time;
}

void TModelInstance::RestoreAnimation()
{
    m_speed = m_storedSpeed;
    m_animation = m_storedAnimation;
    m_time = m_storedTime;
}

void TModelInstance::Pose()
{
    const int n = m_animation ? m_animation->GetFrameCount() : 0;
    if (n > 0)
    {
        if (m_speed > 0.0f)
        {
            const float period = float(n) / m_speed;
            // With 10 frames over 2 seconds, time 0.5 gives f = 0.25 and position 2.5: frames 2
            // and 3, blend 0.5. Time 1.9 gives 9.5, which blends frame 9 halfway back into frame 0
            // to close the loop.
            const float f = std::min(1.0f, m_time / period);
            // A clock at or past the period holds the last frame: the pair (n, 0) would leave the shared
            // skeleton in whatever pose another instance gave it.
            const int whole = static_cast<int>(float(n) * f);
            const int a = std::min(whole, n - 1);
            const int b = a + 1 < n ? a + 1 : 0;
            const float blend = whole >= n ? 0.0f : float(n) * f - float(a);
            m_animation->Apply(*m_skeleton, a, b, blend);
        }
        else
        {
            // A speed of zero or less shows the first frame, whatever the clock says.
            m_animation->Apply(*m_skeleton, 0, 0, 0.0f);
        }
    }
    else
    {
        // Needed even with nothing to play, because another instance may have left its own pose in
        // the shared skeleton.
        m_skeleton->ResetPose();
    }
    // Runs after the local pose is complete and before skinning, which works from the updated
    // bones. Hidden meshes are skipped and keep their older positions until a Pose finds them
    // visible.
    m_skeleton->UpdateBones();
    for (const TModelInstanceMesh& record : m_meshes)
        if (record.visible)
            record.mesh->Skin(m_skeleton);
}

void TModelInstance::Draw()
{
    if (!ModelDrawingEnabled)
        return;
    // With drawing switched off the pose is skipped too, so the shared skeleton and meshes stay as
    // they were.
    Pose();
    DrawPosed();
}

void TModelInstance::DrawPosed()
{
    for (const TModelInstanceMesh& record : m_meshes)
        if (record.visible)
            ModelTrianglesDrawn += record.mesh->Draw(record.texture);
}

bool TModelInstance::GetPosedBounds(TVec3& min, TVec3& max) const
{
    bool any = false;
    for (const TModelInstanceMesh& record : m_meshes)
    {
        if (!record.visible)
            continue;
        for (int m = 0; m < record.mesh->GetCount(); ++m)
        {
            const TModelMesh* mesh = record.mesh->GetMesh(m);
            const TModelVertex* vertices = mesh->GetVertices();
            for (int i = 0; i < mesh->GetVertexCount(); ++i)
            {
                const TVec3& p = vertices[i].position;
                // The first vertex seeds both corners, so no artificial starting box can leak into
                // the result. With no visible vertex, min and max are left untouched.
                if (!any)
                {
                    min = max = p;
                    any = true;
                    continue;
                }
                for (int axis = 0; axis < 3; ++axis)
                {
                    min[axis] = std::min(min[axis], p[axis]);
                    max[axis] = std::max(max[axis], p[axis]);
                }
            }
        }
    }
    return any;
}
