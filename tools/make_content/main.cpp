// make_content: writes the game's repetitive content (fruit templates with their cut groups,
// their materials, the fruit effect templates and the level templates) as JSON. The output
// is deterministic, so re-running it reproduces the committed files; `--check` compares
// instead of writing and fails on any difference (a test runs it).
// Usage: make_content [--check] [content-folder]   (default: this checkout's content/)
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "tools/tool_args.h"

#include <nlohmann/json.hpp>

namespace {

using J = nlohmann::ordered_json;
namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;

// Rounds to 4 decimals so the files stay short and stable.
double R(double v) {
    const double r = std::round(v * 10000.0) / 10000.0;
    return r == 0.0 ? 0.0 : r;  // no "-0"
}
// Both helpers round each component, so values computed with sine and cosine come out as short,
// stable text. V2 is also used for minimum and maximum pairs.
J V2(double x, double y) { return J::array({R(x), R(y)}); }
J V3(double x, double y, double z) { return J::array({R(x), R(y), R(z)}); }

// Alpha is not stored: it is given when the colour is written and defaults to opaque. The slice
// flash passes 0.9.
struct Rgb {
    double r, g, b;
    J Json(double a = 1.0) const { return J::array({R(r), R(g), R(b), R(a)}); }
};

// ---- writing ----------------------------------------------------------------------------

// One JSON document per file: any value whose one-line form fits in 110 characters stays on
// one line; everything else is indented.
bool IsFlat(const J& j) { return !j.is_structured() || j.dump().size() <= 110; }

// Writes one value and calls itself for the children, each of which decides afresh whether it fits
// on one line. The caller has already written the indent and any key, so the output starts right
// at the value and ends without a newline.
void Format(const J& j, std::ostringstream& out, int indent) {
    // The limit is tested on the compact dump, before the spaces, the key and the indent are
    // added, so a finished line can be somewhat longer than 110 characters.
    if (!j.is_structured() || IsFlat(j)) {
        std::string s = j.dump();
        // dump() writes compact separators; add a space after ',' and ':' outside strings.
        std::string spaced;
        // Tracks whether the scan is inside a string, so that a comma or colon in a name is copied
        // unchanged. Extra spaces there would alter the data and not just its layout.
        bool inString = false;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            spaced += c;
            // A quote that follows a backslash belongs to the string and does not end it.
            if (c == '"' && (i == 0 || s[i - 1] != '\\')) inString = !inString;
            if (!inString && (c == ',' || c == ':')) spaced += ' ';
        }
        out << spaced;
        return;
    }
    // Children are indented two further than the value itself, and the closing bracket goes back
    // to the value's own indent. Empty containers do not get this far, since "[]" and "{}" count
    // as flat.
    const std::string pad(static_cast<std::size_t>(indent + 2), ' ');
    const std::string end(static_cast<std::size_t>(indent), ' ');
    if (j.is_array()) {
        out << "[\n";
        for (std::size_t i = 0; i < j.size(); ++i) {
            out << pad;
            Format(j[i], out, indent + 2);
            // JSON allows no comma after the last element, so that one gets just the newline.
            out << (i + 1 < j.size() ? ",\n" : "\n");
        }
        out << end << "]";
        return;
    }
    out << "{\n";
    std::size_t i = 0;
    // ordered_json yields the keys in the order they were inserted, so the order of assignments in
    // the builders is the order in the files. The plain json type would sort them and change the
    // output.
    for (const auto& [k, e] : j.items()) {
        // Dumping the key as a JSON string adds its quotes and escapes.
        out << pad << J(k).dump() << ": ";
        Format(e, out, indent + 2);
        out << (++i < j.size() ? ",\n" : "\n");
    }
    out << end << "}";
}

// Takes each finished document and either writes it or compares it with the file on disk, counting
// the results for the exit code in main.
struct Output {
    fs::path root;
    bool check = false;
    // In check mode differing counts files that are missing or different, in write mode files that
    // could not be written, so main can fail on it in both modes.
    int written = 0, differing = 0;

    void Put(const std::string& relative, const J& doc) {
        // The whole text is built in memory first, so checking and writing work with the same
        // bytes.
        std::ostringstream text;
        Format(doc, text, 0);
        text << "\n";
        const fs::path file = root / relative;
        if (check) {
            // Binary mode, here and when writing, keeps line ends from being translated on
            // Windows, where the comparison would otherwise see different bytes.
            std::ifstream in(file, std::ios::binary);
            std::stringstream have;
            have << in.rdbuf();
            // A file that cannot be opened counts as differing, so a template that was added but
            // not yet generated fails the check as well.
            if (!in || have.str() != text.str()) {
                std::fprintf(stderr, "make_content: %s differs from the generated content\n", file.string().c_str());
                ++differing;
            }
            // Leaves before any folder or file is created, so a check never changes the content.
            return;
        }
        // Opening an output file does not create missing parent folders, so on an empty content
        // folder the write below would fail without this.
        fs::create_directories(file.parent_path());
        std::ofstream outFile(file, std::ios::binary);
        outFile << text.str();
        if (!outFile) {
            std::fprintf(stderr, "make_content: %s: cannot write the file\n", file.string().c_str());
            // The run goes on with the next file, and the exit code reports the failure at the
            // end.
            ++differing;
            return;
        }
        ++written;
    }
};

