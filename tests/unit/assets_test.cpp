// The procedural asset kit: spinner designs and meshes, named textures and synthesized clips.
#include "assets/Assets.h"
#include "assets/Cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Log.h"

namespace {

// Straight-line distance over red, green and blue, with alpha left out: a change of 0.1 in one
// channel alone gives 0.1, and 0.3 in one with 0.4 in another gives 0.5.
float colourDistance(const Color& a, const Color& b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) +
                     (a.b - b.b) * (a.b - b.b));
}

// Only lines of Warning level count, so the same text logged as information does not satisfy a
// test.
bool loggedWarning(const std::string& part) {
    for (const LogLine& line : Log::take())
        if (line.level == LogLevel::Warning && line.text.find(part) != std::string::npos)
            return true;
    return false;
}

// ---- Spinner designs --------------------------------------------------------------------------

TEST(SpinnerDesigns, ThirtySlotsThatAllLookDifferent) {
    for (int a = 0; a < assets::kSpinnerCount; ++a) {
        const auto& da = assets::spinnerDesign(a);
        EXPECT_GE(da.lobes, 2) << a;
        EXPECT_LE(da.lobes, 6) << a;
        EXPECT_GE(da.radius, 150) << a;
        EXPECT_LE(da.radius, 190) << a;
        // Starting at a + 1 compares each pair once and no slot with itself: 30 slots make 435
        // pairs.
        for (int b = a + 1; b < assets::kSpinnerCount; ++b) {
            const auto& db = assets::spinnerDesign(b);
            // One clear difference is enough. Two designs with equal lobe count and shape need
            // bodies more than 0.15 apart or accents more than 0.25 apart; a body changed by 0.1
            // in one channel under the same accent fails.
            bool differ = da.lobes != db.lobes || da.lobeShape != db.lobeShape ||
                          colourDistance(da.body, db.body) > 0.15f ||
                          colourDistance(da.accent, db.accent) > 0.25f;
            EXPECT_TRUE(differ) << "slots " << a << " and " << b << " look alike";
        }
    }
}

TEST(SpinnerDesigns, EveryLobeCountAndAtLeastFourShapesAreUsed) {
    std::set<int> counts, shapes;
    for (int k = 0; k < assets::kSpinnerCount; ++k) {
        counts.insert(assets::spinnerDesign(k).lobes);
        shapes.insert(int(assets::spinnerDesign(k).lobeShape));
    }
    // Equality of the sets works both ways: a missing count fails, and so does a count outside 2
    // to 6.
    EXPECT_EQ(counts, (std::set<int>{2, 3, 4, 5, 6}));
    EXPECT_GE(shapes.size(), 4u);
}

// The game shows the first spinner for a slot that names none; the designs agree.
TEST(SpinnerDesigns, ASlotOutsideTheRangeGetsTheFirstSpinnersDesignWithAWarning) {
    Log::clear();
    // The addresses are compared, so the fallback has to be the first slot's own design object and
    // not an equal copy.
    EXPECT_EQ(&assets::spinnerDesign(-3), &assets::spinnerDesign(0));
    EXPECT_TRUE(loggedWarning("-3"));
    EXPECT_EQ(&assets::spinnerDesign(30), &assets::spinnerDesign(0));
    EXPECT_TRUE(loggedWarning("30"));
    // Slot 29 is the last one in range; a bound set one too low would send it to the first design
    // as well.
    EXPECT_NE(&assets::spinnerDesign(29), &assets::spinnerDesign(0));
}

// ---- Meshes ---------------------------------------------------------------------------------

struct MeshCheck {
    // Triangles with a corner index past the end of the positions. They are skipped, so they add
    // nothing to the edges, areas or volume.
    int badIndex = 0;
    int unmatchedEdges = 0;  // directed edges without an opposite twin: holes or flipped triangles
    int facesAgainstOutside = 0;  // flat face triangles whose normal points into the body
    double volume = 0;            // signed; positive when the triangles face outward
    // Areas of the triangles that lie flat across the z axis, split by the side of z = 0 they are
    // on.
    double frontArea = 0, backArea = 0;
    // Greatest distance from the z axis and greatest z. Both start at 0, so a mesh wholly below z
    // = 0 would report a top of 0.
    float reach = 0, top = 0;
};

