// The camera through which a game model is drawn at a screen point: view, perspective and pixel offset.
#pragma once

#include "core/base/matrix.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/files/xmlnode.h"

// Read from an element whose children "x", "y", "z", "yaw", "pitch", "roll", "fov", "near", "far",
// "xoffset" and "yoffset" hold numbers; angles, field of view and both planes are written in degrees
// (a near plane of 0.1 reads 5.729578). The view and projection follow the renderer's row vectors; they
// are rebuilt on every ApplyAt, so one camera serves any number of sprites. Main thread, inside a draw.
class TCameraSettings
{
public:
    // Reads the root element "camera" of the file; a file without it leaves the settings as they are.
    void Load(const TS50::TSharedString& fileName);
    // Every value from the element's children (a missing child reads 0); nothing for a null element. A far
    // plane not beyond the near plane keeps 0.1 and 100, logged with the source's name.
    void Parse(const TS34::TXmlNode* element, const TS50::TSharedString& source = TS50::TSharedString());
    // Places the model as if the viewport had this size (the icon windows' own size).
    void SetViewportSize(int width, int height);
    void UpdateMatrices();
    // Sets the renderer's projection and view so that the model's origin is drawn at the screen point.
    void ApplyAt(const TS50::TVec2& point);

    const TS50::TMat4& GetProjection() const { return m_projection; }
    const TS50::TMat4& GetView() const { return m_view; }
    const TS50::TVec2& GetOriginShift() const { return m_originShift; }

    TS50::TVec3 m_position;
    float m_yaw = 0.0f, m_pitch = 0.0f, m_roll = 0.0f;
    float m_near = 0.1f;
    float m_far = 100.0f;
    float m_fieldOfView = 0.7853982f;
    TS50::TVec2 m_offset;

private:
    TS50::TMat4 m_projection;
    TS50::TMat4 m_view;
    TS50::TVec2 m_originShift;
    bool m_fixedViewport = false;
    int m_fixedWidth = 0, m_fixedHeight = 0;
};
