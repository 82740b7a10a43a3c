// Camera settings of the game's models: the camera element, the projection, and where ApplyAt puts the
// model's origin with offsets, clip bands and a fixed viewport.
#include "../worldtestsupport.h"
#include "world/model/camerasettings.h"

#include "core/render/renderer.h"
#include "support/testfolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

using namespace TS50;
using TS34::TXmlNode;

namespace
{
class CameraSettingsTest : public worldtest::TWorldTest
{
protected:
    void SetUp() override
    {
        TWorldTest::SetUp();
        StartGame();
        m_renderer->SetViewport(TRect(0, 0, 800, 600));
    }
    // Where the renderer's view and projection put a world point, in viewport pixels.
    TVec2 Projected(const TVec3& p) const
    {
        TMat4 m;
        TMat4::Multiply(m, m_renderer->GetViewTransform(), m_renderer->GetProjectionTransform());
        TVec4 q = TMat4::Transform(TVec4(p, 1.0f), m);
        const TRect v = m_renderer->GetViewport();
        return TVec2((q.x / q.w + 1.0f) * float(v.right - v.left) / 2.0f,
                     (1.0f - q.y / q.w) * float(v.bottom - v.top) / 2.0f);
    }
    static void ParseText(TCameraSettings& camera, const std::string& text)
    {
        TXmlNode document;
        ParseXmlString(text.c_str(), document);
        camera.Parse(document.FindChild("camera"), "test");
    }
};

const char* const kCamera = "<camera><x>0.5</x><y>-1</y><z>6</z><yaw>20</yaw><pitch>25</pitch><roll>0</roll>"
                            "<fov>40</fov><near>5.729578</near><far>5729.578</far><xoffset>0</xoffset>"
                            "<yoffset>0</yoffset></camera>";
} // namespace

TEST_F(CameraSettingsTest, TheElementReadsDegreesAndThePlanesInTheUnitsOfTheAngles)
{
    TCameraSettings camera;
    ParseText(camera, kCamera);
    EXPECT_NEAR(camera.m_near, 0.1f, 1e-6f);
    EXPECT_NEAR(camera.m_far, 100.0f, 1e-3f);
    EXPECT_NEAR(camera.m_yaw, 20.0f * 3.14159265f / 180.0f, 1e-6f);
    EXPECT_NEAR(camera.m_fieldOfView, 40.0f * 3.14159265f / 180.0f, 1e-6f);
    EXPECT_EQ(camera.m_position.z, 6.0f);

    camera.UpdateMatrices();
    const TMat4& p = camera.GetProjection();
    EXPECT_NEAR(p[2][2], 100.0f / 99.9f, 1e-4f);
    EXPECT_EQ(p[2][3], 1.0f);
    EXPECT_NEAR(p[3][2], -10.0f / 99.9f, 1e-5f);
    EXPECT_NEAR(p[1][1] / p[0][0], 800.0f / 600.0f, 1e-4f);

    // Only a few children: the rest read 0, and a camera without depth range keeps 0.1 and 100.
    TCameraSettings partial;
    ParseText(partial, "<camera><yaw>90</yaw><pitch>10</pitch><fov>30</fov></camera>");
    EXPECT_EQ(partial.m_position.x, 0.0f);
    EXPECT_EQ(partial.m_offset.y, 0.0f);
    EXPECT_NEAR(partial.m_near, 0.1f, 1e-6f);
    EXPECT_NEAR(partial.m_far, 100.0f, 1e-4f);
    EXPECT_NE(Log().find("Camera test has no depth range"), std::string::npos);

    // A file without the root keeps what the camera had; a null element changes nothing either.
    WriteAsset("config/other.xml", "<view><z>9</z></view>");
    BuildFileIndex();
    camera.Load("config/other.xml");
    camera.Parse(nullptr);
    EXPECT_EQ(camera.m_position.z, 6.0f);
}

