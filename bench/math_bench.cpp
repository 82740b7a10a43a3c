// The per-sprite path of a 2D frame (compose with the parent, place four corners) and the 3D matrix work
// of skinning and animation.
#include "core/base/drawparams.h"
#include "core/base/quaternion.h"

#include <benchmark/benchmark.h>

using namespace TS50;

static void BM_SpriteComposeAndCorners(benchmark::State& state)
{
    TDrawParams parent(TVec2(400.0f, 300.0f), 0.8f, 1.5f, kDrawFlipX);
    parent.transform.Rotate(0.3f);
    TDrawParams child(TVec2(12.0f, -7.0f), 0.5f, 2.0f, kDrawRegistration);
    const TVec2 corners[4] = {TVec2(-32, -16), TVec2(32, -16), TVec2(32, 16), TVec2(-32, 16)};
    for (auto _ : state)
    {
        // One pass is one sprite: a single composition, then four corners through the same result.
        const TDrawParams p = child.Concat(parent);
        for (const TVec2& c : corners)
            benchmark::DoNotOptimize(TMat3::TransformPoint(c, p.transform));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SpriteComposeAndCorners);

static void BM_Mat4Multiply(benchmark::State& state)
{
    TMat4 a;
    a.RotateYawPitchRoll(0.1f, 0.2f, 0.3f);
    TMat4 b;
    b.RotateAxis(TVec3(0.0f, 0.6f, 0.8f), 1.1f);
    for (auto _ : state)
    {
        // The product goes back into a, so each pass needs the one before and cannot be moved out
        // of the loop. Both factors are rotations, so the entries do not grow from pass to pass,
        // apart from rounding.
        TMat4::Multiply(a, a, b);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_Mat4Multiply);

static void BM_Mat4Inverse(benchmark::State& state)
{
    TMat4 m;
    m.RotateYawPitchRoll(0.1f, 0.2f, 0.3f);
    m.Translate(TVec3(1.0f, 2.0f, 3.0f));
    TMat4 out;
    for (auto _ : state)
    {
        m.Inverse(out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Mat4Inverse);

static void BM_QuatSlerpToMatrix(benchmark::State& state)
{
    // Both are unit quaternions, 45 degrees about y and 120 degrees about (1, 1, 1). Their dot
    // product is about 0.65, so they are neither nearly parallel nor opposed.
    const TQuat a(0.0f, 0.38268343f, 0.0f, 0.92387953f);
    const TQuat b(0.5f, 0.5f, 0.5f, 0.5f);
    float t = 0.0f;
    TQuat q;
    TMat4 m;
    for (auto _ : state)
    {
        TQuat::Slerp(q, a, b, t);
        q.ToMatrix(m);
        benchmark::DoNotOptimize(m);
        // Sweeps t from 0 to 1 in about a thousand passes, then starts again, so the time is an
        // average over the arc.
        t = t < 1.0f ? t + 0.001f : 0.0f;
    }
}
BENCHMARK(BM_QuatSlerpToMatrix);
