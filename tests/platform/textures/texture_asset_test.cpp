/*
 * Checks how PNG files become textures and how those textures reach images, materials and renderer
 * property blocks. Most pictures are encoded in memory from the Channel formula, written to the
 * fixture's content folder and loaded through the asset database, and Expected applies the same
 * formula to say what must come out. SetUp registers the PNG importer before anything is loaded
 * and writes the four-channel picture that Pic returns. Files that cannot be decoded must still
 * give an asset, holding a 1x1 magenta texture, with one error logged.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "platform/content/asset_database.h"
#include "platform/render/material_asset.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture_asset.h"
#include "platform/ui/image.h"
#include "tests/support/world_fixture.h"
#include "unified_renderer/unified_renderer.h"

using namespace platform;

namespace {

const Color kMagenta(1.f, 0.f, 1.f, 1.f);

// A 2x3 picture, every pixel different; row 0 is the top row as stored in the file.
constexpr int kW = 2, kH = 3;
// Pixels are 40 apart and channels 10 apart, so no two bytes of the picture are equal and a
// swapped row, column or channel shows up. The largest value, channel 3 of pixel (1, 2), is 40 * 5
// + 30 + 5 = 235 and still fits a byte; a bigger picture could wrap.
std::uint8_t Channel(int x, int y, int c) {
    return static_cast<std::uint8_t>(40 * (y * kW + x) + 10 * c + 5);
}

// Encodes the 2x3 picture with `comp` channels (1 grey, 2 grey+alpha, 3 RGB, 4 RGBA).
std::string EncodePng(int comp) {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < comp; ++c) px.push_back(Channel(x, y, c));
    std::string out;
    // The callback appends to the string passed as context, so the result is right however many
    // pieces stb delivers. The last argument is the row stride in bytes, with no padding between
    // rows.
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size);
        },
        &out, kW, kH, comp, px.data(), kW * comp);
    return out;
}

// The RGBA bytes a decoder must produce for pixel (x, y) of the file's picture.
std::array<std::uint8_t, 4> Expected(int x, int y, int comp) {
    const std::uint8_t c0 = Channel(x, y, 0);
    // Grey is repeated into red, green and blue, and a layout without alpha becomes opaque.
    switch (comp) {
        case 1:
            return {c0, c0, c0, 255};
        case 2:
            return {c0, c0, c0, Channel(x, y, 1)};
        case 3:
            return {c0, Channel(x, y, 1), Channel(x, y, 2), 255};
        default:
            return {c0, Channel(x, y, 1), Channel(x, y, 2), Channel(x, y, 3)};
    }
}

class TextureAssetTest : public testsupport::WorldFixture {
protected:
    // The base SetUp comes first because it provides the asset database and content folder used
    // here.
    void SetUp() override {
        WorldFixture::SetUp();
        assets->RegisterImporter(".png", &ImportTexture);
        WriteContent("Textures/pic.png", EncodePng(4));
    }
    // Repeated calls give the same object, since the database keeps one asset per path; the
    // pointer comparisons in the tests below depend on that.
    TextureAsset* Pic() { return assets->Load<TextureAsset>("Textures/pic.png"); }
    // Matches part of a message at any log level.
    bool Logged(const std::string& text) {
        for (const auto& e : log.entries())
            if (e.message.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(TextureAssetTest, DecodesEveryChannelLayoutBottomRowFirst) {
    for (int comp = 1; comp <= 4; ++comp) {
        SCOPED_TRACE("channels " + std::to_string(comp));
        const std::string file = "Textures/c" + std::to_string(comp) + ".png";
        // Each layout gets its own file name, so no load is answered with the asset of an earlier
        // round. The texture's name is then expected to be the file name without folder or
        // extension.
        WriteContent(file, EncodePng(comp));
        auto* a = assets->Load<TextureAsset>(file);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->loaded());
        const Texture2D& t = *a->texture();
        ASSERT_EQ(t.width(), kW);
        ASSERT_EQ(t.height(), kH);
        EXPECT_EQ(t.name, "c" + std::to_string(comp));
        const auto px = t.pixels();
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // File pixel (1, 0) belongs in row 2, so its red byte is at (2 * 2 + 1) * 4 = 20.
                const int row = kH - 1 - y;  // the file's top row is the texture's last
                const auto want = Expected(x, y, comp);
                for (int c = 0; c < 4; ++c)
                    EXPECT_EQ(px[(row * kW + x) * 4 + c], want[c]) << x << "," << y << " ch" << c;
            }
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(assets->Load<TextureAsset>("Textures/c4.png"),
              assets->Load<TextureAsset>("Textures/c4.png"));
}

TEST_F(TextureAssetTest, CommittedWhiteCircleIsAnOpaqueDiscOnClear) {
    // The importer is called directly with a full path because this picture lies in the source
    // tree's content folder, not in the fixture's own.
    auto obj = ImportTexture(std::filesystem::path(SC_CONTENT_DIR) / "Textures/white_circle.png");
    auto* a = dynamic_cast<TextureAsset*>(obj.get());
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->loaded());
    const Texture2D& t = *a->texture();
    ASSERT_EQ(t.width(), 32);
    ASSERT_EQ(t.height(), 32);
    EXPECT_EQ(t.GetPixel(16, 16), Color::White());
    EXPECT_EQ(t.GetPixel(0, 0).a, 0.f);
    EXPECT_EQ(t.GetPixel(31, 31).a, 0.f);
    EXPECT_EQ(t.GetPixel(0, 16).a, t.GetPixel(31, 16).a);  // symmetric edge
}

struct BadPng {
    const char* label;
    std::string bytes;  // empty: the file is not written at all
    const char* what;   // expected in the log line
};

// Rewrites only the two size fields of a PNG of at least 24 bytes; the pixel data and the header's
// checksum stay those of the 2x3 picture. A width of 100000 is stored as the bytes 00 01 86 A0.
std::string WithSize(std::string png, std::uint32_t w, std::uint32_t h) {
    // IHDR data begins at byte 16: width, then height, big-endian.
    for (int i = 0; i < 4; ++i) png[16 + i] = static_cast<char>((w >> (24 - 8 * i)) & 0xff);
    for (int i = 0; i < 4; ++i) png[20 + i] = static_cast<char>((h >> (24 - 8 * i)) & 0xff);
    return png;
}
std::string WithWidth(std::string png, std::uint32_t w) { return WithSize(std::move(png), w, kH); }

TEST_F(TextureAssetTest, BrokenFilesLogAndGiveAMagentaPlaceholder) {
    const std::string good = EncodePng(4);
    // The strip is the closest case over the area limit: 8192 * 2048 is exactly 16777216, so a
    // height of 2049 exceeds it by one row. The forged chunk goes in at byte 33, just after the
    // 8-byte signature and the 25-byte IHDR chunk, and its length 0x7ffffff0 is the 2147483632
    // expected in the message.
    const std::vector<BadPng> cases = {
        {"missing", "", "cannot open"},
        {"text", "hello, I am not a picture", "not a PNG"},
        {"signature-only", good.substr(0, 8), "malformed PNG"},
        {"truncated", good.substr(0, good.size() / 2), "malformed PNG"},
        {"huge", WithWidth(good, 100000), "outside 1..8192"},
        // Each side allowed, the area not: refused before decoding (it would be 256 MiB).
        {"too-many-pixels", WithSize(good, 8192, 8192), "more than the 16777216 pixels"},
        {"strip-too-long", WithSize(good, 8192, 2049), "more than the 16777216 pixels"},
        // A data chunk claiming 2 GiB that the file does not hold: refused before the decoder
        // sizes a buffer by it.
        {"forged-chunk-length", good.substr(0, 33) + std::string("\x7f\xff\xff\xf0IDAT", 8) + good.substr(33),
         "chunk IDAT declares 2147483632 bytes, past the end of the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Cleared for each case so that the count of exactly one error below belongs to this file
        // alone.
        log.Clear();
        const std::string file = std::string("Textures/") + c.label + ".png";
        if (!c.bytes.empty()) WriteContent(file, c.bytes);
        auto* a = assets->Load<TextureAsset>(file);
        ASSERT_NE(a, nullptr);  // the asset exists so references to it still load
        EXPECT_FALSE(a->loaded());
        ASSERT_EQ(a->texture()->width(), 1);
        ASSERT_EQ(a->texture()->height(), 1);
        EXPECT_EQ(a->texture()->GetPixel(0, 0), kMagenta);
        ASSERT_EQ(log.Count(LogLevel::Error), 1);
        const std::string& msg = log.entries().back().message;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(msg.rfind("render: ", 0), 0u) << msg;
        EXPECT_NE(msg.find(file), std::string::npos) << msg;
        EXPECT_NE(msg.find(c.what), std::string::npos) << msg;
    }
}

TEST_F(TextureAssetTest, ADeviceIsNotReadAsAPicture) {
    auto asset = ImportTexture("/dev/zero");  // endless: reading it whole would never end
    // Dereferencing relies on the importer returning a TextureAsset even for a path it refuses.
    EXPECT_FALSE(static_cast<TextureAsset&>(*asset).loaded());
    EXPECT_EQ(log.Count(LogLevel::Error, "render: /dev/zero: not a regular file"), 1);
}

TEST_F(TextureAssetTest, ImagePictureComesFromContentAndCodeOverridesIt) {
    WriteContent("Ui.template.json", R"({"object": {"name": "icon", "components": [
        {"class": "RectLayout", "fields": {"sizeDelta": [32, 32]}},
        {"class": "Image", "fields": {"picture": {"asset": "Textures/pic.png"}}}]}})");
    SceneObject* root = assets->LoadTemplate("Ui.template.json");
    ASSERT_NE(root, nullptr) << (log.entries().empty() ? "" : log.entries().front().message);
    auto* image = root->GetComponent<Image>();
    ASSERT_NE(image, nullptr);
    const Texture2D* pic = Pic()->texture().get();
    EXPECT_EQ(image->picture.get(), Pic());
    EXPECT_EQ(image->sprite().get(), pic);
    EXPECT_EQ(image->activeSprite(), pic);

    auto code = std::make_shared<Texture2D>(4, 4);
    // A sprite set by code hides the content picture without replacing it, so setting null
    // uncovers the picture again.
    image->SetSprite(code);
    EXPECT_EQ(image->activeSprite(), code.get());
    image->SetSprite(nullptr);
    EXPECT_EQ(image->activeSprite(), pic);  // back to the picture from content
    auto over = std::make_shared<Texture2D>(2, 2);
    image->SetOverrideSprite(over);
    EXPECT_EQ(image->activeSprite(), over.get());

    // The code sprite is already null here, so once the override and the picture are gone too, no
    // source is left.
    image->SetOverrideSprite(nullptr);
    image->picture = nullptr;
    EXPECT_EQ(image->activeSprite(), nullptr);  // plain colour
}

// The three entries cover a good file, a missing file and an entry that names no texture. The
// material must load with all three kept.
TEST_F(TextureAssetTest, MaterialTexturesComeFromContentAndABrokenOneStillLoads) {
    WriteContent("Materials/Icon.asset.json", R"({"class": "MaterialAsset", "fields": {
        "shader": "Unlit",
        "textures": [{"name": "_MainTex", "texture": {"asset": "Textures/pic.png"}},
                     {"name": "_Mask", "texture": {"asset": "Textures/absent.png"}},
                     {"name": "_Unset"}]}})");
    auto* m = assets->Load<MaterialAsset>("Materials/Icon.asset.json");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->textures.size(), 3u);
    const auto& mat = m->material();
    EXPECT_EQ(mat->GetTexture("_MainTex"), Pic()->texture());
    ASSERT_NE(mat->GetTexture("_Mask"), nullptr);
    EXPECT_EQ(mat->GetTexture("_Mask")->GetPixel(0, 0), kMagenta);
    // The missing file accounts for the single error; the entry without a texture must log
    // nothing.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(Logged("absent.png"));
}

TEST_F(TextureAssetTest, PropertyRecordTextureFromContentReachesTheRendererBlock) {
    WriteContent("Materials/M.asset.json",
                 R"({"class": "MaterialAsset", "fields": {"shader": "Unlit"}})");
    WriteContent("Scenes/T.scene.json", R"({"objects": [{"id": 1, "name": "Jar", "components": [
      {"id": 2, "class": "MeshFilter", "fields": {"kind": "Cylinder"}},
      {"id": 3, "class": "MeshRenderer", "fields": {"materials": [{"asset": "Materials/M.asset.json"}]}},
      {"id": 4, "class": "UnifiedRenderer", "fields": {"materialProperties": [
        {"displayName": "Main", "internalName": "_MainTex", "materialName": "M",
         "typeName": "Texture2D", "materialId": -1, "textureValue": {"asset": "Textures/pic.png"}}]}}]}]})");
    ASSERT_NE(loader->LoadScene("T"), nullptr)
        << (log.entries().empty() ? "" : log.entries().front().message);
    SceneObject* jar = world->FindRootObject("Jar");
    ASSERT_NE(jar, nullptr);
    auto* ur = jar->GetComponent<UnifiedRenderer>();
    ASSERT_EQ(ur->GetMaterialProperties().size(), 1u);
    // Taken by reference, so the UpdateValue calls below act on the record stored in the component
    // and not on a copy.
    MaterialPropertyData& record = ur->GetMaterialProperties()[0];
    EXPECT_EQ(record.GetTexture(), Pic()->texture());
    EXPECT_EQ(std::get<TextureRef>(record.GetValue()), Pic()->texture());

    auto* r = jar->GetComponent<MeshRenderer>();
    MaterialPropertyBlock b;
    // Reads back slot 0, the renderer's only material, to show that loading the scene alone
    // carried the record's texture into the block.
    r->GetPropertyBlock(b, 0);
    const PropertyValue* v = b.Find("_MainTex");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::get<TextureRef>(*v), Pic()->texture());

    // A texture given by code replaces the one from content, even an empty one.
    auto code = std::make_shared<Texture2D>(1, 1);
    record.UpdateValue(TextureRef(code));
    EXPECT_EQ(record.GetTexture(), code);
    // An empty reference counts as a value here and does not fall back to the content picture,
    // unlike a null sprite on Image. The record's asset reference is cleared as well, as the last
    // check shows.
    record.UpdateValue(TextureRef{});
    EXPECT_EQ(record.GetTexture(), nullptr);
    EXPECT_FALSE(record.textureAsset);
}

}  // namespace