// ---- building blocks --------------------------------------------------------------------

// Ids are unique within one file; each file starts at 1.
struct Ids {
    int next = 1;
    // Ids follow the order of the calls. Creating parts in a different order renumbers the file,
    // which then shows up as a difference in the check.
    int operator()() { return next++; }
};

// Draws its id when it is called. The "fields" key is left out altogether for a component without
// settings.
J Component(Ids& id, const std::string& cls, J fields = J::object()) {
    J c = {{"id", id()}, {"class", cls}};
    if (!fields.empty()) c["fields"] = std::move(fields);
    return c;
}

// Holds just the id and the name. Callers add position, components and children, and the order in
// which they do so is the key order in the file.
J Object(Ids& id, const std::string& name) { return {{"id", id()}, {"name", name}}; }

// Points to an object or component by its id. As ids start again at 1 in each file, the reference
// has meaning only inside the file being built.
J Ref(int id) { return {{"ref", id}}; }
// Asset and Template paths have the same form as those handed to Output::Put, relative to the
// content folder.
J Asset(const std::string& path) { return {{"asset", path}}; }
J Template(const std::string& path) { return {{"template", path}}; }

J LitMaterial(const Rgb& c, double rim = 0.25) {
    // nlohmann reads a braced list of string and value pairs as an object. J::array around the
    // entries keeps "colors" and "floats" lists although each has just one element.
    return {{"class", "MaterialAsset"},
            {"fields",
             {{"shader", "Lit"},
              {"colors", J::array({{{"name", "_Color"}, {"value", c.Json()}}})},
              {"floats", J::array({{{"name", "_RimStrength"}, {"value", R(rim)}}})}}}};
}

// ---- fruit ------------------------------------------------------------------------------

// One piece of a cut group: a wedge of the fruit's sphere between two vertical half-planes
// (azimuth from +X towards +Z), or a hemisphere (top or bottom half).
struct PieceDef {
    enum class Kind { Wedge, TopHalf, BottomHalf } kind;
    double start = 0, sweep = 0;  // degrees, wedges only
};

// One complete way to divide the fruit. The groups of a fruit are alternatives that each cover the
// whole body: the apple has one group of two halves and another of four quarters.
struct GroupDef {
    std::string name;
    std::vector<PieceDef> pieces;
};

// Fruits() fills this by position, so adding or moving a field in the middle shifts the values in
// each of its entries. Fields with defaults stand at the end and are set by name.
struct FruitDef {
    std::string name;
    // Skin and flesh become material files of their own, while juice is written into the template
    // as the particle colour for slices.
    Rgb skin, flesh, juice;
    double radius;          // metres, before scale
    // Applied once, on the root object. The radius, the centroids and the colliders are worked out
    // for the unscaled sphere.
    double scale[3];        // of the fruit object (ellipsoids)
    double money[2];        // per piece
    double fill[2];         // juice segments per piece
    double spin[2];         // start spin about x, rad/s
    double mass;            // kg, whole fruit
    double drag;            // per second: how gently it falls
    std::vector<GroupDef> groups;
    // Adds a stem and a leaf on top of the fruit.
    bool stem = false;
    Rgb stemColor{0.35, 0.22, 0.1};
    // The fruit is a wedge of a larger sphere (watermelon slice): the pieces subdivide it.
    double bodyStart = 0, bodySweep = 360;
};

// `count` wedges covering [start, start + sweep).
GroupDef Wedges(const std::string& name, int count, double start = 0, double sweep = 360) {
    GroupDef g{name, {}};
    // The pieces follow each other without gaps. For example, 4 pieces from 45 over 360 degrees
    // start at 45, 135, 225 and 315 with 90 each, and 3 pieces from 240 over 60 start at 240, 260
    // and 280 with 20 each.
    for (int i = 0; i < count; ++i)
        g.pieces.push_back({PieceDef::Kind::Wedge, start + sweep * i / count, sweep / count});
    return g;
}
GroupDef Halves(const std::string& name) {
    // Cuts across the vertical axis, which wedges cannot do. The angles stay 0, as they are not
    // read for these kinds.
    return {name, {{PieceDef::Kind::TopHalf}, {PieceDef::Kind::BottomHalf}}};
}

double Deg(double d) { return d * kPi / 180.0; }

