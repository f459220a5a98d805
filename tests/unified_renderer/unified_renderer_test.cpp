// Material property records, the unified renderer's blocks per slot, and its tweens.
#include <gtest/gtest.h>

#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture.h"
#include "platform/scene/scene_object.h"
#include "platform/tween/tween_system.h"
#include "tests/support/world_fixture.h"
#include "unified_renderer/material_property_data.h"
#include "unified_renderer/unified_renderer.h"
#include "unified_renderer/unified_renderer_tweens.h"

using namespace platform;

namespace {

// ---- MaterialPropertyData ----

TEST(MaterialPropertyData, IntegerUpdatesBecomeFloats) {
    // No value is given, so the record starts with an empty type name and takes its type from the
    // first update.
    MaterialPropertyData d("Fill", "_FillAmount", "Glass", 0);
    EXPECT_TRUE(d.GetTypeName().empty());
    EXPECT_TRUE(
        d.UpdateValue(3, MaterialValueKind::Color));  // the override does not matter for ints
    // An int is stored as a float, so the record carries the float's type name even though a Color
    // override was passed along with the 3.
    EXPECT_EQ(d.GetTypeName(), "System.Single");
    EXPECT_FLOAT_EQ(d.floatValue, 3.f);
    EXPECT_EQ(d.GetValueType(), MaterialValueKind::Float);
    // The variant holds the float alternative as well, so a caller that asks it for an int would
    // get std::bad_variant_access.
    const MaterialValue v = d.GetValue();
    ASSERT_TRUE(std::holds_alternative<float>(v));
    EXPECT_FLOAT_EQ(std::get<float>(v), 3.f);
}

TEST(MaterialPropertyData, ColourFollowsTheHdrSwitch) {
    // Passing a Color to the constructor sets the type and the value at once, so this record needs
    // no first update. Slot -1 stands for every slot.
    MaterialPropertyData d("Tint", "_Color", "M", -1, Color(0.1f, 0.2f, 0.3f, 1.f));
    EXPECT_EQ(d.GetTypeName(), "Platform.Render.Color");
    d.EnableHDR(true);
    EXPECT_EQ(d.hdrColorValue, Color(0.1f, 0.2f, 0.3f, 1.f));  // enabling copies the colour across
    // While HDR is on, updates go to hdrColorValue and colorValue keeps its old content. GetValue
    // follows the switch and returns the HDR colour.
    EXPECT_TRUE(d.UpdateValue(Color(4.f, 2.f, 1.f, 1.f)));
    EXPECT_EQ(d.hdrColorValue, Color(4.f, 2.f, 1.f, 1.f));
    EXPECT_EQ(d.colorValue, Color(0.1f, 0.2f, 0.3f, 1.f));
    EXPECT_EQ(std::get<Color>(d.GetValue()), Color(4.f, 2.f, 1.f, 1.f));
    // Switching HDR off copies the colour back, so the value that readers get stays (4, 2, 1, 1)
    // across the switch. The components above 1 are not clamped.
    d.EnableHDR(false);
    EXPECT_EQ(d.colorValue, Color(4.f, 2.f, 1.f, 1.f));
    EXPECT_EQ(std::get<Color>(d.GetValue()), Color(4.f, 2.f, 1.f, 1.f));
}

TEST(MaterialPropertyData, EqualityIsNameMaterialAndSlot) {
    // Each case below changes one part of this record, so a wrong answer points at the part that
    // was compared or ignored by mistake.
    const MaterialPropertyData base("A", "_FillAmount", "Glass", 1, 0.5f);
    struct Case {
        MaterialPropertyData other;
        bool equal;
    };
    const Case cases[] = {
        {MaterialPropertyData("A", "_FillAmount", "Glass", 1, 0.9f), true},      // value differs
        {MaterialPropertyData("Other", "_FillAmount", "Glass", 1, 0.5f), true},  // display name
        {MaterialPropertyData("A", "_FillAmount", "Glass", 1, Color(1, 0, 0, 1)),
         true},                                                                // type differs
        {MaterialPropertyData("A", "_FillAmount", "Jar", 1, 0.5f), false},     // material name
        {MaterialPropertyData("A", "_fillAmount", "Glass", 1, 0.5f), false},   // case counts
        {MaterialPropertyData("A", "_FillAmount", "Glass", -1, 0.5f), false},  // slot
    };
    for (const Case& c : cases) {
        // The three ways to compare must agree, so each case runs through the member taking a
        // pointer, the operator and the static function.
        EXPECT_EQ(base.Equals(&c.other), c.equal)
            << c.other.displayName << " " << c.other.materialName;
        EXPECT_EQ(base == c.other, c.equal);
        EXPECT_EQ(MaterialPropertyData::AreEqual(&base, &c.other), c.equal);
    }
    // Two null pointers count as equal, while a null on one side is unequal whichever side it is
    // on.
    EXPECT_FALSE(base.Equals(nullptr));
    EXPECT_TRUE(MaterialPropertyData::AreEqual(nullptr, nullptr));
    EXPECT_FALSE(MaterialPropertyData::AreEqual(&base, nullptr));
    EXPECT_FALSE(MaterialPropertyData::AreEqual(nullptr, &base));
}

TEST(MaterialPropertyData, UnsupportedValueRenamesTheTypeButKeepsTheValue) {
    LogCapture log(false);
    MaterialPropertyData d("F", "_F", "M", 0, 2.5f);
    // An unsupported value is reported by a false result and one logged error, not by an
    // exception.
    EXPECT_FALSE(d.UpdateValue(std::string("text")));
    EXPECT_EQ(log.Count(LogLevel::Error, "Unified Renderer: Unsupported type detected!"), 1);
    EXPECT_FLOAT_EQ(d.floatValue, 2.5f);
    // The type name has already changed although the float was left alone. That is why GetValue
    // below answers with monostate and not with 2.5.
    EXPECT_EQ(d.GetTypeName(), "System.String");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(d.GetValue()));