// Measures a mesh without judging it; the tests compare the numbers. Vertices are first merged by
// position, then each triangle adds its volume, its flat area and its three directed edges, and at
// the end the edges are paired up to find holes.
MeshCheck check(const Mesh& m) {
    MeshCheck c;
    // Corners at the same place may be stored several times, which would make shared edges look
    // open. Positions are therefore rounded to thousandths: x = 1.0001 and x = 1.0003 both become
    // 1000 and can share an id, while 1.002 becomes 1002.
    std::map<std::tuple<long, long, long>, int> weld;
    std::vector<int> id(m.positions.size());
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
        const Vec3& p = m.positions[i];
        auto key = std::make_tuple(std::lround(p.x * 1000), std::lround(p.y * 1000),
                                   std::lround(p.z * 1000));
        // emplace leaves an existing entry alone, so a repeated position gets the id of its first
        // vertex. A new one gets the map's size from before the insertion, which numbers the ids
        // 0, 1, 2 and so on.
        id[i] = weld.emplace(key, int(weld.size())).first->second;
        c.reach = std::max(c.reach, std::hypot(p.x, p.y));
        c.top = std::max(c.top, p.z);
    }
    std::map<std::pair<int, int>, int> edges;
    float zMax = 0;
    for (const Vec3& p : m.positions) zMax = std::max(zMax, std::fabs(p.z));
    // Written as t + 2 < size so that an empty index list gives no pass at all; size() - 2 would
    // wrap round to a huge unsigned number. An incomplete last triple is left out.
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        std::uint32_t ia = m.indices[t], ib = m.indices[t + 1], ic = m.indices[t + 2];
        if (ia >= m.positions.size() || ib >= m.positions.size() || ic >= m.positions.size()) {
            ++c.badIndex;
            continue;
        }
        Vec3 a = m.positions[ia], b = m.positions[ib], cc = m.positions[ic];
        // The direction of the cross product follows the winding of the corners, and its length is
        // twice the triangle's area, hence the len / 2 below.
        glm::vec3 n = glm::cross(b - a, cc - a);
        // Signed volume of the tetrahedron between the origin and the triangle. Over a closed
        // surface the parts outside the body cancel and the sum is its volume. Corners (10, 0, 0),
        // (0, 10, 0) and (0, 0, 10) add 1000 / 6, about 166.7; the opposite winding subtracts it.
        c.volume += glm::dot(a, glm::cross(b, cc)) / 6.0;
        float len = glm::length(n);
        // Keeps triangles whose normal is within about 2.6 degrees of the z axis, so side walls
        // and slopes do not count as faces. A triangle without area has no normal and drops out
        // here.
        if (len > 0 && std::fabs(n.z) > 0.999f * len) {
            float z = (a.z + b.z + cc.z) / 3;
            // Takes the body to lie around z = 0: a face in front must point to +z and one behind
            // to -z. A triangle at z = -5 with its normal towards +z is counted.
            if ((z > 0) != (n.z > 0)) ++c.facesAgainstOutside;
            (z > 0 ? c.frontArea : c.backArea) += len / 2;
        }
        // Each edge is stored in the direction its triangle runs it. Where two triangles with
        // matching winding meet, one runs 1 to 2 and the other 2 to 1.
        edges[{id[ia], id[ib]}]++;
        edges[{id[ib], id[ic]}]++;
        edges[{id[ic], id[ia]}]++;
    }
    for (const auto& [e, count] : edges) {
        auto twin = edges.find({e.second, e.first});
        // The counts must agree, not just exist: an edge run twice one way and once back adds one
        // for each direction, two in all. An edge whose ends were merged into one point is its own
        // twin and passes.
        if (twin == edges.end() || twin->second != count) ++c.unmatchedEdges;
    }
    return c;
}