// Centroid of a solid spherical wedge of radius r: (3 pi r / 16) sin(h) / h from the axis,
// h = half the sweep, along the middle azimuth. A hemisphere's is 3 r / 8 from its face.
void Centroid(const PieceDef& p, double r, double c[3]) {
    if (p.kind == PieceDef::Kind::Wedge) {
        // The sweep must be above 0, since h is a divisor below. At 180 degrees h is pi/2 and the
        // distance becomes 3 r / 8, the same as for a hemisphere.
        const double h = Deg(p.sweep) / 2;
        const double d = 3 * kPi * r / 16 * std::sin(h) / h;
        const double mid = Deg(p.start + p.sweep / 2);
        c[0] = d * std::cos(mid);
        // A wedge reaches equally far above and below the equator, so its centre lies at height 0.
        c[1] = 0;
        c[2] = d * std::sin(mid);
    } else {
        c[0] = c[2] = 0;
        // The flat face lies at height 0, so the centre is above it for the top half and below it
        // for the bottom half.
        c[1] = (p.kind == PieceDef::Kind::TopHalf ? 1 : -1) * 3 * r / 8;
    }
}

// Radius of the ball collider that stands in for a piece.
double PieceRadius(const PieceDef& p, double r) {
    // A hemisphere has the volume of a 180-degree wedge and gets the same half radius.
    if (p.kind != PieceDef::Kind::Wedge) return 0.5 * r;
    // Narrower wedges get smaller balls: 180 degrees gives 0.5 r, 90 gives 0.35 r, 60 gives 0.3 r.
    // The clamp keeps sweeps beyond 180 from growing past half the radius.
    return r * std::clamp(0.2 + 0.3 * p.sweep / 180.0, 0.2, 0.5);
}

// The whole fruit's centroid (non-zero only for a wedge-shaped fruit).
void BodyCentroid(const FruitDef& f, double c[3]) {
    // A full sphere is centred on its own origin, so exact zeros are returned and no sine or
    // cosine leaves a tiny remainder.
    if (f.bodySweep >= 360) {
        c[0] = c[1] = c[2] = 0;
        return;
    }
    // The watermelon slice covers 240 to 300 degrees at radius 0.9. Its middle azimuth is 270 and
    // its centroid lies about 0.506 from the axis, so the result is near (0, 0, -0.506).
    Centroid({PieceDef::Kind::Wedge, f.bodyStart, f.bodySweep}, f.radius, c);
}

// Used both for writing the material files and for referring to them from the pieces, so the two
// paths cannot drift apart.
std::string MaterialPath(const FruitDef& f, const char* part) { return "Materials/Fruit/" + f.name + part + ".asset.json"; }

// Whole fruit and their pieces have layers of their own: the gameplay scene's collision
// rules keep a fruit's trigger from pairing with pieces (its own riding ones above all) and
// with other fruit, contacts nothing listens to.
constexpr int kFruitLayer = 11;
// Both numbers go into the templates as they are, so changing one here needs the same change in
// the collision rules.
constexpr int kPieceLayer = 12;

// Builds a body with a collider and, below it, a child with the mesh. The index numbers the piece
// within its group, so names such as "Wedge 1" appear again in the next group.
J PieceObject(Ids& id, const FruitDef& f, const PieceDef& p, int index) {
    double c[3], body[3];
    Centroid(p, f.radius, c);
    BodyCentroid(f, body);
    const char* label = p.kind == PieceDef::Kind::TopHalf ? "Top" : p.kind == PieceDef::Kind::BottomHalf ? "Bottom" : "Wedge";
    // The piece object sits at its own centre of mass (relative to the fruit's centre); its
    // mesh is a child shifted back, so every piece's mesh lines up with the whole fruit.
    J piece = Object(id, std::string(label) + " " + std::to_string(index + 1));
    piece["layer"] = kPieceLayer;
    // For a round fruit the body centroid is zero and the piece sits at its own centroid. The
    // first half of the watermelon has its centroid near (-0.136, 0, -0.506), so it is placed at
    // about (-0.136, 0, 0).
    piece["position"] = V3(c[0] - body[0], c[1] - body[1], c[2] - body[2]);
    // Elements of a braced list are evaluated left to right, so the rigid body always gets the
    // lower id. Each piece weighs a third of the fruit however many pieces its group has: 1.0 kg
    // gives 0.3333 for halves and quarters alike.
    piece["components"] = J::array({
        Component(id, "RigidBody",
                  {{"mass", R(f.mass / 3)}, {"drag", 0.3}, {"angularDrag", 0.6}, {"isKinematic", true}}),
        Component(id, "SphereCollider", {{"radius", R(PieceRadius(p, f.radius))}}),
    });
    J mesh = Object(id, "Mesh");
    // Together with the piece's position this leaves minus the body centroid, which is the same
    // for each piece of the fruit. That is what keeps the meshes aligned.
    mesh["position"] = V3(-c[0], -c[1], -c[2]);
    J filter;
    // This is the count for a full turn. A wedge gets its share, 16 for 180 degrees and 8 for 90.
    // The 20-degree piece would round to 2 and is raised to the minimum of 3.
    const int segments = 32;
    if (p.kind == PieceDef::Kind::Wedge) {
        filter = {{"kind", "Wedge"},
                  {"radius", R(f.radius)},
                  {"wedgeStart", R(p.start)},
                  {"wedgeSweep", R(p.sweep)},
                  {"segments", std::max(3, static_cast<int>(std::lround(segments * p.sweep / 360.0)))},
                  {"rings", 16}};
    } else {
        filter = {{"kind", "Hemisphere"}, {"radius", R(f.radius)}, {"segments", segments}, {"rings", 8}};
        // Both halves use the same hemisphere mesh, and half a turn about x makes the bottom one
        // point down.
        if (p.kind == PieceDef::Kind::BottomHalf) mesh["rotation"] = V3(180, 0, 0);
    }
    mesh["components"] = J::array({
        Component(id, "MeshFilter", filter),
        Component(id, "MeshRenderer",
                  {{"materials", J::array({Asset(MaterialPath(f, "Skin")), Asset(MaterialPath(f, "Flesh"))})}}),
    });
    // A JSON value is copied when it goes into an array, so the mesh has to be complete here.
    // Later changes to the local variable would not reach the piece.
    piece["children"] = J::array({mesh});
    return piece;
}

