/*
 * Pins the easing functions and the keyed animation curves to numbers worked out by hand. A
 * parameterised table checks the listed eases at 0, 0.5 and 1, and further tests cover what three
 * samples cannot show: how far the back ease overshoots and whether the in-out eases join up at
 * half time. The curve tests build keys, then evaluate inside, at and beyond them, including
 * empty, single-key and infinite-tangent curves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/tween/animation_curve.h"
#include "platform/tween/ease.h"

namespace platform {
namespace {

struct EaseCase {
    Ease ease;
    float atHalf;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EaseCase; without it a failure would print the raw bytes of the struct.
inline void PrintTo(const EaseCase& c, std::ostream* os) { *os << ToString(c.ease); }

class EaseTable : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseTable, StartsAtZeroEndsAtOneAndPassesTheKnownMidpoint) {
    const EaseCase c = GetParam();
    // The tight tolerance asks for true end values: a plain 2^(10(t-1)) for InExpo would give
    // about 0.00098 at 0 and fail.
    EXPECT_NEAR(EaseValue(c.ease, 0.f), 0.f, 1e-5f) << ToString(c.ease);
    EXPECT_NEAR(EaseValue(c.ease, 1.f), 1.f, 1e-5f) << ToString(c.ease);
    EXPECT_NEAR(EaseValue(c.ease, 0.5f), c.atHalf, 1e-4f) << ToString(c.ease);
}

// Midpoints worked out by hand from each curve's definition (Back overshoot 1.70158,
// Elastic amplitude 1 and period 0.3).
INSTANTIATE_TEST_SUITE_P(
    AllEases, EaseTable,
    ::testing::Values(EaseCase{Ease::Linear, 0.5f}, EaseCase{Ease::InSine, 0.2928932f},
                      EaseCase{Ease::OutSine, 0.7071068f}, EaseCase{Ease::InOutSine, 0.5f},
                      EaseCase{Ease::InQuad, 0.25f}, EaseCase{Ease::OutQuad, 0.75f},
                      EaseCase{Ease::InOutQuad, 0.5f}, EaseCase{Ease::InCubic, 0.125f},
                      EaseCase{Ease::OutCubic, 0.875f}, EaseCase{Ease::InOutCubic, 0.5f},
                      EaseCase{Ease::InQuart, 0.0625f}, EaseCase{Ease::OutQuart, 0.9375f},
                      EaseCase{Ease::InOutQuart, 0.5f}, EaseCase{Ease::InQuint, 0.03125f},
                      EaseCase{Ease::OutQuint, 0.96875f}, EaseCase{Ease::InOutQuint, 0.5f},
                      EaseCase{Ease::InExpo, 0.03125f}, EaseCase{Ease::OutExpo, 0.96875f},
                      EaseCase{Ease::InOutExpo, 0.5f}, EaseCase{Ease::InCirc, 0.1339746f},
                      EaseCase{Ease::OutCirc, 0.8660254f}, EaseCase{Ease::InOutCirc, 0.5f},
                      EaseCase{Ease::InElastic, -0.015625f}, EaseCase{Ease::OutElastic, 1.015625f},
                      EaseCase{Ease::InOutElastic, 0.5f}, EaseCase{Ease::InBack, -0.0876975f},
                      EaseCase{Ease::OutBack, 1.0876975f}, EaseCase{Ease::InOutBack, 0.5f},
                      EaseCase{Ease::InBounce, 0.234375f}, EaseCase{Ease::OutBounce, 0.765625f},
                      EaseCase{Ease::InOutBounce, 0.5f}),
    [](const ::testing::TestParamInfo<EaseCase>& info) {
        // GoogleTest needs unique names made of letters, digits and underscores, so two eases must
        // not share a ToString text.
        return std::string(ToString(info.param.ease));
    });

// Samples 1001 evenly spaced points, both ends included, so an ease that stays below its target
// until the end yields its end value of 1.
float PeakOver(Ease ease, float overshoot) {
    float peak = -1.f;
    for (int i = 0; i <= 1000; ++i)
        peak = std::max(peak, EaseValue(ease, i / 1000.f, overshoot, 0.3f));
    return peak;
}

TEST(Ease, OutBackOvershootsByItsParameterAndNotWithoutIt) {
    // The default overshoot peaks at about 10 % beyond the target.
    EXPECT_NEAR(PeakOver(Ease::OutBack, kDefaultBackOvershoot), 1.1f, 0.005f);
    // The parameter sets how far: smaller stays closer, larger goes further.
    EXPECT_LT(PeakOver(Ease::OutBack, 1.5f),
              PeakOver(Ease::OutBack, kDefaultBackOvershoot) - 0.01f);
    EXPECT_GT(PeakOver(Ease::OutBack, 3.f), PeakOver(Ease::OutBack, kDefaultBackOvershoot) + 0.05f);
    // No overshoot at all: never beyond the target.
    EXPECT_LE(PeakOver(Ease::OutBack, 0.f), 1.f + 1e-6f);
    EXPECT_LT(EaseValue(Ease::InBack, 0.2f), 0.f);  // InBack first pulls back
}

TEST(Ease, InOutEasesAreContinuousAtTheirMidpoint) {
    for (Ease e : {Ease::InOutSine, Ease::InOutQuad, Ease::InOutCubic, Ease::InOutQuart,
                   Ease::InOutQuint, Ease::InOutExpo, Ease::InOutCirc, Ease::InOutBack,
                   Ease::InOutBounce, Ease::InOutElastic}) {
        // InOutCirc is vertical at its middle, so even this step of 0.00002 in time moves it by
        // about 0.0063; the tolerance has to stay above that.
        EXPECT_NEAR(EaseValue(e, 0.49999f), EaseValue(e, 0.50001f), 0.01f) << ToString(e);
    }
}

TEST(AnimationCurve, LinearAndFlatTangentCurvesMatchHandValues) {
    const AnimationCurve line = AnimationCurve::Linear(0.f, 0.f, 1.f, 2.f);
    EXPECT_FLOAT_EQ(line.Evaluate(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(line.Evaluate(0.75f), 1.5f);

    // Flat tangents: Hermite basis h01(s) = 3s^2 - 2s^3.
    const AnimationCurve ease = AnimationCurve::EaseInOut(0.f, 0.f, 1.f, 1.f);
    // 3 * 0.0625 - 2 * 0.015625 = 0.15625; by symmetry the value at 0.75 is 1 - 0.15625.
    EXPECT_FLOAT_EQ(ease.Evaluate(0.25f), 0.15625f);
    EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(ease.Evaluate(0.75f), 0.84375f);
}

TEST(AnimationCurve, TangentsShapeEachSegmentOverItsOwnLength) {
    // Given out of order to check that keys are sorted.
    const AnimationCurve c({{3.f, 0.f, 0.f, 0.f}, {0.f, 0.f, 0.f, 0.f}, {1.f, 1.f, 2.f, 0.f}});
    // Asserted rather than expected, because the next line indexes into the keys.
    ASSERT_EQ(c.keys().size(), 3u);
    EXPECT_FLOAT_EQ(c.keys()[1].time, 1.f);
    // Segment 0..1, s = 0.5: h01 = 0.5, h11 = -0.125, times dt 1 and in-tangent 2.
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 0.25f);
    // Segment 1..3 (dt 2), s = 0.5, flat tangents: h00 * 1 = 0.5.
    EXPECT_FLOAT_EQ(c.Evaluate(2.f), 0.5f);
    // On the shared key both neighbouring segments must give the key's own value.
    EXPECT_FLOAT_EQ(c.Evaluate(1.f), 1.f);
}

TEST(AnimationCurve, ClampsOutsideItsKeysAndHandlesDegenerateCurves) {
    // The tangents facing inwards are 1, so a curve that ran on past its ends instead of clamping
    // would miss the values below.
    const AnimationCurve c({{0.f, 0.2f, 0.f, 1.f}, {1.f, 0.8f, 1.f, 0.f}});
    EXPECT_FLOAT_EQ(c.Evaluate(-5.f), 0.2f);
    EXPECT_FLOAT_EQ(c.Evaluate(7.f), 0.8f);
    // NaN compares false with everything, so range checks alone may let it through; the expected
    // answer is the first key's value.
    EXPECT_FLOAT_EQ(c.Evaluate(std::numeric_limits<float>::quiet_NaN()), 0.2f);

    EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(0.5f), 0.f);
    // A single key forms no segment, so its value holds at any time.
    EXPECT_FLOAT_EQ(AnimationCurve({{0.3f, 4.f, 0.f, 0.f}}).Evaluate(0.9f), 4.f);
    EXPECT_FLOAT_EQ(AnimationCurve::Constant(0.f, 1.f, 3.f).Evaluate(0.4f), 3.f);
}

TEST(AnimationCurve, InfiniteTangentHoldsTheEarlierValue) {
    const float inf = std::numeric_limits<float>::infinity();
    AnimationCurve c;
    c.AddKey({1.f, 5.f, 0.f, 0.f});
    // The infinite out-tangent turns the segment into a step: 1 up to time 1, then 5 exactly
    // there. This earlier key is added second, so AddKey has to keep the keys in time order.
    c.AddKey({0.f, 1.f, 0.f, inf});
    EXPECT_FLOAT_EQ(c.keys()[0].value, 1.f);
    EXPECT_FLOAT_EQ(c.Evaluate(0.99f), 1.f);
    EXPECT_FLOAT_EQ(c.Evaluate(1.f), 5.f);
}

}  // namespace
}  // namespace platform