    // A texture given with a float override is unsupported too.
    EXPECT_FALSE(d.UpdateValue(Texture2D::White(), MaterialValueKind::Float));
    // The log is not cleared in between, so 2 means that the second failure added exactly one more
    // error.
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_EQ(d.textureValue, nullptr);
}

TEST(MaterialPropertyData, TexturesAndMissingValues) {
    MaterialPropertyData d("T", "_FillMap", "M", 0);
    // Without an override a missing value gives nothing to derive a type from, so this throws and
    // the record stays untyped.
    EXPECT_THROW(d.UpdateValue(std::monostate{}), std::invalid_argument);
    EXPECT_THROW((void)d.GetValueType(), std::invalid_argument);  // still untyped

    // With a texture override the same missing value is legal and means a typed record that holds
    // no texture.
    EXPECT_TRUE(d.UpdateValue(std::monostate{}, MaterialValueKind::Texture2D));
    EXPECT_EQ(d.GetTypeName(), "Platform.Render.Texture2D");
    EXPECT_EQ(d.textureValue, nullptr);
    // Without an override the record takes the base Texture kind, even though it was Texture2D a
    // moment ago and the value comes from Texture2D::White().
    EXPECT_TRUE(d.UpdateValue(Texture2D::White()));
    EXPECT_EQ(d.GetValueType(), MaterialValueKind::Texture);
    EXPECT_EQ(std::get<TextureRef>(d.GetValue()), Texture2D::White());
    // Any value with a texture override that is not a texture stores "no texture".
    EXPECT_TRUE(d.UpdateValue(std::string("x"), MaterialValueKind::Texture));
    EXPECT_EQ(d.textureValue, nullptr);
}