// Assembles the whole fruit: the root with its trigger and rules, a holder for the cut groups and,
// if wanted, the stem and leaf. The children are built before the root's components, so the
// components get the last ids.
J FruitTemplate(const FruitDef& f) {
    Ids id;
    J root = Object(id, f.name);
    root["layer"] = kFruitLayer;
    root["scale"] = V3(f.scale[0], f.scale[1], f.scale[2]);
    J groupsObj = Object(id, "Cut Groups");
    // Kept because the Cuttable component at the end refers to this holder by id.
    const int groupsId = groupsObj["id"];
    J groups = J::array();
    for (const GroupDef& g : f.groups) {
        J group = Object(id, g.name);
        J pieces = J::array();
        // The pieces of the different groups occupy the same space, as each group is a full copy
        // of the fruit's body.
        for (std::size_t i = 0; i < g.pieces.size(); ++i) pieces.push_back(PieceObject(id, f, g.pieces[i], static_cast<int>(i)));
        group["children"] = pieces;
        groups.push_back(group);
    }
    // Attached after the loop, because the array is copied and groups added later would be lost.
    groupsObj["children"] = groups;
    J children = J::array({groupsObj});
    if (f.stem) {
        J stem = Object(id, "Stem");
        // Sits just above the top of the sphere, at a height of 0.4725 for the apple's radius of
        // 0.45. Stem and leaf are children of the root and belong to no cut group.
        stem["position"] = V3(0, f.radius * 1.05, 0);
        stem["rotation"] = V3(0, 0, 12);
        stem["components"] = J::array({
            Component(id, "MeshFilter", {{"kind", "Cylinder"}, {"radius", R(f.radius * 0.06)}, {"height", R(f.radius * 0.45)}, {"segments", 8}}),
            Component(id, "MeshRenderer", {{"materials", J::array({Asset("Materials/Fruit/Stem.asset.json")})}}),
        });
        J leaf = Object(id, "Leaf");
        leaf["position"] = V3(f.radius * 0.18, f.radius * 1.12, 0);
        leaf["rotation"] = V3(0, 0, -35);
        // Flattens a small sphere into the shape of a leaf.
        leaf["scale"] = V3(1, 0.25, 0.55);
        leaf["components"] = J::array({
            Component(id, "MeshFilter", {{"kind", "Sphere"}, {"radius", R(f.radius * 0.22)}, {"segments", 12}, {"rings", 6}}),
            Component(id, "MeshRenderer", {{"materials", J::array({Asset("Materials/Fruit/Leaf.asset.json")})}}),
        });
        children.push_back(stem);
        children.push_back(leaf);
    }
    root["children"] = children;
    double body[3];
    BodyCentroid(f, body);
    // The origin of a slice is its own centroid, so it needs less reach than the full sphere it
    // was cut from: 0.675 instead of 0.9 for the watermelon. With the factor below, the apple's
    // trigger radius is 0.45 * 1.15 = 0.5175.
    const double bodyRadius = f.bodySweep >= 360 ? f.radius : f.radius * 0.75;
    root["components"] = J::array({
        Component(id, "RigidBody", {{"mass", R(f.mass)}, {"drag", R(f.drag)}, {"angularDrag", 0.05}}),
        // The trigger reaches past the pieces, so a cutter meets it before their bodies.
        Component(id, "SphereCollider", {{"isTrigger", true}, {"radius", R(bodyRadius * 1.15)}}),
        Component(id, "Cuttable",
                  {{"subObjectsParent", Ref(groupsId)},
                   {"startAngularVelocity", V2(f.spin[0], f.spin[1])},
                   {"fillPerSlice", V2(f.fill[0], f.fill[1])},
                   {"monetaryValuePerSliceMinMax", V2(f.money[0], f.money[1])},
                   {"sliceParticleColor", f.juice.Json()}}),
    });
    return {{"object", root}};
}