TEST(SpinnerMeshes, EverySlotIsAClosedOutwardFacingSolid) {
    // The game's spinner, and the shop's coarser preview of it.
    for (auto* make : {&assets::generateSpinnerMesh, &assets::generateSpinnerPreviewMesh})
    for (int k = 0; k < assets::kSpinnerCount; ++k) {
        // Emptied for each slot, so a "does not fit" warning found below belongs to the mesh made
        // in this pass.
        Log::clear();
        // Calls the generator and not the cached getter: a mesh already cached by another test
        // would come back without logging its warnings again.
        const auto mesh = make(k);
        const auto& d = assets::spinnerDesign(k);
        ASSERT_TRUE(mesh) << k;
        EXPECT_FALSE(loggedWarning("does not fit")) << k;
        EXPECT_EQ(mesh->colors.size(), mesh->positions.size()) << k;
        ASSERT_EQ(mesh->indices.size() % 3, 0u) << k;
        EXPECT_LE(mesh->indices.size() / 3, 4000u) << k;
        MeshCheck c = check(*mesh);
        EXPECT_EQ(c.badIndex, 0) << k;
        EXPECT_EQ(c.unmatchedEdges, 0) << k;
        EXPECT_EQ(c.facesAgainstOutside, 0) << k;
        // Paired edges alone would also pass for a solid turned completely inside out; the sign of
        // the volume rules that out.
        EXPECT_GT(c.volume, 0) << k;
        // Front and back faces both exist and mirror each other.
        EXPECT_GT(c.frontArea, 10000) << k;
        EXPECT_NEAR(c.frontArea, c.backArea, c.frontArea * 1e-3) << k;
        // The outline reaches the design's radius; the hub stands out of the front face.
        EXPECT_NEAR(c.reach, d.radius, 1.5f) << k;
        // The body is centred on z = 0, so its front face lies at half the thickness and the hub
        // must rise more than 5 above that.
        EXPECT_GT(c.top, d.thickness / 2 + 5) << k;
    }
}

TEST(SpinnerMeshes, APreviewIsTheSameSpinnerInFewerTriangles) {
    for (int k = 0; k < assets::kSpinnerCount; ++k) {
        const auto full = assets::spinnerMesh(k), preview = assets::spinnerPreviewMesh(k);
        // At most 70 % of the full mesh, in whole numbers: 3000 indices allow the preview 2100.
        EXPECT_LE(preview->indices.size() * 10, full->indices.size() * 7) << k;
        // The same body: its reach, the height of its hub, its face and its volume.
        const MeshCheck a = check(*full), b = check(*preview);
        EXPECT_NEAR(b.reach, a.reach, 0.5f) << k;
        EXPECT_NEAR(b.top, a.top, 1e-3f) << k;
        EXPECT_NEAR(b.frontArea, a.frontArea, a.frontArea * 0.05) << k;  // rounder holes cut more
        EXPECT_NEAR(b.volume, a.volume, a.volume * 0.02) << k;
    }
    // Compares pointers: the second request must return the cached mesh and not build an equal
    // one.
    EXPECT_EQ(assets::spinnerPreviewMesh(3), assets::spinnerPreviewMesh(3));
}

TEST(SpinnerMeshes, CoinDiscAndBoxAreClosedSolids) {
    for (const MeshPtr& mesh : {assets::coinMesh(), assets::discMesh(30, 6, Color::white()),
                                assets::boxMesh({10, 20, 30}, Color::white())}) {
        MeshCheck c = check(*mesh);
        EXPECT_EQ(c.badIndex, 0) << mesh->name;
        EXPECT_EQ(c.unmatchedEdges, 0) << mesh->name;
        EXPECT_GT(c.volume, 0) << mesh->name;
    }
    // A box of known size, 10 * 20 * 30 = 6000, also tests the volume sum in check() itself.
    EXPECT_NEAR(check(*assets::boxMesh({10, 20, 30}, Color::white())).volume, 6000, 1e-3);
}

