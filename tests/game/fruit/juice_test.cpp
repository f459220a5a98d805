// The juice glass and the pipe: colour bands, the fill level, the texture's layout and
// uploads, glasses filling in step, and the pipe's scroll and row rule.
#include <gtest/gtest.h>

#include "game/events/eventer.h"
#include "game/juice/fruit_juice_filler.h"
#include "game/juice/pipe_controller.h"
#include "platform/render/material.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "tests/game/fruit/fruit_world.h"

using namespace fruittest;

namespace {

// Distinct juice colours; byte-exact so the texture keeps them unchanged.
Color JuiceColour(int i) { return Color(static_cast<float>(i * 20) / 255.f, 128.f / 255.f, static_cast<float>(255 - i * 20) / 255.f, 1.f); }

// Glasses and pipes are made by each test as needed, and juice reaches the glasses through the
// blend event, as in play.
class Juice : public FruitWorld {
protected:
    void SetUp() override {
        FruitWorld::SetUp();
        // Left in Intro, because the pipe must be seen at rest before a test starts the game.
        gm = &MakeGameManager(/*start=*/false);
    }
    SceneObject& Drawn(const std::string& name, const std::shared_ptr<const Shader>& shader) {
        SceneObject& o = world->CreateObject(name);
        o.AddComponent<MeshFilter>().kind = MeshKind::Cylinder;
        o.AddComponent<MeshRenderer>().SetMaterials({std::make_shared<Material>(shader)});
        return o;
    }
    // The glass is inactive until its renderer and band width are set, so it starts with both in
    // place.
    FruitJuiceFiller& MakeGlass(int changeColorEveryAfter = 5) {
        SceneObject& o = Drawn("Glass", Shader::JuiceGlass());
        o.SetActive(false);
        auto& ur = o.AddComponent<UnifiedRenderer>();
        FruitJuiceFiller& glass = o.AddComponent<FruitJuiceFiller>();
        glass.uniRend = &ur;
        glass.changeColorEveryAfter = changeColorEveryAfter;
        o.SetActive(true);
        return glass;
    }
    PipeController& MakePipe() {
        SceneObject& o = Drawn("Pipe", Shader::Pipe());
        o.SetActive(false);
        auto& ur = o.AddComponent<UnifiedRenderer>();
        PipeController& pipe = o.AddComponent<PipeController>();
        pipe.uniRend = &ur;
        o.SetActive(true);
        return pipe;
    }
    // Blends one piece of `colour` that fills `amount` segments.
    void Blend(const Color& colour, int amount = 1) {
        // The piece lives only for the raise and is destroyed straight after it, so a glass must
        // take the colour and the amount while the event runs.
        SceneObject& o = world->CreateObject("Piece");
        o.AddComponent<RigidBody>().SetUseGravity(false);
        o.AddComponent<SphereCollider>();
        SlicedFruit& p = o.AddComponent<SlicedFruit>();
        p.sliceParticleColor = ParticleColor(Color(0, 0, 0, 1), colour);  // the maximum colour is the juice
        p.fillByAmount = amount;
        Eventer::Raise<LocalEvents::SliceBlended>([&](LocalEvents::SliceBlended& e) { e.slicedFruit = &p; });
        world->DestroyImmediate(&o);
    }
    // Reads column 0 from row 0 upwards, the order in which segments fill. One column is enough,
    // as the map is one pixel wide.
    static std::vector<Color> Rows(const FruitJuiceFiller& g) {
        std::vector<Color> rows;
        for (int y = 0; y < g.fillMap->height(); ++y) rows.push_back(g.fillMap->GetPixel(0, y));
        return rows;
    }
    static float FillAmount(FruitJuiceFiller& g) { return g.uniRend->GetPropertyValue<float>("_FillAmount"); }

    GameManager* gm = nullptr;
};

}  // namespace

