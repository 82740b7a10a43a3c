// Camera settings of the game's models: the camera element, and the view and projection that put a
// model's origin on a screen point.
#include "world/model/camerasettings.h"

#include "core/base/log.h"
#include "core/render/renderer.h"

#include <cmath>

using namespace TS50;
using TS34::TXmlNode;

namespace
{
constexpr float kDegrees = 3.14159265f / 180.0f;

float Child(const TXmlNode& element, const char* name)
{
    return element.GetChildValue(name).ToFloat();
}
} // namespace

void TCameraSettings::Load(const TSharedString& fileName)
{
    TXmlNode document;
    ParseXmlFile(fileName, document);
    if (const TXmlNode* camera = document.FindChild("camera"))
        Parse(camera, fileName);
}

void TCameraSettings::Parse(const TXmlNode* element, const TSharedString& source)
{
    if (!element)
        return;
    m_position = TVec3(Child(*element, "x"), Child(*element, "y"), Child(*element, "z"));
    m_yaw = Child(*element, "yaw") * kDegrees;
    m_pitch = Child(*element, "pitch") * kDegrees;
    m_roll = Child(*element, "roll") * kDegrees;
    m_fieldOfView = Child(*element, "fov") * kDegrees;
    // The planes are written in the units of the angles.
    m_near = Child(*element, "near") * kDegrees;
    m_far = Child(*element, "far") * kDegrees;
    m_offset = TVec2(Child(*element, "xoffset"), Child(*element, "yoffset"));
    // A value that is no finite number would make every matrix, and so every model's screen rectangle,
    // undefined.
    float* const values[] = {&m_position.x,  &m_position.y, &m_position.z, &m_yaw,      &m_pitch,   &m_roll,
                             &m_fieldOfView, &m_near,       &m_far,        &m_offset.x, &m_offset.y};
    bool finite = true;
    for (float* value : values)
        if (!std::isfinite(*value))
        {
            finite = false;
            *value = 0.0f;
        }
    if (!finite)
        LogMessage("Camera %s holds values that are no finite numbers: 0 is used for them.", source);
    // A field of view near 0 (or a flipped byte there) makes a model's rectangle cover millions of cells of
    // the hit grid; near 180 degrees it turns the view inside out.
    constexpr int kNarrowest = 1, kWidest = 179, kDefault = 45;
    if (!(m_fieldOfView >= float(kNarrowest) * kDegrees && m_fieldOfView <= float(kWidest) * kDegrees))
    {
        LogMessage("Camera %s has a field of view of %f degrees, outside %d to %d: %d is used.", source,
                   m_fieldOfView / kDegrees, kNarrowest, kWidest, kDefault);
        m_fieldOfView = float(kDefault) * kDegrees;
    }
    // Without a depth range the projection divides zero by zero and every model vanishes.
    if (!(m_far > m_near))
    {
        LogMessage("Camera %s has no depth range (near %f, far %f): 0.1 and 100 are used.", source, m_near,
                   m_far);
        m_near = 0.1f;
        m_far = 100.0f;
    }
}

void TCameraSettings::SetViewportSize(int width, int height)
{
    m_fixedViewport = true;
    m_fixedWidth = width;
    m_fixedHeight = height;
}

void TCameraSettings::UpdateMatrices()
{
    TRenderer* renderer = GetFrontRenderer();
    const TRect viewport = renderer->GetViewport();
    float w = float(viewport.right - viewport.left), h = float(viewport.bottom - viewport.top);
    const TRect clip = renderer->GetClipRect();
    const float clipHeight = float(clip.bottom - clip.top);
    float fov = m_fieldOfView;
    if (m_fixedViewport)
    {
        w = float(m_fixedWidth);
        h = float(m_fixedHeight);
    }
    // Drawing inside a clip band narrower than the viewport keeps the model's pixel size.
    if (clipHeight > 0.0f && clipHeight < h)
    {
        fov = 2.0f * std::atan(std::tan(fov / 2.0f) * (clipHeight / h));
        h = clipHeight;
    }
    // An empty viewport has no aspect: a square one stands in.
    const float aspect = h > 0.0f && w > 0.0f ? w / h : 1.0f;
    m_projection = TMat4::PerspectiveFov(m_near, m_far, fov, aspect);

    m_view.SetIdentity();
    m_view.RotateYawPitchRoll(m_yaw, m_pitch, m_roll);
    m_view.Translate(m_position);

    TMat4 viewProjection;
    TMat4::Multiply(viewProjection, m_view, m_projection);
    TVec4 o = TMat4::Transform(TVec4(0.0f, 0.0f, 0.0f, 1.0f), viewProjection);
    if (o.w != 0.0f)
    {
        o.x /= o.w;
        o.y /= o.w;
    }
    m_originShift = TVec2(-(w / 2.0f) * o.x, (h / 2.0f) * o.y);
}

void TCameraSettings::ApplyAt(const TVec2& point)
{
    TRenderer* renderer = GetFrontRenderer();
    const TRect viewport = renderer->GetViewport();
    const float W = float(viewport.right - viewport.left);
    float H = float(viewport.bottom - viewport.top);
    TVec2 s(point.x + m_offset.x, point.y + m_offset.y);
    UpdateMatrices();
    const TRect clip = renderer->GetClipRect();
    const float clipHeight = float(clip.bottom - clip.top);
    if (clipHeight > 0.0f && clipHeight < H)
    {
        H = clipHeight;
        if (viewport.top < clip.top)
            s.y -= float(clip.top - viewport.top);
    }
    const float hw = W / 2.0f, hh = H / 2.0f;
    const float e = s.x + m_originShift.x - hw, f = s.y + m_originShift.y - hh;
    TMat4 shift;
    shift[3] = TVec4(hw != 0.0f ? e / hw : 0.0f, hh != 0.0f ? -f / hh : 0.0f, 0.0f, 1.0f);
    TMat4 projection = m_projection;
    if (m_fixedViewport && W > 0.0f && viewport.bottom > viewport.top)
        projection.Scale(float(m_fixedWidth) / W,
                         float(m_fixedHeight) / float(viewport.bottom - viewport.top), 1.0f);
    TMat4::Multiply(projection, projection, shift);
    renderer->SetProjectionTransform(projection);
    renderer->SetViewTransform(m_view);
}