TEST(SpinnerMeshes, LobeCentresSitOnTheLobeWeights) {
    for (int k = 0; k < assets::kSpinnerCount; ++k) {
        const auto& d = assets::spinnerDesign(k);
        auto centres = assets::spinnerLobeCentres(k);
        ASSERT_EQ(int(centres.size()), d.lobes) << k;
        EXPECT_NEAR(centres[0].x, 0, 1e-3) << k;  // lobe 0 points straight up
        EXPECT_GT(centres[0].y, 0) << k;
        // This reference does not own the mesh; it relies on the cache keeping it alive through
        // the loop below.
        const Mesh& mesh = *assets::spinnerMesh(k);
        for (int i = 0; i < d.lobes; ++i) {
            const Vec3& c = centres[i];
            EXPECT_EQ(c.z, 0) << k;
            EXPECT_NEAR(glm::length(c), glm::length(centres[0]), 1e-3) << k;
            float angle = std::atan2(c.y, c.x) - std::atan2(centres[0].y, centres[0].x);
            float expected = 6.2831853f * float(i) / float(d.lobes);
            // The remainder folds away whole turns, because atan2 jumps at half a turn. With three
            // lobes, lobe 2 is expected at 4.19 but measures -2.09; the difference of -6.28 folds
            // to 0.
            EXPECT_NEAR(std::remainder(angle - expected, 6.2831853f), 0, 1e-3)
                << k << " lobe " << i;
            // The weight's cap has its top vertex right above the centre, on the front.
            bool capped =
                std::any_of(mesh.positions.begin(), mesh.positions.end(), [&](const Vec3& p) {
                    return std::fabs(p.x - c.x) < 1e-3f && std::fabs(p.y - c.y) < 1e-3f &&
                           p.z > d.thickness / 2;
                });
            EXPECT_TRUE(capped) << k << " lobe " << i;
        }
    }
}

TEST(SpinnerMeshes, CachedAndDeterministic) {
    EXPECT_EQ(assets::spinnerMesh(7), assets::spinnerMesh(7));
    EXPECT_EQ(assets::coinMesh(), assets::coinMesh());
    for (int k : {0, 13, 29}) {
        auto a = assets::generateSpinnerMesh(k), b = assets::generateSpinnerMesh(k);
        // Two separate objects, so the comparisons below set one run of the generator against
        // another and not a mesh against itself.
        EXPECT_NE(a, b);
        EXPECT_EQ(a->positions, b->positions) << k;
        EXPECT_EQ(a->indices, b->indices) << k;
        EXPECT_EQ(a->colors, b->colors) << k;
    }
}

// ---- Textures -------------------------------------------------------------------------------

TEST(Textures, EveryListedNameGivesAPictureOfThatName) {
    for (const std::string& name : assets::textureNames()) {
        ImagePtr image = assets::texture(name);
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->name, name);
        EXPECT_GT(image->width, 0) << name;
        EXPECT_EQ(image->rgba.size(), std::size_t(image->width) * image->height * 4) << name;
        EXPECT_EQ(assets::texture(name), image) << name << " is not cached";
    }
}

// A picture said to be opaque hides what lies under it, so the drawing leaves that out.
TEST(Textures, APictureIsSaidToBeOpaqueExactlyWhenEveryPixelIs) {
    for (const std::string& name : assets::textureNames()) {
        ImagePtr image = assets::texture(name);
        // Read through pixels(), which makes the bytes again if they were let go, so the test does
        // not depend on what ran before it.
        const std::vector<std::uint8_t>& rgba = image->pixels();
        bool every = true;
        // Alpha is the last of a pixel's four bytes, so the walk starts at 3 and goes on in steps
        // of 4.
        for (std::size_t i = 3; i < rgba.size(); i += 4) every = every && rgba[i] == 255;
        EXPECT_EQ(image->opaque, every) << name;
    }
    EXPECT_TRUE(assets::texture("white")->opaque);
    EXPECT_TRUE(assets::texture("background0")->opaque);
    EXPECT_FALSE(assets::texture("circle")->opaque);
}