TEST_F(Juice, TheGlassColumnIsOnePixelWideWithARowPerSegmentAndGoesToTheShader) {
    FruitJuiceFiller& glass = MakeGlass();
    RunFrames(1);
    ASSERT_NE(glass.fillMap, nullptr);
    EXPECT_EQ(glass.fillMap->width(), 1);
    EXPECT_EQ(glass.fillMap->height(), 10);
    EXPECT_EQ(glass.fillMap->filterMode(), FilterMode::Point);
    EXPECT_EQ(glass.fillMap->wrapMode(), WrapMode::Clamp);
    EXPECT_EQ(glass.uniRend->GetPropertyValue<TextureRef>("_FillMap"), glass.fillMap);
    EXPECT_FLOAT_EQ(FillAmount(glass), 0.f);

    // The version is noted before the blend, so a rise proves that the pixels were uploaded at
    // once and not in a later frame.
    const std::uint64_t version = glass.fillMap->version();
    Blend(JuiceColour(1));
    EXPECT_GT(glass.fillMap->version(), version);  // uploaded at the write
    EXPECT_EQ(glass.fillMap->GetPixel(0, 0), JuiceColour(1));
    // A fill lasts 0.5 s, which is 30 frames, and one more lets it finish.
    RunFrames(31);
    // Each of the ten segments adds 0.09, so a full glass stands at 0.9.
    EXPECT_NEAR(FillAmount(glass), 0.09f, 1e-4f);
    const Color surface = glass.uniRend->GetPropertyValue<Color>("_BackFaceColor");
    EXPECT_NEAR(surface.r, JuiceColour(1).r, 1e-5f);
    EXPECT_NEAR(surface.b, JuiceColour(1).b, 1e-5f);
}

