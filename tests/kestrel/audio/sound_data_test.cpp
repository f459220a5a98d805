// SoundData validation and reset, SoundAsset loading, and the shipped sound content.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "framework/audio/sound_asset.h"
#include "framework/audio/sound_manager_config.h"
#include "framework/core/config_handler.h"
#include "game/game_module.h"
#include "tests/kestrel/audio/sound_test_support.h"

using platform::LogLevel;

namespace {

// NaN compares false with every number, so plain range comparisons can miss it. The cases below
// expect silence for a NaN volume and no fade for a NaN fade.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class SoundDataTest : public soundtest::SoundFixture {};

// The inputs come first, then the values wanted after Validate. A fade of -1 means that none is
// set.
struct ValidateCase {
    const char* name;
    double clipSeconds;  // 0: no clip
    float volume, fadeIn, fadeOut;
    float wantVolume, wantFadeIn, wantFadeOut;
    bool warns;
};
inline void PrintTo(const ValidateCase& c, std::ostream* os) { *os << c.name; }

// The warning depends on fadeIn + fadeOut reaching the clip length. For a 1 s clip, 0.5 + 0.5 = 1
// warns and 0.5 + 0.4 = 0.9 doesn't; with one fade unset, -1 + 1.5 = 0.5 is quiet and -1 + 2 = 1
// warns.
const ValidateCase kValidate[] = {
    {"VolumeAboveOneClamps", 2.0, 1.7f, -1, -1, 1.f, -1, -1, false},
    {"NegativeVolumeClamps", 2.0, -0.2f, -1, -1, 0.f, -1, -1, false},
    {"NaNVolumeIsSilent", 2.0, kNaN, -1, -1, 0.f, -1, -1, false},
    {"NegativeFadesBecomeMinusOne", 2.0, 0.5f, -0.5f, -3.f, 0.5f, -1, -1, false},
    {"ZeroFadeStays", 2.0, 0.5f, 0.f, 0.f, 0.5f, 0.f, 0.f, false},
    {"NaNFadeIsNoFade", 2.0, 0.5f, kNaN, 0.2f, 0.5f, -1, 0.2f, false},
    {"FadesEqualToClipWarn", 1.0, 1.f, 0.5f, 0.5f, 1.f, 0.5f, 0.5f, true},
    {"FadesShorterThanClipDoNotWarn", 1.0, 1.f, 0.5f, 0.4f, 1.f, 0.5f, 0.4f, false},
    // An unset fade counts as -1 in the sum.
    {"UnsetFadeCountsAsMinusOne", 1.0, 1.f, -1.f, 1.5f, 1.f, -1, 1.5f, false},
    {"OneFadeOverClipPlusOneWarns", 1.0, 1.f, -1.f, 2.f, 1.f, -1, 2.f, true},
    {"NoClipNeverWarns", 0.0, 1.f, 5.f, 5.f, 1.f, 5.f, 5.f, false},
};

class SoundDataValidate : public SoundDataTest,
                          public ::testing::WithParamInterface<ValidateCase> {};

TEST_P(SoundDataValidate, NormalisesAndWarnsOnlyWhenFadesDoNotFit) {
    const ValidateCase& c = GetParam();
    const Ref<platform::AudioClipAsset> clip = c.clipSeconds > 0 ? Clip(c.clipSeconds) : nullptr;
    // The last loop value, 123, is wrong for every case, so the check below shows that Validate
    // replaces it.
    SoundData data(clip, 1.3f, c.volume, c.fadeIn, c.fadeOut, true, {0.25f, 0.75f, 9.f, 123.f});
    data.Validate();
    EXPECT_EQ(data.volume(), c.wantVolume);
    EXPECT_EQ(data.fadeIn(), c.wantFadeIn);
    EXPECT_EQ(data.fadeOut(), c.wantFadeOut);
    EXPECT_EQ(data.pitch(), 1.3f);  // never clamped
    // The first three loop values pass through unchanged, even 9, which lies beyond the clip. The
    // fourth becomes the clip length, or 0 without a clip.
    EXPECT_EQ(data.loopPoints(), glm::vec4(0.25f, 0.75f, 9.f, static_cast<float>(c.clipSeconds)));
    EXPECT_EQ(log.Count(LogLevel::Warning, SoundData::kShortClipWarning), c.warns ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundDataValidate, ::testing::ValuesIn(kValidate),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundDataTest, ConstructorStoresValuesUnvalidatedAndResetKeepsTheClip) {
    const auto clip = Clip(1.0);
    // Volume 3 and the negative fades are out of range and must still be there below, because the
    // constructor doesn't call Validate.
    SoundData data(clip, 0.f, 3.f, -7.f, -8.f, true, {1, 2, 3, 4});
    EXPECT_EQ(data.volume(), 3.f);
    EXPECT_EQ(data.fadeIn(), -7.f);
    EXPECT_EQ(data.loopPoints(), glm::vec4(1, 2, 3, 4));
    // The default fade curve is a straight line that returns its input.
    EXPECT_FLOAT_EQ(data.fadeSignature().Evaluate(0.3f), 0.3f);

    // After a reset the loop end is 0, not the clip length: Reset doesn't validate either.
    data.Reset();
    EXPECT_EQ(data.audioClip().get(), clip.get());
    EXPECT_EQ(data.pitch(), 1.f);
    EXPECT_EQ(data.volume(), 1.f);
    EXPECT_EQ(data.fadeIn(), -1.f);
    EXPECT_EQ(data.fadeOut(), -1.f);
    EXPECT_FALSE(data.useLoopPoints());
    EXPECT_EQ(data.loopPoints(), glm::vec4(0.f));
    for (float t : {0.f, 0.25f, 0.5f, 1.f}) EXPECT_FLOAT_EQ(data.fadeSignature().Evaluate(t), t);
}

TEST_F(SoundDataTest, AssetLoadsWithResetDefaultsAndIsValidatedOnLoad) {
    const auto clip = Clip(1.5);
    // Pitch and fadeIn are left out and must come from the reset defaults, 1 and -1. Volume 1.7 is
    // cut to 1, fadeOut -0.3 becomes -1, and the loop end 0 becomes the clip's 1.5. The curve keys
    // use three notations: a pair, an object and a list of four numbers.
    SoundAsset* asset = Sound(clip, R"("volume": 1.7, "fadeOut": -0.3, "useLoopPoints": true,
                                      "loopPoints": [0.5, 1.0, 0, 0],
                                      "fadeSignature": [[0, 0], {"time": 0.5, "value": 0}, [1, 1, 0, 0]])");
    ASSERT_NE(asset, nullptr);
    const SoundData& d = asset->soundData();
    EXPECT_EQ(d.audioClip().get(), clip.get());
    EXPECT_EQ(d.pitch(), 1.f);
    EXPECT_EQ(d.volume(), 1.f);
    EXPECT_EQ(d.fadeIn(), -1.f);
    EXPECT_EQ(d.fadeOut(), -1.f);
    EXPECT_TRUE(d.useLoopPoints());
    EXPECT_EQ(d.loopPoints(), glm::vec4(0.5f, 1.f, 0.f, 1.5f));
    EXPECT_EQ(d.fadeSignature().keys().size(), 3u);
    // The first two keys both have the value 0, so the curve is flat up to 0.5; a default straight
    // line would give 0.25 here.
    EXPECT_FLOAT_EQ(d.fadeSignature().Evaluate(0.25f), 0.f);
    EXPECT_FLOAT_EQ(d.fadeSignature().Evaluate(1.f), 1.f);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// Editors show the loop points as a range; no other field of the record carries the marker.
TEST(SoundDataFields, LoopPointsAloneCarryTheRangeMarker) {
    const platform::TypeInfo& type = TypeOf<SoundData>();
    for (const platform::FieldInfo& f : type.fields()) {
        const bool marked = f.FindMarker<VectorRangeAttribute>() != nullptr;
        EXPECT_EQ(marked, f.name == "loopPoints") << f.name;
    }
    // The loop would also pass if the field were gone or renamed, so its presence is checked
    // separately.
    ASSERT_NE(type.FindField("loopPoints"), nullptr);
}

TEST_F(SoundDataTest, MalformedCurveNamesFileAndKey) {
    // The second key, [1], has a time but no value. Keys count from 0, so the message must point
    // at index 1, and the load returns null instead of a half-read asset.
    WriteContent(
        "Sounds/Bad.asset.json",
        R"({"class": "SoundAsset", "fields": {"soundData": {"fadeSignature": [[0, 0], [1]]}}})");
    EXPECT_EQ(assets->Load<SoundAsset>("Sounds/Bad.asset.json"), nullptr);
    EXPECT_EQ(log.CountContaining("Sounds/Bad.asset.json"), 1);
    EXPECT_EQ(log.CountContaining("/soundData/fadeSignature/1"), 1);
}

// The content the game ships: every sound asset names a clip that loads, validates quietly,
// and the configuration starts a pool.
TEST(SoundContent, ShippedSoundsAndConfigurationLoad) {
    // The log capture is created first so that it also records messages from the registration and
    // configuration steps.
    platform::LogCapture log;
    RegisterGameModules();
    ConfigHandler::InitializeOnLoadMethod();
    platform::World world;
    platform::World::SetDefault(&world);
    platform::AssetDatabase db(SC_CONTENT_DIR);
    // The importer is registered before the first load, since each sound asset pulls in its .wav
    // clip.
    db.RegisterImporter(".wav", platform::AudioClipImporter(world));
    db.AttachTo(world);

    const char* names[] = {"ThrowSound", "SliceSound",      "WallHitSound", "AppearSound",
                           "WinSound",   "ButtonDownSound", "ButtonUpSound"};
    const auto all = db.LoadAll<SoundAsset>("Sounds");
    // Comparing the counts also catches an extra asset in the folder; the loop by name would only
    // notice a missing one.
    EXPECT_EQ(all.size(), std::size(names));
    for (const char* name : names) {
        auto* asset = db.Load<SoundAsset>(std::string("Sounds/") + name);
        ASSERT_NE(asset, nullptr) << name;
        const SoundData& d = asset->soundData();
        ASSERT_NE(d.audioClip().get(), nullptr) << name;
        EXPECT_FALSE(d.clip().IsEmpty()) << name;
        // The fourth loop value is the clip length filled in by validation, so a value above 0
        // shows that the asset was validated with a clip that has a length.
        EXPECT_GT(d.loopPoints().w, 0.f) << name;
        EXPECT_GT(d.volume(), 0.f) << name;
    }
    const SoundManagerConfig* config = ConfigHandler::FetchConfig<SoundManagerConfig>();
    ASSERT_NE(config, nullptr);
    EXPECT_GT(config->baseOneShotSourceCount, 0);
    // Other configuration assets share the folder; only the sound content is judged here.
    for (const auto& e : log.entries()) {
        if (e.level != LogLevel::Info && e.message.find("Sound") != std::string::npos)
            ADD_FAILURE() << e.message;
    }
    ConfigHandler::InitializeOnLoadMethod();
}

}  // namespace