TEST(MaterialPropertyData, TypeNamesResolveBareOrQualified) {
    struct Case {
        const char* name;
        MaterialValueKind kind;
    };
    // The System types are listed with their prefix, while Color resolves both bare and with its
    // Platform.Render prefix.
    const Case cases[] = {{"System.Single", MaterialValueKind::Float},
                          {"System.Int32", MaterialValueKind::Int},
                          {"System.Boolean", MaterialValueKind::Bool},
                          {"Color", MaterialValueKind::Color},
                          {"Platform.Render.Color", MaterialValueKind::Color},
                          {"Vector4", MaterialValueKind::Vector},
                          {"Texture", MaterialValueKind::Texture},
                          {"Texture2D", MaterialValueKind::Texture2D}};
    for (const Case& c : cases) {
        MaterialPropertyData d;
        d.typeName = c.name;
        EXPECT_EQ(d.GetValueType(), c.kind) << c.name;
    }
    // These must throw: a System type without its prefix, a known type under the wrong prefix, a
    // type outside the table, and the empty name of an untyped record.
    for (const char* bad : {"Single", "System.Color", "Quaternion", ""}) {
        MaterialPropertyData d;
        d.typeName = bad;
        EXPECT_THROW((void)d.GetValueType(), std::invalid_argument) << bad;
    }
}

TEST(MaterialPropertyData, NameForDisplayFollowsTheRendererSwitch) {
    const MaterialPropertyData d("Fill amount", "_FillAmount", "M", 0);
    EXPECT_EQ(d.GetNameForDisplay(), "_FillAmount");
    // The switch is static and so shared with the tests that run later in this process. It has to
    // go back to false at the end, and EXPECT rather than ASSERT lets the test reach that line
    // after a failure.
    UnifiedRenderer::UseDisplayPropertyName = true;
    EXPECT_EQ(d.GetNameForDisplay(), "Fill amount");
    UnifiedRenderer::UseDisplayPropertyName = false;
}

// ---- UnifiedRenderer ----

class UnifiedRendererTest : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        // The base fixture goes first because the lines below already use the world.
        WorldFixture::SetUp();
        SceneObject& o = world->CreateObject("Glass");
        o.AddComponent<MeshFilter>().kind = MeshKind::Cylinder;
        renderer = &o.AddComponent<MeshRenderer>();
        // The two slots get different fill values, 0.7 for slot 0 and 0.8 for slot 1, so a test
        // can tell which material a value was read from.
        for (int i = 0; i < 2; ++i) {
            auto m = std::make_shared<Material>(Shader::JuiceGlass(), "Glass" + std::to_string(i));
            m->SetFloat("_FillAmount", 0.7f + 0.1f * i);
            m->SetColor("_BackFaceColor", Color(0.2f, 0.4f, 0.6f, 1.f));
            renderer->SetMaterial(i, m);
        }
        // Added last, when the mesh renderer and both of its materials are already on the object.
        ur = &o.AddComponent<UnifiedRenderer>();
    }
    // Reads what the renderer itself holds for the slot, not the component's records or its own
    // blocks. The fallback of -1 marks a property missing from the block, as no test here writes
    // -1.
    float BlockFloat(int slot, const char* name) {
        MaterialPropertyBlock b;
        renderer->GetPropertyBlock(b, slot);
        return b.GetFloat(name, -1.f);
    }

    // Borrowed pointers to components of the Glass object. They are no longer usable once a test
    // has destroyed that object.
    MeshRenderer* renderer = nullptr;
    UnifiedRenderer* ur = nullptr;
};