TEST(Textures, SizesOfThePicturesTheSceneLaysOut) {
    const std::vector<std::tuple<std::string, int, int>> sizes = {{"white", 4, 4},
                                                                  {"panel", 256, 256},
                                                                  {"button_green", 256, 112},
                                                                  {"round_button_pink", 128, 128},
                                                                  {"coin", 128, 128},
                                                                  {"hand", 128, 160},
                                                                  {"speedometer", 256, 256},
                                                                  {"needle", 256, 256},
                                                                  {"background5", 360, 640},
                                                                  {"spinner29", 160, 160},
                                                                  {"icon_play", 128, 128},
                                                                  {"vignette", 180, 320}};
    for (const auto& [name, w, h] : sizes) {
        ImagePtr image = assets::texture(name);
        EXPECT_EQ(image->width, w) << name;
        EXPECT_EQ(image->height, h) << name;
    }
}

TEST(Textures, IconsAreAntiAliasedWhiteGlyphsOnTransparent) {
    for (const std::string& name : assets::textureNames()) {
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // test for the prefix.
        if (name.rfind("icon_", 0) != 0) continue;
        const Image& im = *assets::texture(name);
        int covered = 0, edge = 0, offWhite = 0;
        for (int y = 0; y < im.height; ++y) {
            for (int x = 0; x < im.width; ++x) {
                const std::uint8_t* p = im.pixel(x, y);
                // The colour of a fully transparent pixel is never seen, so it is not held to
                // being white.
                if (p[3] == 0) continue;
                ++covered;
                // Partly transparent pixels are the softened outline; a glyph drawn with hard
                // edges would have none.
                if (p[3] < 255) ++edge;
                if (p[0] < 250 || p[1] < 250 || p[2] < 250) ++offWhite;
            }
        }
        EXPECT_EQ(im.pixel(0, 0)[3], 0) << name;
        EXPECT_EQ(im.pixel(im.width - 1, im.height - 1)[3], 0) << name;
        EXPECT_GT(covered, im.width * im.height / 10) << name;
        EXPECT_GT(edge, 100) << name << " has hard edges";
        EXPECT_EQ(offWhite, 0) << name;
    }
}

TEST(Textures, BackgroundsAreOpaqueDarkAndDifferent) {
    std::vector<ImagePtr> backgrounds;
    for (int i = 0; i < 6; ++i) {
        ImagePtr im = assets::texture("background" + std::to_string(i));
        double light = 0;
        bool opaque = true;
        for (std::size_t p = 0; p < im->rgba.size(); p += 4) {
            opaque = opaque && im->rgba[p + 3] == 255;
            // The weights add up to 1, so a white pixel gives 255 and the division below brings
            // the picture's mean to a range of 0 to 1.
            light += 0.2126 * im->rgba[p] + 0.7152 * im->rgba[p + 1] + 0.0722 * im->rgba[p + 2];
        }
        light /= 255.0 * (im->rgba.size() / 4);
        EXPECT_TRUE(opaque) << i;
        EXPECT_LT(light, 0.3) << i << " is too bright for the glow to show";
        EXPECT_GT(light, 0.01) << i;
        // Comparing with the pictures gathered so far covers each of the 15 pairs once.
        for (const ImagePtr& other : backgrounds) EXPECT_NE(other->rgba, im->rgba) << i;
        backgrounds.push_back(im);
    }
}

TEST(Textures, AnUnknownNameGivesMagentaAndAWarning) {
    Log::clear();
    ImagePtr im = assets::texture("no_such_picture");
    ASSERT_TRUE(im);
    EXPECT_TRUE(loggedWarning("no_such_picture"));
    const std::uint8_t* p = im->pixel(0, 0);
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{255, 0, 255, 255}));
    EXPECT_EQ(assets::generateTexture("no_such_picture"), nullptr);
    EXPECT_EQ(assets::generateTexture("spinner30"), nullptr);
    EXPECT_EQ(assets::generateTexture("spinner07"), nullptr);
}