std::vector<FruitDef> Fruits() {
    std::vector<FruitDef> list;
    {
        // The values are, in order: skin, flesh, juice, radius, scale, money, fill, spin, mass and
        // drag. The empty braces at the end stand for the groups, which the next line sets.
        FruitDef f{"Apple", {0.78, 0.08, 0.1}, {0.98, 0.93, 0.72}, {0.96, 0.78, 0.3}, 0.45, {1, 0.92, 1}, {1, 3}, {1, 1}, {-1, -3}, 1.0, 1.6, {}};
        // The quarters start at 45 degrees, so their cuts do not fall on the halves' cut along 0
        // and 180 degrees.
        f.groups = {Wedges("Halves", 2), Wedges("Quarters", 4, 45)};
        f.stem = true;
        list.push_back(f);
    }
    {
        FruitDef f{"Orange", {1.0, 0.5, 0.04}, {1.0, 0.68, 0.22}, {1.0, 0.55, 0.05}, 0.5, {1, 1, 1}, {2, 4}, {1, 2}, {-1, -3}, 1.2, 1.5, {}};
        // The halves are cut across the axis and the six segments of 60 degrees along it, so the
        // two groups look quite different.
        f.groups = {Halves("Halves"), Wedges("Segments", 6)};
        list.push_back(f);
    }
    {
        FruitDef f{"Lemon", {1.0, 0.88, 0.16}, {1.0, 0.96, 0.62}, {0.98, 0.94, 0.3}, 0.38, {1, 1, 1.4}, {1, 2}, {1, 1}, {-2, -4}, 0.7, 1.8, {}};
        // The lemon is stretched along z, and azimuth 90 points along +Z, so the cut between the
        // halves runs lengthwise.
        f.groups = {Wedges("Halves", 2, 90), Wedges("Quarters", 4, 90)};
        list.push_back(f);
    }
    {
        FruitDef f{"Watermelon", {0.16, 0.5, 0.14}, {0.95, 0.22, 0.27}, {0.93, 0.2, 0.3}, 0.9, {1, 1, 1}, {3, 6}, {2, 3}, {-0.5, -1.5}, 1.5, 1.4, {}};
        f.bodyStart = 240;
        f.bodySweep = 60;
        // Start and sweep must repeat the body's 240 and 60. With the defaults the pieces would
        // fill a whole sphere instead of the slice.
        f.groups = {Wedges("Halves", 2, 240, 60), Wedges("Thirds", 3, 240, 60)};
        list.push_back(f);
    }
    {
        FruitDef f{"Kiwi", {0.47, 0.32, 0.16}, {0.42, 0.72, 0.14}, {0.5, 0.8, 0.18}, 0.36, {1, 0.86, 0.86}, {2, 3}, {1, 1}, {-1, -3}, 0.6, 1.7, {}};
        f.groups = {Halves("Halves"), Wedges("Quarters", 4)};
        list.push_back(f);
    }
    {
        FruitDef f{"Plum", {0.42, 0.12, 0.38}, {0.98, 0.78, 0.28}, {0.7, 0.1, 0.32}, 0.34, {1, 1.05, 1}, {1, 3}, {1, 2}, {-2, -4}, 0.6, 1.8, {}};
        // Both groups start at 0, so the quarters share the halves' cut and add one at right
        // angles to it.
        f.groups = {Wedges("Halves", 2, 0), Wedges("Quarters", 4, 0)};
        f.stem = true;
        f.stemColor = {0.3, 0.2, 0.1};
        list.push_back(f);
    }
    return list;
}

// ---- effects ----------------------------------------------------------------------------

J Burst(int count) { return J::array({{{"time", 0}, {"count", count}}}); }

// Starts from the settings of an effect that runs once, does not start by itself and emits nothing
// over time. Entries in extra replace the default of the same name or are added after the
// defaults.
J ParticleFields(J extra) {
    J f = {{"duration", 1.0}, {"looping", false}, {"playOnAwake", false}, {"rateOverTime", 0},
           {"simulationSpace", "World"}};
    // Replacing an existing key keeps its place in the file. The drip uses this for its own
    // duration and rate.
    for (auto& [k, v] : extra.items()) f[k] = v;
    return f;
}