TEST_F(UnifiedRendererTest, SettingAMissingPropertyCreatesItOnceAndWritesEverySlot) {
    // Slot -1 addresses both slots, and the last argument allows the missing record to be created.
    EXPECT_TRUE(ur->TrySetPropertyValue("_FillAmount", 0.f, -1, true));
    EXPECT_EQ(
        log.Count(
            LogLevel::Warning,
            "Unified Renderer: Property with name '_FillAmount' was not found on object 'Glass'. "
            "<b>Adding it automatically</b>"),
        1);
    // ASSERT rather than EXPECT, because the next line takes element 0 and must not run on an
    // empty list.
    ASSERT_EQ(ur->GetMaterialProperties().size(), 1u);
    const MaterialPropertyData& rec = ur->GetMaterialProperties()[0];
    EXPECT_EQ(rec.materialName, "unknown");
    EXPECT_EQ(rec.displayName, "_FillAmount");
    EXPECT_EQ(rec.materialId, -1);
    EXPECT_FLOAT_EQ(rec.floatValue, 0.f);
    EXPECT_FLOAT_EQ(BlockFloat(0, "_FillAmount"), 0.f);
    EXPECT_FLOAT_EQ(BlockFloat(1, "_FillAmount"), 0.f);
    // The override lives in the property blocks, so slot 1's material still has the 0.8 from
    // SetUp.
    EXPECT_FLOAT_EQ(renderer->material(1)->GetFloat("_FillAmount"),
                    0.8f);  // no material copy was changed

    // Cleared so that the second call has to be silent: the record now exists, and the call must
    // update it rather than warn and add another.
    log.Clear();
    EXPECT_TRUE(ur->TrySetPropertyValue("_FillAmount", 0.4f, -1, true));
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(ur->GetMaterialProperties().size(), 1u);
    EXPECT_FLOAT_EQ(BlockFloat(1, "_FillAmount"), 0.4f);
}

TEST_F(UnifiedRendererTest, AutoGeneratedReadsStartFromTheFirstMaterial) {
    // With no record yet, a read for slot -1 creates one from the first material, hence 0.7.
    EXPECT_FLOAT_EQ(ur->GetPropertyValue<float>("_FillAmount", -1), 0.7f);
    // Slot 1 counts as a different record from slot -1, so it is created separately and starts
    // from the second material's 0.8.
    EXPECT_FLOAT_EQ(ur->GetPropertyValue<float>("_FillAmount", 1), 0.8f);
    EXPECT_FLOAT_EQ(ur->GetPropertyValue<float>("_FillAmount", 9),
                    0.8f);  // slot clamped for the read
    // This makes the fourth record, after _FillAmount for the slots -1, 1 and 9. The out-of-range
    // slot 9 gets a record of its own too.
    EXPECT_EQ(ur->GetPropertyValue<Color>("_BackFaceColor"), Color(0.2f, 0.4f, 0.6f, 1.f));
    EXPECT_TRUE(log.entries().empty());
    // Reads create records but do not apply them.
    EXPECT_EQ(ur->GetMaterialProperties().size(), 4u);
    // With nothing applied, the renderer goes on drawing with the plain material values.
    EXPECT_FALSE(renderer->HasPropertyBlock(0));
}

TEST_F(UnifiedRendererTest, ReadingWithTheWrongTypeWarnsAndYieldsZero) {
    ASSERT_TRUE(ur->TrySetPropertyValue("_BackFaceColor", Color(1.f, 0.f, 0.f, 1.f)));
    // Drops the message from creating the record, so the count below sees the failed read alone.
    log.Clear();
    // Starts at a non-zero value, so the check for 0 proves that the failed read resets its
    // output.
    float f = 5.f;
    // Auto-creation does not help here: the name exists with another type, and the read fails
    // instead of adding a float record beside the colour.
    EXPECT_FALSE(ur->TryGetPropertyValue("_BackFaceColor", f, -1, true));
    EXPECT_FLOAT_EQ(f, 0.f);
    EXPECT_EQ(
        log.Count(LogLevel::Warning,
                  "Unified Renderer: Property with name '_BackFaceColor and type System.Single"),
        1);
    // Without autoGenerate a missing record is the same failure, and nothing is created.
    Color c(1, 1, 1, 1);
    EXPECT_FALSE(ur->TryGetPropertyValue("_Nothing", c, -1, false));
    EXPECT_EQ(c, Color());
    EXPECT_EQ(ur->GetMaterialProperties().size(), 1u);
    // A texture-2D record does not answer a request for the base texture type.
    ur->AddProperty("_FillMap", std::monostate{}, 0);
    // AddProperty was given no value and left the record untyped, so this update sets its kind to
    // Texture2D.
    ASSERT_TRUE(ur->GetMaterialProperties().back().UpdateValue(Texture2D::White(),
                                                               MaterialValueKind::Texture2D));
    TextureRef t;
    // The kinds must match exactly, and Texture2D is not accepted where the base Texture is asked
    // for.
    EXPECT_FALSE(ur->TryGetPropertyValue("_FillMap", t, 0, false));
}