TEST_F(Juice, BandsTakeTheColourAtEveryFewSegments) {
    struct Case {
        const char* name;
        int every;
        std::vector<int> rowColour;  // which blended fruit each row shows
    };
    // The colour is taken when the number of segments already filled is a multiple of the band
    // width. With bands of three that happens at 0, 3, 6 and 9, so fruits 1, 4, 7 and 10 give the
    // colours.
    const Case cases[] = {
        {"defaults: bands of five", 5, {1, 1, 1, 1, 1, 6, 6, 6, 6, 6}},
        {"every segment its own", 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"bands of three", 3, {1, 1, 1, 4, 4, 4, 7, 7, 7, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FruitJuiceFiller& glass = MakeGlass(c.every);
        RunFrames(1);
        for (int i = 1; i <= 10; ++i) Blend(JuiceColour(i));
        std::vector<Color> expected;
        for (int f : c.rowColour) expected.push_back(JuiceColour(f));
        EXPECT_EQ(Rows(glass), expected);
        EXPECT_EQ(glass.juiceIndex, 10);
        // The ten blends fall in the same frame, so no running fill has spent any time and the
        // last one still takes 0.5 s. Forty frames cover it.
        RunFrames(40);
        EXPECT_NEAR(FillAmount(glass), 0.9f, 1e-4f);
        // Removes the glass so that the next case fills a glass of its own, alone in the world.
        world->DestroyImmediate(&glass.sceneObject());
    }
}

// With ten segments filled there is no row left to add, so the new colour goes to row 9, while the
// index stays at 10 and the level at 0.9.
TEST_F(Juice, AFullGlassRepaintsItsTopRowAndKeepsItsLevel) {
    FruitJuiceFiller& glass = MakeGlass();
    RunFrames(1);
    for (int i = 1; i <= 10; ++i) Blend(JuiceColour(1));
    RunFrames(40);
    Blend(JuiceColour(11));  // 10 is a multiple of 5: the colour is taken
    EXPECT_EQ(glass.fillMap->GetPixel(0, 9), JuiceColour(11));
    EXPECT_EQ(glass.fillMap->GetPixel(0, 8), JuiceColour(1));
    EXPECT_EQ(glass.juiceIndex, 10);
    RunFrames(40);
    EXPECT_NEAR(FillAmount(glass), 0.9f, 1e-4f);
}

TEST_F(Juice, APieceOfThreeFillsThreeSegmentsAndTwoGlassesFillInStep) {
    FruitJuiceFiller& a = MakeGlass();
    FruitJuiceFiller& b = MakeGlass();
    RunFrames(1);
    // One event adds three segments to both glasses. The index was 0, so the colour is taken there
    // and rows 0 to 2 carry it.
    Blend(JuiceColour(2), 3);
    for (FruitJuiceFiller* g : {&a, &b}) {
        EXPECT_EQ(g->juiceIndex, 3);
        EXPECT_EQ(g->fillMap->GetPixel(0, 2), JuiceColour(2));
    }
    // The fill that is seen is the last of the three: 0.27 over one fill duration.
    RunFrames(31);
    EXPECT_NEAR(FillAmount(a), 0.27f, 1e-4f);
    // Destroying either glass stops both.
    world->Destroy(&b.sceneObject());
    // The frame lets the destruction go through before the next blend is raised.
    RunFrames(1);
    Blend(JuiceColour(3));
    // The surviving glass stays at 3 although a blend was raised.
    EXPECT_EQ(a.juiceIndex, 3);
}

TEST_F(Juice, ANewFillCutsTheRunningOneShortAndAddsItsTimeSpent) {
    FruitJuiceFiller& glass = MakeGlass();
    RunFrames(1);
    Blend(JuiceColour(1));
    RunFrames(15);  // 0.25 s into the first fill
    Blend(JuiceColour(1));
    // The new fill lasts its own 0.5 s plus the 0.25 s already spent, 0.75 s in all. The tolerance
    // is one and a half frames.
    EXPECT_NEAR(glass.fillTween.Duration(), 0.75f, 1.5f / 60);
    // 46 frames are about 0.77 s, just past the longer fill, which ends at two segments: 2 x 0.09
    // = 0.18.
    RunFrames(46);
    EXPECT_NEAR(FillAmount(glass), 0.18f, 1e-4f);
}

TEST_F(Juice, ThePipeScrollsOncePlayStarts) {
    PipeController& pipe = MakePipe();
    // Half a second in Intro must leave the offset at zero.
    RunFrames(30);
    EXPECT_FLOAT_EQ(pipe.currentOffset, 0.f);
    EXPECT_EQ(pipe.fillMap->GetPixel(0, 7), Color(0, 0, 0, 1));
    EXPECT_EQ(pipe.uniRend->GetPropertyValue<TextureRef>("_PipeColors"), pipe.fillMap);
    gm->StartGame();
    // One second of play moves the scroll by half the height, so a full cycle takes two seconds.
    RunFrames(60);
    EXPECT_NEAR(pipe.currentOffset01(), 0.5f, 0.02f);  // half a texture height per second
    EXPECT_NEAR(pipe.uniRend->GetPropertyValue<float>("_Offset"), pipe.currentOffset01(), 1e-5f);
}

// The first half uses the key with the pipe at rest, which keeps row 0 under the scroll. The
// second half sets the offset by hand and calls AppendColor directly to reach another row.
TEST_F(Juice, TheCKeyPaintsTheRowUnderTheScrollAndItTurnsBackAfterACycle) {
    PipeController& pipe = MakePipe();
    RunFrames(1);
    // Row 0: the colour is taken.
    driver->Key(Key::C);
    RunFrames(1);
    EXPECT_EQ(pipe.fillMap->GetPixel(0, 0), Color(0, 1, 1, 1));
    EXPECT_EQ(pipe.lastColor, Color(0, 1, 1, 1));
    // One frame more than the two-second cycle, after which the row is black again.
    RunFrames(2 * 60 + 1);
    EXPECT_EQ(pipe.fillMap->GetPixel(0, 0), Color(0, 0, 0, 1));

    // Another row: the colour held from before is painted instead.
    gm->StartGame();
    // A fully transparent colour differs from both the black background and the painted cyan, so
    // row 3 shows clearly which colour was used.
    pipe.lastColor = Color(0, 0, 0, 0);
    pipe.currentOffset = 3.4f;
    // No frame runs between setting the offset and painting, so the scroll is still at 3.4 and the
    // row is floor(3.4) = 3.
    const int row = static_cast<int>(std::floor(std::fmod(pipe.currentOffset, 20.f)));
    pipe.AppendColor(Color(0, 1, 1, 1), {});
    EXPECT_EQ(row, 3);
    EXPECT_EQ(pipe.fillMap->GetPixel(0, 3), Color(0, 0, 0, 0));
    bool done = false;
    pipe.AppendColor(Color(1, 0, 0, 1), [&] { done = true; });
    // The callback is checked from both sides of the 120-frame cycle: not yet called after 118
    // frames, called by 121.
    RunFrames(2 * 60 - 2);
    EXPECT_FALSE(done);
    RunFrames(3);
    EXPECT_TRUE(done);
    EXPECT_EQ(pipe.fillMap->GetPixel(0, 3), Color(0, 0, 0, 1));
}