TEST(Textures, GeneratedTheSameEveryTime) {
    for (const char* name :
         {"background2", "spinner17", "icon_lock", "coin", "speedometer", "hand"}) {
        ImagePtr a = assets::generateTexture(name), b = assets::generateTexture(name);
        ASSERT_TRUE(a && b) << name;
        // Different ids show that two pictures were made, so equal bytes mean the drawing repeats
        // itself.
        EXPECT_NE(a->id, b->id) << name;
        EXPECT_EQ(a->rgba, b->rgba) << name;
    }
}

// A renderer may let the pixels of a cached picture go: they come back the same.
TEST(Textures, ACachedPictureMadeAgainAfterItsPixelsWentIsTheSame) {
    for (const char* name : {"background4", "panel", "icon_gift"}) {
        const ImagePtr image = assets::texture(name);
        // A copy, because letPixelsGo() empties the picture's own buffer and a reference would
        // leave nothing to compare with.
        const std::vector<std::uint8_t> made = image->pixels();
        ASSERT_TRUE(image->letPixelsGo()) << name;
        EXPECT_FALSE(image->hasPixels()) << name;
        // This call to pixels() is what brings the bytes back, so hasPixels() has to be checked
        // after it.
        EXPECT_TRUE(image->pixels() == made) << name;
        EXPECT_TRUE(image->hasPixels()) << name;
    }
    const ImagePtr card = assets::shareCard(0, 1, 1);  // made anew each time: it stays
    EXPECT_FALSE(card->letPixelsGo());
    EXPECT_TRUE(card->hasPixels());
}

// ---- Sounds ---------------------------------------------------------------------------------

TEST(Sounds, EveryClipHasItsNameALengthInRangeAndNoClipping) {
    // Shortest and longest length allowed for each named clip, in seconds. The clicks are not
    // listed; they share one range below.
    const std::map<std::string, std::pair<float, float>> lengths = {
        {"Button", {0.05f, 0.3f}},    {"RestBtn", {0.05f, 0.3f}},   {"Swipe", {0.2f, 0.6f}},
        {"CoinEffect", {0.3f, 1.2f}}, {"Result", {1.2f, 2.0f}},     {"MoneyCoinBtn", {0.2f, 1.0f}},
        {"BestScore", {1.6f, 2.6f}},  {"CoinScore1", {0.1f, 0.8f}}, {"CoinScore2", {0.1f, 0.8f}},
        {"CoinDeduct", {0.3f, 1.2f}}, {"Unlock", {0.7f, 1.4f}},     {"BG", {30.0f, 60.0f}}};
    // Twelve clicks and the twelve names above make 24, so a clip added or dropped without a
    // change here fails.
    EXPECT_EQ(assets::clipNames().size(), 12 + lengths.size());
    for (const std::string& name : assets::clipNames()) {
        AudioClipPtr c = assets::clip(name);
        ASSERT_TRUE(c) << name;
        EXPECT_EQ(c->name, name);
        EXPECT_EQ(c->sampleRate, 44100);
        // at() throws for a listed name without a range, so a new clip cannot pass with its length
        // unchecked.
        auto range = name.rfind("click", 0) == 0 ? std::pair{0.02f, 0.06f} : lengths.at(name);
        EXPECT_GE(c->length(), range.first) << name;
        EXPECT_LE(c->length(), range.second) << name;
        int peak = 0;
        // As an int, a sample of -32768 counts as 32768, so full scale on the negative side is
        // caught as clipping too.
        for (std::int16_t s : c->samples) peak = std::max(peak, std::abs(int(s)));
        EXPECT_LT(peak, 32767) << name << " clips";
        // The bound leaves some room: 20000 is about -4.3 dBFS, while -3 dBFS would be a peak near
        // 23200.
        EXPECT_GT(peak, 20000) << name << " is not brought up to about -3 dBFS";
        if (name != "BG") {  // one-shots end at silence, so they cannot pop
            EXPECT_LT(std::abs(int(c->samples.back())), 300) << name;
        }
        EXPECT_EQ(assets::clip(name), c) << name << " is not cached";
    }
}