TEST_F(UnifiedRendererTest, ATextureRecordWithoutTextureClearsItsSlotBlock) {
    // Records put straight into the list are not applied until ApplyPropertiesToBlock runs, so the
    // test controls their order in full.
    auto& list = ur->GetMaterialProperties();
    list.emplace_back("F", "_FillAmount", "m", 0, 0.25f);
    list.emplace_back("B", "_BackFaceColor", "m", -1, Color(0.f, 1.f, 0.f, 1.f));
    list.emplace_back("T", "_FillMap", "m", 0);
    // A null texture reference still gives the record a texture type, which an untyped record
    // would lack.
    list.back().UpdateValue(TextureRef{});
    list.emplace_back("R", "_FillScale", "m", 0, 2.f);
    // Records are written in list order. For slot 0 the first two are written, the empty texture
    // record clears them, and _FillScale is written afterwards and survives.
    ur->ApplyPropertiesToBlock();

    MaterialPropertyBlock b0, b1;
    renderer->GetPropertyBlock(b0, 0);
    // Slot 1 is not touched by the texture record, so the colour written for slot -1 stays there.
    renderer->GetPropertyBlock(b1, 1);
    EXPECT_FALSE(b0.Has("_FillAmount"));  // cleared by the empty texture record
    EXPECT_FALSE(b0.Has("_BackFaceColor"));
    EXPECT_FLOAT_EQ(b0.GetFloat("_FillScale"), 2.f);  // written after it
    EXPECT_EQ(b1.GetColor("_BackFaceColor"), Color(0.f, 1.f, 0.f, 1.f));
}

TEST_F(UnifiedRendererTest, FailuresWhileSettingAreLoggedAndAnswerFalse) {
    EXPECT_FALSE(
        ur->TrySetPropertyValue("_FillAmount", 1.f, 0, false));  // no record, no auto-creation
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    // Creating the record is allowed this time, and the failure comes from the slot: 5 does not
    // exist on a renderer with two slots.
    EXPECT_FALSE(ur->TrySetPropertyValue("_FillAmount", 1.f, 5, true));  // slot 5 of 2
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_EQ(log.entries().back().context, "Glass");
    EXPECT_FALSE(renderer->HasPropertyBlock(0));  // nothing assigned by the failed pass

    // Takes out the record for slot 5, so that the failures below can come from the untyped record
    // alone.
    ur->RemoveProperty("_FillAmount", 5);
    ur->AddProperty("_Untyped", std::monostate{}, 0);
    // The untyped record spoils the whole pass, even though the property being set is valid.
    // TrySetPropertyValue turns that into false, while the direct call below lets the exception
    // through.
    EXPECT_FALSE(ur->TrySetPropertyValue("_FillAmount", 1.f, 0, true));
    EXPECT_THROW(ur->ApplyPropertiesToBlock(), std::logic_error);
}

TEST_F(UnifiedRendererTest, RemovingTheLastRecordLeavesEmptyBlocks) {
    ASSERT_TRUE(ur->TrySetPropertyValue("_FillAmount", 0.5f, -1));
    ASSERT_TRUE(renderer->HasPropertyBlock(0) && renderer->HasPropertyBlock(1));
    // Removal needs the exact slot. A record for -1 covers slot 0 when applied, yet asking for
    // slot 0 does not match it.
    ur->RemoveProperty("_FillAmount", 0);  // other slot: nothing removed
    EXPECT_TRUE(ur->HasProperty("_FillAmount", -1));
    ur->RemoveProperty("_FillAmount", -1);
    EXPECT_TRUE(ur->GetMaterialProperties().empty());
    // The renderer counts a slot without properties as having no block.
    EXPECT_FALSE(renderer->HasPropertyBlock(0));
    EXPECT_FALSE(renderer->HasPropertyBlock(1));
    // The component still keeps one block per slot, ready for the next property.
    EXPECT_EQ(ur->GetPropertyBlocks().size(), 2u);
}