TEST_F(CameraSettingsTest, ApplyAtPutsTheOriginOnThePointPlusTheOffset)
{
    TCameraSettings camera;
    ParseText(camera, kCamera);
    for (auto [point, offset, expected] : {std::tuple{TVec2(400, 300), TVec2(0, 0), TVec2(400, 300)},
                                           {TVec2(400, 300), TVec2(10, -20), TVec2(410, 280)},
                                           {TVec2(120, 450), TVec2(0, 0), TVec2(120, 450)}})
    {
        camera.m_offset = offset;
        camera.ApplyAt(point);
        const TVec2 at = Projected(TVec3());
        EXPECT_NEAR(at.x, expected.x, 0.01f);
        EXPECT_NEAR(at.y, expected.y, 0.01f);
    }
}

TEST_F(CameraSettingsTest, AClipBandNarrowsTheFieldOfViewAndShiftsThePoint)
{
    TCameraSettings camera;
    ParseText(camera, kCamera);
    camera.UpdateMatrices();
    const float wide = camera.GetProjection()[1][1];
    m_renderer->PushClipRect(TRect(0, 100, 800, 300));
    camera.UpdateMatrices();
    // 2 atan(tan(fov / 2) / 3): cot of the half angle grows threefold.
    EXPECT_NEAR(camera.GetProjection()[1][1], wide * 3.0f, 1e-3f);
    m_renderer->PopClipRect();

    // A fixed 64 x 64 viewport in 800 x 600: aspect 1, the projection scaled by (0.08, 0.10667, 1).
    TCameraSettings icon;
    ParseText(icon, kCamera);
    icon.SetViewportSize(64, 64);
    icon.ApplyAt(TVec2(400, 300));
    const TMat4& own = icon.GetProjection();
    EXPECT_NEAR(own[0][0], own[1][1], 1e-5f);
    const TMat4 applied = m_renderer->GetProjectionTransform();
    EXPECT_NEAR(applied[0][0], own[0][0] * 0.08f, 1e-5f);
    EXPECT_NEAR(applied[1][1], own[1][1] * 64.0f / 600.0f, 1e-5f);
}

// A damaged field of view (0, or a flipped byte there) or a value that is no number is refused with a line
// naming the file: the bundled 45 degrees stand in, so models keep a sane rectangle.
TEST_F(CameraSettingsTest, AFieldOfViewOutsideItsRangeOrAValueThatIsNoNumberIsRefusedByFile)
{
    std::ifstream in(std::string(testsupport::SourceDir()) + "/tests/game/world/data/camera-fov0.xml");
    WriteAsset("config/camera.xml", std::string(std::istreambuf_iterator<char>(in), {}));
    BuildFileIndex();
    TCameraSettings camera;
    camera.Load("config/camera.xml");
    EXPECT_NEAR(camera.m_fieldOfView, 45.0f * 3.14159265f / 180.0f, 1e-6f);
    EXPECT_NEAR(camera.m_position.y, -1.2f, 1e-6f) << "the other values are kept";
    EXPECT_NE(
        Log().find("Camera config/camera.xml has a field of view of 0.000000 degrees, outside 1 to 179: 45 "
                   "is used."),
        std::string::npos)
        << Log();
    const struct
    {
        const char* fov;
        bool kept;
    } cases[] = {{"1", true},    {"179", true},  {"0.5", false}, {"180", false},
                 {"-40", false}, {"nan", false}, {"inf", false}};
    for (const auto& c : cases)
    {
        TCameraSettings one;
        ParseText(one, std::string("<camera><fov>") + c.fov + "</fov><far>9</far></camera>");
        const float degrees = one.m_fieldOfView * 180.0f / 3.14159265f;
        EXPECT_NEAR(degrees, c.kept ? TSharedString(c.fov).ToFloat() : 45.0f, 1e-3f) << c.fov;
        EXPECT_TRUE(std::isfinite(one.m_position.x)) << c.fov;
    }
    TCameraSettings noNumber;
    ParseText(noNumber, "<camera><x>nan</x><fov>40</fov><far>9</far><yoffset>-inf</yoffset></camera>");
    EXPECT_EQ(noNumber.m_position.x, 0.0f);
    EXPECT_EQ(noNumber.m_offset.y, 0.0f);
    EXPECT_NE(Log().find("Camera test holds values that are no finite numbers: 0 is used for them."),
              std::string::npos);
}