// Slice flash: a white flash, juice droplets sprayed along the cut and a juice mist.
J SliceFlashTemplate() {
    Ids id;
    J root = Object(id, "Slice Flash");
    // The ids of the particle systems are drawn by hand because the controller on the root refers
    // to them. They must then be written out with exactly these numbers.
    const int rootSystem = id();
    J spray = Object(id, "Juice Spray");
    const int spraySystem = id();
    // This is the id of the object and not of its particle system: directionPfxes lists objects,
    // while colorPfxes lists systems.
    const int sprayObj = spray["id"];
    J mist = Object(id, "Juice Mist");
    const int mistSystem = id();
    // Written out instead of calling Component(), which would draw a fresh id and leave the
    // controller's reference pointing elsewhere. The spray and the mist have no start colour here,
    // as both are listed in colorPfxes.
    spray["components"] = J::array({{{"id", spraySystem}, {"class", "ParticleSystem"},
                                     {"fields", ParticleFields({{"startLifetime", V2(0.35, 0.7)},
                                                                {"startSpeed", V2(4, 9)},
                                                                {"startSize", V2(0.1, 0.24)},
                                                                {"gravityModifier", 0.8},
                                                                {"maxParticles", 64},
                                                                {"bursts", Burst(28)},
                                                                {"shape", {{"type", "Cone"}, {"radius", 0.15}, {"angle", 22}}},
                                                                {"endSizeFactor", 0.4},
                                                                {"endAlphaFactor", 0.2}})}}});
    mist["components"] = J::array({{{"id", mistSystem}, {"class", "ParticleSystem"},
                                    {"fields", ParticleFields({{"startLifetime", V2(0.25, 0.45)},
                                                               {"startSpeed", V2(1, 2.5)},
                                                               {"startSize", V2(0.3, 0.6)},
                                                               {"maxParticles", 32},
                                                               {"bursts", Burst(14)},
                                                               {"shape", {{"type", "Sphere"}, {"radius", 0.3}}},
                                                               {"endSizeFactor", 1.8},
                                                               {"endAlphaFactor", 0}})}}});
    // The flash itself has a start speed of 0 and stays where it appears. It is left out of
    // colorPfxes, so its white is written here.
    root["components"] = J::array({
        {{"id", rootSystem}, {"class", "ParticleSystem"},
         {"fields", ParticleFields({{"startLifetime", V2(0.12, 0.18)},
                                    {"startSpeed", V2(0, 0)},
                                    {"startSize", V2(1.4, 1.8)},
                                    {"startColor", Rgb{1, 1, 1}.Json(0.9)},
                                    {"maxParticles", 4},
                                    {"bursts", Burst(2)},
                                    {"shape", {{"type", "Sphere"}, {"radius", 0.05}}},
                                    {"endSizeFactor", 2.2},
                                    {"endAlphaFactor", 0},
                                    {"blend", "Additive"}})}},
        Component(id, "SlicePfxController",
                  {{"mainPfx", Ref(rootSystem)},
                   {"colorPfxes", J::array({Ref(spraySystem), Ref(mistSystem)})},
                   {"directionPfxes", J::array({Ref(sprayObj)})}}),
    });
    root["children"] = J::array({spray, mist});
    return {{"object", root}};
}

// Shred burst: chunks of the fruit's colour thrown up and out, with a few pale flecks.
J ShredBurstTemplate() {
    Ids id;
    J root = Object(id, "Shred Burst");
    // Drawn by hand as in the slice flash, since the controller names this system twice.
    const int rootSystem = id();
    J flecks = Object(id, "Flecks");
    // Component() will do here because nothing refers to the flecks by id. They are not in
    // colorPfxes either and keep the pale colour given below.
    flecks["components"] = J::array({Component(id, "ParticleSystem",
                                               ParticleFields({{"startLifetime", V2(0.3, 0.6)},
                                                               {"startSpeed", V2(2, 5)},
                                                               {"startSize", V2(0.06, 0.14)},
                                                               {"startColor", Rgb{1, 0.97, 0.88}.Json()},
                                                               {"gravityModifier", 1.2},
                                                               {"maxParticles", 24},
                                                               {"bursts", Burst(10)},
                                                               {"shape", {{"type", "Cone"}, {"radius", 0.2}, {"angle", 40}}}}))});
    // The chunks are both the main effect and the one to be coloured, so no start colour is
    // written for them. There is no list of direction effects for this burst.
    root["components"] = J::array({
        {{"id", rootSystem}, {"class", "ParticleSystem"},
         {"fields", ParticleFields({{"startLifetime", V2(0.35, 0.6)},
                                    {"startSpeed", V2(1.5, 4)},
                                    {"startSize", V2(0.18, 0.34)},
                                    {"gravityModifier", 1.0},
                                    {"maxParticles", 40},
                                    {"bursts", Burst(18)},
                                    {"shape", {{"type", "Sphere"}, {"radius", 0.25}}},
                                    {"endSizeFactor", 0.3}})}},
        Component(id, "SlicePfxController", {{"mainPfx", Ref(rootSystem)}, {"colorPfxes", J::array({Ref(rootSystem)})}}),
    });
    root["children"] = J::array({flecks});
    return {{"object", root}};
}