TEST_F(UnifiedRendererTest, BookkeepingOperations) {
    // Returns the new record, or null when one with the same name and slot is already there.
    auto* a = ur->AddProperty<float>("_FillAmount", 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ur->AddProperty<float>("_FillAmount", 0), nullptr);  // already there
    // Goes past the duplicate check of AddProperty to get a twin: same name, same material name
    // "unknown", same slot, different value.
    ur->GetMaterialProperties().emplace_back("x", "_FillAmount", "unknown", 0, 0.1f);
    EXPECT_TRUE(ur->ContainsIdenticalData(ur->GetMaterialProperties()[0]));
    ur->GetMaterialProperties().pop_back();
    // With the twin gone the answer is false, so a record does not count as its own duplicate.
    EXPECT_FALSE(ur->ContainsIdenticalData(ur->GetMaterialProperties()[0]));

    // Moving the record empties slot 0 and fills slot 1. The value stays the 0.7 read from slot
    // 0's material on creation and is not read again from slot 1, which would give 0.8.
    ur->UpdatePropertyMaterialIndex(&ur->GetMaterialProperties()[0], 1);
    EXPECT_FALSE(renderer->HasPropertyBlock(0));
    EXPECT_FLOAT_EQ(BlockFloat(1, "_FillAmount"), 0.7f);

    ur->AddProperty<Color>("_BackFaceColor", 1);
    ur->EnableColorHDR("_BackFaceColor", 1, true);
    EXPECT_TRUE(ur->GetMaterialProperties()[1].isHdr);

    ur->ClearPropertyBlocks();  // blocks emptied, renderer untouched
    EXPECT_TRUE(ur->GetPropertyBlocks()[1].IsEmpty());
    EXPECT_TRUE(renderer->HasPropertyBlock(1));

    // Unlike ClearPropertyBlocks, this reaches the renderer too, so its override for slot 1
    // disappears.
    ur->DiscardAllProperties();
    EXPECT_TRUE(ur->GetMaterialProperties().empty());
    EXPECT_FALSE(renderer->HasPropertyBlock(1));
}

TEST_F(UnifiedRendererTest, BooleanRecordsWriteOneOrZero) {
    // The block is read as a float here, so a bool has to arrive as 1 or 0.
    ASSERT_TRUE(ur->TrySetPropertyValue("_Flag", true, 1));
    EXPECT_FLOAT_EQ(BlockFloat(1, "_Flag"), 1.f);
    ASSERT_TRUE(ur->TrySetPropertyValue("_Flag", false, 1));
    EXPECT_FLOAT_EQ(BlockFloat(1, "_Flag"), 0.f);
    // Starts as true, so the false below must come from the record.
    bool v = true;
    EXPECT_TRUE(ur->TryGetPropertyValue("_Flag", v, 1, false));
    EXPECT_FALSE(v);
}