TEST(Sounds, TheMusicLoopsWithoutASeam) {
    const auto& s = assets::clip("BG")->samples;
    // Going from the last sample back to the first is no bigger a step than the music makes.
    int largest = 0;
    for (std::size_t i = 1; i < s.size(); ++i)
        largest = std::max(largest, std::abs(s[i] - s[i - 1]));
    // When the clip repeats, the last sample is followed by the first, so that step is held to the
    // largest one inside the music.
    EXPECT_LE(std::abs(int(s.front()) - int(s.back())), largest);
    // It is music, not near-silence: its level stays up over the whole loop.
    for (int second = 0; second < 30; ++second) {
        // Sums the squares of one second of samples, for a root mean square level. It is a double
        // because a loud second can reach about 4.7e13, far beyond an int. The 30 windows need a
        // clip of at least 30 seconds, the lower limit in the length test.
        double sum = 0;
        for (int i = 0; i < 44100; ++i)
            sum += double(s[second * 44100 + i]) * s[second * 44100 + i];
        EXPECT_GT(std::sqrt(sum / 44100), 1000) << "second " << second;
    }
}

TEST(Sounds, TheTwelveClicksAreDistinct) {
    std::vector<AudioClipPtr> clicks;
    for (int k = 0; k < 12; ++k) clicks.push_back(assets::clip("click" + std::to_string(k)));
    for (int a = 0; a < 12; ++a) {
        for (int b = a + 1; b < 12; ++b) {
            const auto &x = clicks[a]->samples, &y = clicks[b]->samples;
            // Clicks may differ in length, so only the stretch both have is compared.
            std::size_t n = std::min(x.size(), y.size());
            double xy = 0, xx = 0, yy = 0;
            for (std::size_t i = 0; i < n; ++i)
                xy += double(x[i]) * y[i], xx += double(x[i]) * x[i], yy += double(y[i]) * y[i];
            // Normalised correlation: 1 means the same wave whatever its loudness, so a copy at
            // half volume still gives 1 and fails. fabs catches a copy turned upside down, which
            // would give -1.
            EXPECT_LT(std::fabs(xy) / std::sqrt(xx * yy), 0.9) << "click" << a << " and click" << b;
        }
    }
}

TEST(Sounds, GeneratedTheSameEveryTime) {
    for (const std::string& name : assets::clipNames()) {
        AudioClipPtr a = assets::generateClip(name), b = assets::generateClip(name);
        ASSERT_TRUE(a && b) << name;
        EXPECT_EQ(a->samples, b->samples) << name;
    }
}

TEST(Sounds, AnUnknownNameGivesAShortSilentClipOfThatNameAndAWarning) {
    Log::clear();
    AudioClipPtr c = assets::clip("NoSuchSound");
    ASSERT_TRUE(c);
    EXPECT_TRUE(loggedWarning("NoSuchSound"));
    EXPECT_EQ(c->name, "NoSuchSound");
    EXPECT_GT(c->samples.size(), 0u);
    EXPECT_TRUE(
        std::all_of(c->samples.begin(), c->samples.end(), [](std::int16_t s) { return s == 0; }));
    // As with the textures, the generator returns null and clip() supplies the replacement.
    EXPECT_EQ(assets::generateClip("NoSuchSound"), nullptr);
}

}  // namespace

namespace {
// How many pixels of rows [y0, y1) differ between two pictures of one size.
int differingPixels(const Image& a, const Image& b, int y0, int y1) {
    // Counts a pixel once however many of its channels differ. There is no bounds check: both
    // pictures need at least y1 rows, and b must be as wide as a.
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < a.width; ++x)
            n += std::memcmp(a.pixel(x, y), b.pixel(x, y), 4) != 0;
    return n;
}
}  // namespace