// Blender drip: a few drops of juice falling from the drip point, and a small splash ring.
J BlendDripTemplate() {
    Ids id;
    J root = Object(id, "Blend Drip");
    const int rootSystem = id();
    J splash = Object(id, "Splash");
    // The splash is a separate system that the controller colours together with the drops, so its
    // id is needed further down.
    const int splashSystem = id();
    splash["components"] = J::array({{{"id", splashSystem}, {"class", "ParticleSystem"},
                                      {"fields", ParticleFields({{"startLifetime", V2(0.2, 0.35)},
                                                                 {"startSpeed", V2(1, 2)},
                                                                 {"startSize", V2(0.12, 0.2)},
                                                                 {"maxParticles", 16},
                                                                 {"bursts", Burst(8)},
                                                                 {"shape", {{"type", "Sphere"}, {"radius", 0.1}}},
                                                                 {"endSizeFactor", 0.5},
                                                                 {"endAlphaFactor", 0}})}}});
    // The splash is a child and turns along, which does not show because its particles start from
    // a sphere.
    root["rotation"] = V3(180, 0, 0);  // the drops' cone points down
    // At a rate of 20 per second over 0.3 seconds this emits about 6 drops besides the burst of 4,
    // well below the limit of 24.
    root["components"] = J::array({
        {{"id", rootSystem}, {"class", "ParticleSystem"},
         {"fields", ParticleFields({{"duration", 0.3},
                                    {"startLifetime", V2(0.5, 0.8)},
                                    {"startSpeed", V2(0.5, 1.5)},
                                    {"startSize", V2(0.14, 0.22)},
                                    {"gravityModifier", 0.7},
                                    {"maxParticles", 24},
                                    {"rateOverTime", 20},
                                    {"bursts", Burst(4)},
                                    {"shape", {{"type", "Cone"}, {"radius", 0.12}, {"angle", 10}}}})}},
        Component(id, "SlicePfxController",
                  {{"mainPfx", Ref(rootSystem)}, {"colorPfxes", J::array({Ref(rootSystem), Ref(splashSystem)})}}),
    });
    root["children"] = J::array({splash});
    return {{"object", root}};
}

// ---- levels -----------------------------------------------------------------------------

struct Obstacle {
    std::string name;
    // The rotation is in degrees about z, which keeps a tilted obstacle in the play plane.
    double pos[3], rot, size[3];
};

// Levels() fills this by position too. The file is the path of the template, and the name goes to
// its root object.
struct LevelDef {
    std::string file, name;
    double interval;
    std::vector<std::string> fruit;
    std::vector<std::array<double, 2>> spawnPoints;  // x, y in the play plane
    std::vector<Obstacle> obstacles;
};

// Puts the spawner on the root and adds the spawn points and obstacles as children. The spawner
// holds no list of the points in this file.
J LevelTemplate(const LevelDef& l) {
    Ids id;
    J root = Object(id, l.name);
    J toSpawn = J::array();
    // The path is built from the fruit's name, so each name has to match an entry in Fruits()
    // exactly. Nothing here checks that such a template exists.
    for (const std::string& f : l.fruit) toSpawn.push_back(Template("Fruit/" + f + ".template.json"));
    root["components"] = J::array({Component(id, "CuttableSpawner",
                                             {{"durationUpgrade", Asset("Upgrades/DurationUpgrade.asset.json")},
                                              {"toSpawn", toSpawn},
                                              {"spawnInterval", R(l.interval)}})});
    J children = J::array();
    for (std::size_t i = 0; i < l.spawnPoints.size(); ++i) {
        J p = Object(id, "Spawn Point " + std::to_string(i + 1));
        // Read from the object just made, so that its SpawnPosition component can refer to the
        // object it sits on.
        const int pointId = p["id"];
        // Spawn points are given as x and y, and z stays 0 so that they lie in the play plane.
        p["position"] = V3(l.spawnPoints[i][0], l.spawnPoints[i][1], 0);
        p["components"] = J::array({Component(id, "SpawnPosition", {{"spawnPoint", Ref(pointId)}})});
        children.push_back(p);
    }
    for (const Obstacle& o : l.obstacles) {
        J ob = Object(id, o.name);
        ob["tag"] = "Wall";
        ob["position"] = V3(o.pos[0], o.pos[1], o.pos[2]);
        ob["rotation"] = V3(0, 0, o.rot);
        // The collider and the mesh get the same size, so the shape that is hit is the shape that
        // is seen.
        ob["components"] = J::array({
            Component(id, "BoxCollider", {{"size", V3(o.size[0], o.size[1], o.size[2])}}),
            Component(id, "MeshFilter", {{"kind", "Box"}, {"size", V3(o.size[0], o.size[1], o.size[2])}}),
            Component(id, "MeshRenderer", {{"materials", J::array({Asset("Materials/Obstacle.asset.json")})}}),
        });
        children.push_back(ob);
    }
    // An empty list of obstacles, as in the first level, simply leaves the spawn points as the
    // only children.
    root["children"] = children;
    return {{"object", root}};
}