TEST_F(UnifiedRendererTest, StoredRecordsApplyWhenEnabledAndGoWhenDestroyed) {
    // The material file is written first because the scene refers to it by this path.
    WriteContent("Materials/Glass.asset.json",
                 R"({"class": "MaterialAsset", "fields": {"shader": "JuiceGlass"}})");
    WriteContent("Scenes/G.scene.json", R"({"objects": [{"id": 1, "name": "Jar", "components": [
      {"id": 2, "class": "MeshFilter", "fields": {"kind": "Cylinder"}},
      {"id": 3, "class": "MeshRenderer", "fields": {"materials": [{"asset": "Materials/Glass.asset.json"}]}},
      {"id": 4, "class": "UnifiedRenderer", "fields": {"materialProperties": [
        {"displayName": "Fill", "internalName": "_FillAmount", "materialName": "Glass",
         "typeName": "System.Single", "materialId": -1, "floatValue": 0.35},
        {"displayName": "Back", "internalName": "_BackFaceColor", "materialName": "Glass",
         "typeName": "Color", "materialId": 0, "colorValue": [1, 0, 1, 1]}]}}]}]})");
    // Loading is enough: the test makes no apply call before it reads the block.
    ASSERT_NE(loader->LoadScene("G"), nullptr);
    ASSERT_EQ(log.Count(LogLevel::Error), 0) << log.entries()[0].message;
    SceneObject* jar = world->FindRootObject("Jar");
    ASSERT_NE(jar, nullptr);
    auto* r = jar->GetComponent<MeshRenderer>();
    MaterialPropertyBlock b;
    r->GetPropertyBlock(b, 0);
    // One record is for slot -1 and the other for slot 0, and both end up in the block of the
    // jar's single slot.
    EXPECT_FLOAT_EQ(b.GetFloat("_FillAmount"), 0.35f);
    EXPECT_EQ(b.GetColor("_BackFaceColor"), Color(1.f, 0.f, 1.f, 1.f));

    // Destroys the component and not its object, so the mesh renderer stays valid for the check
    // after the next frame.
    world->Destroy(jar->GetComponent<UnifiedRenderer>());
    RunFrames(1);
    EXPECT_FALSE(r->HasPropertyBlock(0));
}

TEST_F(UnifiedRendererTest, TweensAnimateThePropertyAndStopWithTheirTarget) {
    TweenSystem tweens(*world);
    // Goes from the current value to 0 in one second. Linear easing makes the value halfway
    // through easy to predict.
    DOFloat(ur, "_FillAmount", 0.f, 1.f, -1).SetEase(Ease::Linear);
    const TweenHandle colour = DOColor(ur, "_BackFaceColor", Color(1.f, 1.f, 1.f, 1.f), 0.5f, 1);
    // 30 frames of 1/60 s make 0.5 s, exactly the length of the colour tween and half of the float
    // tween.
    RunFrames(30, 1.0 / 60.0);  // half a second
    const float mid = BlockFloat(1, "_FillAmount");
    // Halfway from 0.7 to 0 is 0.35. One frame moves the value by about 0.012, so the tolerance
    // allows for roughly two frames.
    EXPECT_NEAR(mid, 0.35f, 0.03f);  // from the first material's 0.7 towards 0
    EXPECT_FLOAT_EQ(BlockFloat(0, "_FillAmount"), mid);
    EXPECT_FALSE(colour.IsActive());
    MaterialPropertyBlock b;
    renderer->GetPropertyBlock(b, 1);
    EXPECT_EQ(b.GetColor("_BackFaceColor"), Color(1.f, 1.f, 1.f, 1.f));

    // Tweens are found by their target, the component. The count is 1 because the colour tween has
    // already ended.
    EXPECT_EQ(tweens.engine().Kill(ur), 1);
    RunFrames(10);
    // Killing leaves the property where it was and does not jump to the end value.
    EXPECT_FLOAT_EQ(BlockFloat(1, "_FillAmount"), mid);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// Linked to the component: the tweens end with it, silently, not at their own end.
TEST_F(UnifiedRendererTest, TweensOfADestroyedRendererEndWithIt) {
    TweenSystem tweens(*world);
    // Shared by both callbacks, so a single completion of either tween would show.
    int completed = 0;
    const TweenHandle h = DOFloat(ur, "_FillAmount", 0.f, 1.f, -1).OnComplete([&] { ++completed; });
    const TweenHandle c = DOColor(ur, "_BackFaceColor", Color(1.f, 1.f, 1.f, 1.f), 5.f, 1).OnComplete([&] { ++completed; });
    RunFrames(2);
    // Destroys the whole object, which takes the component with it. From here on ur must not be
    // used, so the checks go through the handles and the engine.
    world->Destroy(&ur->sceneObject());
    RunFrames(2);
    EXPECT_FALSE(h.IsActive());
    EXPECT_FALSE(c.IsActive());
    EXPECT_EQ(tweens.engine().ActiveCount(), 0);
    // Gives a tween that had wrongly survived time to write to the dead component or to report its
    // completion.
    RunFrames(70);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

}  // namespace