// The share card draws what it is given where it belongs: the spinner in the middle, the spins
// under it, the best at the bottom; the numbers change nothing but their own rows.
TEST(ShareCard, ShowsTheSpinnerTheSpinsAndTheBest) {
    // Each of the other cards changes one argument of this one, so a difference can be put down to
    // that argument.
    const ImagePtr base = assets::shareCard(0, 12, 40);
    const ImagePtr moreSpins = assets::shareCard(0, 13, 40);
    const ImagePtr otherBest = assets::shareCard(0, 12, 41);
    const ImagePtr otherSpinner = assets::shareCard(5, 12, 40);
    // Rows: title 40-110, spinner 130-430, spins 445-560, "SPINS" 565-615, best 625-680.
    EXPECT_EQ(differingPixels(*base, *moreSpins, 0, 440), 0);
    // From 12 to 13 only one digit changes, and that alone must alter more than 500 pixels.
    EXPECT_GT(differingPixels(*base, *moreSpins, 445, 560), 500);
    EXPECT_EQ(differingPixels(*base, *moreSpins, 620, 720), 0);
    EXPECT_EQ(differingPixels(*base, *otherBest, 0, 620), 0);
    EXPECT_GT(differingPixels(*base, *otherBest, 625, 690), 200);
    EXPECT_GT(differingPixels(*base, *otherSpinner, 130, 430), 10000);
}

// The gift's card has the same frame and title as the share card, the spinner won in the middle
// and the words and the spinner's name where the throw's card has its numbers.
TEST(ShareCard, TheGiftCardShowsTheSpinnerWonAndItsName) {
    const ImagePtr ocean = assets::giftCard(1);
    const ImagePtr lime = assets::giftCard(2);
    // Made for spinner 1, the same as the first gift card, so the rows down to 440 have to match
    // exactly.
    const ImagePtr throwCard = assets::shareCard(1, 12, 40);
    ASSERT_EQ(ocean->width, 720);
    ASSERT_EQ(ocean->height, 720);
    EXPECT_EQ(differingPixels(*ocean, *throwCard, 0, 440), 0) << "title and spinner as on the throw's card";
    EXPECT_GT(differingPixels(*ocean, *throwCard, 445, 680), 2000);
    EXPECT_GT(differingPixels(*ocean, *lime, 130, 430), 10000);
}

// An entry whose making failed is not kept: the failure reaches the caller, and the next request
// makes the entry again instead of failing for the rest of the run.
TEST(SharedCache, AFailedMakeIsRetriedByTheNextRequest) {
    assets::detail::SharedCache<int> cache;
    int attempts = 0;
    auto flaky = [&] {
        if (++attempts == 1) throw std::runtime_error("no memory for the picture");
        return 42;
    };
    EXPECT_THROW(cache.get("picture", flaky), std::runtime_error);
    EXPECT_EQ(cache.get("picture", flaky), 42);
    EXPECT_EQ(cache.get("picture", flaky), 42);
    // One failed attempt and one that worked. The third request is served from the cache; a count
    // of 3 would mean the value was not kept.
    EXPECT_EQ(attempts, 2);
}

// An id belongs to one asset, so a backend's cached upload can never be another's: a copy of a
// picture or clip, or one assigned another's contents, has an id of its own.
template <class Asset>
void expectOwnIds() {
    Asset original;
    Asset copy(original);
    Asset assigned;
    // Kept to show that assignment gives a new id. Under the old one, an upload cached for the
    // earlier contents would still be taken as current.
    const AssetId before = assigned.id;
    assigned = original;
    EXPECT_NE(copy.id, original.id);
    EXPECT_NE(assigned.id, original.id);
    EXPECT_NE(assigned.id, before);
    EXPECT_NE(assigned.id, copy.id);
}
TEST(AssetIds, ACopyOfAPictureOrClipIsAnAssetOfItsOwn) {
    expectOwnIds<Image>();
    expectOwnIds<AudioClip>();
}