std::vector<LevelDef> Levels() {
    // The pillar is centred at y 9 and is 4 high, so its foot is at 9 - 2 = 7. Changing either
    // number moves the foot that the note on the second level relies on.
    return {
        // Orchard: an arc of spawn points high up; gentle fruit, room to swing.
        {"Levels/Level1.template.json", "Level 1 - Orchard", 0.3, {"Apple", "Orange", "Lemon"},
         {{-3, 8.5}, {-1.8, 10}, {-0.6, 11}, {0.6, 11}, {1.8, 10}, {3, 8.5}},
         {}},
        // Twin Pillars: two columns of spawn points either side of a pillar in the middle; its
        // foot (y 7) stays clear of the shuriken, which waits at (0, 6) on the Intro screen.
        {"Levels/Level2.template.json", "Level 2 - Twin Pillars", 0.25, {"Kiwi", "Plum", "Watermelon", "Apple"},
         {{-3, 6}, {-3, 9}, {-3, 12}, {3, 6}, {3, 9}, {3, 12}, {-1.8, 12.5}, {1.8, 12.5}},
         {{"Pillar", {0, 9, 0}, 0, {0.6, 4, 1.2}}}},
        // Fruit Rain: a row of spawn points along the top, two tilted shelves to cut around.
        {"Levels/Level3.template.json", "Level 3 - Fruit Rain", 0.2,
         {"Apple", "Orange", "Lemon", "Watermelon", "Kiwi", "Plum"},
         {{-3.5, 12.5}, {-2.5, 13}, {-1.5, 12.5}, {-0.5, 13}, {0.5, 12.5}, {1.5, 13}, {2.5, 12.5}, {3.5, 13}},
         {{"Shelf Left", {-2.6, 5.5, 0}, -18, {2.4, 0.3, 1.2}}, {"Shelf Right", {2.6, 8, 0}, 18, {2.4, 0.3, 1.2}}}},
    };
}

// ---- all --------------------------------------------------------------------------------

void Generate(Output& out) {
    // Each fruit gives three files. The flesh has a weaker rim than the skin, 0.1 against 0.3.
    for (const FruitDef& f : Fruits()) {
        out.Put(MaterialPath(f, "Skin"), LitMaterial(f.skin, 0.3));
        out.Put(MaterialPath(f, "Flesh"), LitMaterial(f.flesh, 0.1));
        out.Put("Fruit/" + f.name + ".template.json", FruitTemplate(f));
    }
    // The stem and leaf materials are shared between fruits, so they are written once, outside the
    // loop. Their paths must match those in FruitTemplate.
    out.Put("Materials/Fruit/Stem.asset.json", LitMaterial({0.35, 0.22, 0.1}, 0.1));
    out.Put("Materials/Fruit/Leaf.asset.json", LitMaterial({0.25, 0.6, 0.18}, 0.2));
    out.Put("Materials/Obstacle.asset.json", LitMaterial({0.55, 0.42, 0.3}, 0.15));
    out.Put("Effects/SliceFlash.template.json", SliceFlashTemplate());
    out.Put("Effects/ShredBurst.template.json", ShredBurstTemplate());
    out.Put("Effects/BlendDrip.template.json", BlendDripTemplate());
    // The order of the calls in this function affects just the order of messages, as ids start
    // afresh in each template.
    for (const LevelDef& l : Levels()) out.Put(l.file, LevelTemplate(l));
}

}  // namespace

int main(int argc, char** argv) {
    ToolArgs args;
    // A result of 0 or more is an exit code and ends the program at once. A negative one means
    // that the arguments were read and work can go on.
    if (const int code = ParseToolArgs(argc, argv,
                                       "Usage: make_content [--check] [FOLDER]\n"
                                       "Writes the game's repetitive content (fruit templates with their cut groups,\n"
                                       "their materials, the fruit effects, the level templates) as JSON under FOLDER\n"
                                       "(default: the checkout's content/). --check compares instead of writing and\n"
                                       "exits 1 when a file differs.\n",
                                       {"--check"}, 1, args);
        code >= 0)
        return code;
    Output out;
    // The optional folder argument wins over the default path that is built into the program.
    out.root = args.At(0, SC_CONTENT_DIR);
    // Must be set before Generate, since Put looks at it for each file and would otherwise
    // overwrite the content that was to be compared.
    out.check = args.Has("--check");
    Generate(out);
    if (out.check) {
        if (out.differing) {
            std::fprintf(stderr, "make_content: %d file(s) differ; run build/make_content to regenerate\n", out.differing);
            // The non-zero code is what makes a test or script notice the difference.
            return 1;
        }
        std::printf("make_content: the content matches\n");
        return 0;
    }
    std::printf("make_content: wrote %d files under %s\n", out.written, out.root.string().c_str());
    // In write mode this counter holds the failed writes, so a partly written folder still ends
    // with an error code.
    return out.differing ? 1 : 0;
}
