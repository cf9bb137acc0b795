// What a frame draws again, decided without SDL: from a few frames of commands (what each is,
// where, whether it clips exactly) to the plan of the last one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/sdl/DamagePlanner.h"

namespace {

// Feeds short runs of made-up frames to a DamagePlanner and compares the plan of the last one with
// what is expected: the rectangles to draw again, the command to start from, and whether a cached
// picture of the first commands is used or must be stored. The planner remembers earlier frames,
// so each case has its own planner and gives it the frames in order. Small helpers vary one still
// screen, and input turns a frame into what the planner reads. The last test covers the signatures
// that tell a changed command from an unchanged one.
constexpr int kW = 720, kH = 1280;

// A command: its name stands for what it draws (the same name, the same pixels).
struct Cmd {
    // input hashes this name into the signature, so a new name counts as a change even at the same
    // box: "far 2" after "far 1" draws kFar again.
    std::string what;
    Box box;
    bool exact = true;
    // By default a command hides nothing, even where it draws over a change. The "cover" case
    // relies on this: its box lies over the patch from y 620 down, and the patch still keeps its
    // full height.
    Box hides{};  // an opaque bar: the pixels it overwrites whole
};

struct Frame {
    std::vector<Cmd> commands;
    std::uint32_t clear = 0x102030ff;
    std::size_t begin = 0;
    int w = kW, h = kH;
    bool targetHolds = true;  // false: the target lost the last frame (the first frame, a reset)
    // Makes the test call cacheLost before planning this frame; FrameInput has no such field, so
    // input leaves it out.
    bool cacheLostBefore = false;
};

// The signature comes from the name alone, without the box, so the cases rename whatever they
// move.
FrameInput input(const Frame& f) {
    FrameInput in;
    for (const Cmd& c : f.commands)
        in.commands.push_back({std::hash<std::string>()(c.what), c.box, c.exact, c.hides});
    in.begin = f.begin;
    in.clear = f.clear;
    in.width = f.w;
    in.height = f.h;
    in.targetHoldsLastFrame = f.targetHolds;
    return in;
}

const Box kBack{0, 0, kW, kH};
const Box kPanel{100, 100, 300, 200};

// Background and panel are the same in each frame and form the start that can be cached, indexes 0
// and 1. The given commands follow from index 2, hence the expected starts of 2.
Frame still(std::vector<Cmd> moving = {}) {
    Frame f;
    f.commands = {{"background", kBack}, {"panel", kPanel}};
    for (Cmd& c : moving) f.commands.push_back(c);
    return f;
}

// start is the index of the first command after the cached ones, or 0 without a cache;
// storeCacheAfter is the index of the last command to be cached. A start of two commands is thus
// stored after 1 and used from 2. A whole frame has no patches.
struct Want {
    bool whole;
    bool fromCache;
    std::size_t start;
    std::size_t storeCacheAfter;
    std::vector<Box> patches;
};
constexpr std::size_t kNone = FramePlan::kNone;

struct Case {
    const char* what;
    std::vector<Frame> frames;  // the plan of the last one is checked
    Want want;
};

Frame first(Frame f) {
    f.targetHolds = false;
    return f;
}

// change is a plain function pointer, so the lambdas passed to it cannot capture anything.
Frame with(Frame f, void (*change)(Frame&)) {
    change(f);
    return f;
}

// Neighbours overlap and join into one rectangle: B spans x 410 to 460 and C 420 to 470, together
// 410 to 470, the expected patch of 60 by 50.
const Box kSquareA{400, 600, 50, 50}, kSquareB{410, 600, 50, 50}, kSquareC{420, 600, 50, 50};
// Lies right of and below all the squares, which end at x 470 and y 650, so its change stays a
// patch of its own.
const Box kFar{600, 1100, 40, 40};

// A list's entry scrolled by ten pixels a frame, and the bars drawn over the list's ends.
Cmd entry(int frame, int top = 200) { return {"entry " + std::to_string(frame), {100, top + 10 * frame, 500, 300}}; }
// Between the bars 230 rows stay open, y 250 to 480. entry(1) and entry(2) together span y 210 to
// 520, which the bars cut to just those rows.
const Box kHeader{0, 0, 720, 250}, kFooter{0, 480, 720, 800};
// The box is given twice, as where the bar draws and as what it hides.
Cmd bar(const char* what, const Box& b) { return {what, b, true, b}; }

}  // namespace

TEST(DamagePlanner, PlansFromTheFramesCommands) {
    // Drawing from the cache takes three frames: the first has nothing to compare with, the second
    // finds the same start and asks to store it, the third uses it. The sizes lie on both sides of
    // the limits: one change of 1000 rows out of 1280 is 78 percent and draws everything, 860 rows
    // are 67 percent and do not, and two of 400 rows make 63 percent together and do.
    const Case cases[] = {
        {"the first frame is drawn whole and nothing is cached yet",
         {first(still({{"square", kSquareA}}))},
         {true, false, 0, kNone, {}}},
        {"the same start twice: drawn whole, and the start is cached after it",
         {first(still({{"square at A", kSquareA}})), still({{"square at B", kSquareB}})},
         {true, false, 0, 1, {}}},
        {"from the cache: only where the square is and was",
         {first(still({{"square at A", kSquareA}})), still({{"square at B", kSquareB}}),
          still({{"square at C", kSquareC}})},
         {false, true, 2, kNone, {{410, 600, 60, 50}}}},
        {"nothing changed: nothing drawn",
         {first(still({{"square", kSquareA}})), still({{"square", kSquareA}}),
          still({{"square", kSquareA}})},
         {false, true, 3, kNone, {}}},
        {"two changes far apart: two rectangles",
         {first(still({{"a", kSquareA}, {"far 1", kFar}})), still({{"b", kSquareB}, {"far 2", kFar}}),
          still({{"c", kSquareC}, {"far 3", kFar}})},
         {false, true, 2, kNone, {{410, 600, 60, 50}, kFar}}},
        {"a rectangle that cuts a command that does not clip exactly grows around it",
         {first(still({{"a", kSquareA}, {"label", {380, 620, 200, 100}, false}})),
          still({{"b", kSquareB}, {"label", {380, 620, 200, 100}, false}}),
          still({{"c", kSquareC}, {"label", {380, 620, 200, 100}, false}})},
         {false, true, 2, kNone, {{380, 600, 200, 120}}}},
        {"a rectangle around a command that clips exactly stays as it is",
         {first(still({{"a", kSquareA}, {"cover", {380, 620, 200, 100}}})),
          still({{"b", kSquareB}, {"cover", {380, 620, 200, 100}}}),
          still({{"c", kSquareC}, {"cover", {380, 620, 200, 100}}})},
         {false, true, 2, kNone, {{410, 600, 60, 50}}}},
        {"a change off the screen's edge is cut to the screen",
         {first(still({{"a", {-30, 1250, 60, 60}}})), still({{"b", {-20, 1250, 60, 60}}}),
          still({{"c", {-10, 1250, 60, 60}}})},
         {false, true, 2, kNone, {{0, 1250, 50, 30}}}},
        {"one rectangle past three quarters of the screen: drawn whole",
         {first(still({{"a", {0, 0, 720, 1000}}})), still({{"b", {0, 0, 720, 1000}}}),
          still({{"c", {0, 0, 720, 1000}}})},
         {true, true, 2, kNone, {}}},
        {"one rectangle of two thirds of the screen: drawn again only there",
         {first(still({{"a", {0, 250, 720, 860}}})), still({{"b", {0, 250, 720, 860}}}),
          still({{"c", {0, 250, 720, 860}}})},
         {false, true, 2, kNone, {{0, 250, 720, 860}}}},
        {"rectangles past half of the screen together: drawn whole",
         {first(still({{"a", {0, 0, 720, 400}}, {"far a", {0, 700, 720, 400}}})),
          still({{"b", {0, 0, 720, 400}}, {"far b", {0, 700, 720, 400}}}),
          still({{"c", {0, 0, 720, 400}}, {"far c", {0, 700, 720, 400}}})},
         {true, true, 2, kNone, {}}},
        {"a change under bars drawn over it that stay: drawn again only between them",
         {first(still({entry(0), bar("header", kHeader), bar("footer", kFooter)})),
          still({entry(1), bar("header", kHeader), bar("footer", kFooter)}),
          still({entry(2), bar("header", kHeader), bar("footer", kFooter)})},
         {false, true, 2, kNone, {{100, 250, 500, 230}}}},
        {"a change wholly under a bar that stays: nothing drawn",
         {first(still({entry(0, -100), bar("header", kHeader)})),
          still({entry(1, -100), bar("header", kHeader)}),
          still({entry(2, -100), bar("header", kHeader)})},
         {false, true, 2, kNone, {}}},
        {"a bar that changes hides nothing: the change under it and the bar are drawn again",
         {first(still({entry(0), bar("header 0", kHeader)})),
          still({entry(1), bar("header 1", kHeader)}),
          still({entry(2), bar("header 2", kHeader)})},
         {false, true, 2, kNone, {{0, 0, 720, 520}}}},
        {"a bar drawn before the change, or across its middle only, hides nothing of it",
         {first(still({bar("under", kHeader), entry(0), bar("across", {0, 300, 720, 50})})),
          still({bar("under", kHeader), entry(1), bar("across", {0, 300, 720, 50})}),
          still({bar("under", kHeader), entry(2), bar("across", {0, 300, 720, 50})})},
         {false, true, 3, kNone, {{100, 210, 500, 310}}}},
        {"a bar over the side of a change cuts it at the bar's edge",
         {first(still({entry(0), bar("side", {500, 0, 220, 1280})})),
          still({entry(1), bar("side", {500, 0, 220, 1280})}),
          still({entry(2), bar("side", {500, 0, 220, 1280})})},
         {false, true, 2, kNone, {{100, 210, 400, 310}}}},
        {"the target lost the last frame: drawn whole from the cache",
         {first(still({{"a", kSquareA}})), still({{"b", kSquareB}}),
          first(still({{"c", kSquareC}}))},
         {true, true, 2, kNone, {}}},
        {"another clear colour: drawn whole",
         {first(still({{"a", kSquareA}})), still({{"b", kSquareB}}),
          with(still({{"c", kSquareC}}), [](Frame& f) { f.clear = 0xff0000ff; })},
         {true, true, 2, kNone, {}}},
        {"another first visible command: drawn whole",
         {first(still({{"a", kSquareA}})), still({{"b", kSquareB}}),
          with(still({{"c", kSquareC}}), [](Frame& f) { f.begin = 4; })},
         {true, true, 2, kNone, {}}},
        {"a command more: drawn whole",
         {first(still({{"a", kSquareA}})), still({{"b", kSquareB}}),
          still({{"c", kSquareC}, {"new", kFar}})},
         {true, true, 2, kNone, {}}},
        {"a change in the cached start: the cache is of no use, and that is drawn again too",
         {first(still({{"a", kSquareA}})), still({{"b", kSquareB}}),
          with(still({{"c", kSquareC}}), [](Frame& f) { f.commands[1].what = "panel lit"; })},
         {false, false, 0, kNone, {kPanel, {410, 600, 60, 50}}}},
        {"a changed start, then the same again: cached once more",
         {first(still({{"a", kSquareA}})), still({{"b", kSquareB}}),
          with(still({{"c", kSquareC}}), [](Frame& f) { f.commands[1].what = "panel lit"; }),
          with(still({{"d", kSquareA}}), [](Frame& f) { f.commands[1].what = "panel lit"; })},
         {true, false, 0, 1, {}}},
        {"a target of another size: the cache is made again",
         {first(still({{"a", kSquareA}})), still({{"b", kSquareB}}),
          with(still({{"c", kSquareC}}),
               [](Frame& f) {
                   // Background and panel are unchanged, but a cache made at 720 by 1280 does not
                   // fit this size, so the plan asks to store them again.
                   f.w = 1440, f.h = 2560;
                   f.targetHolds = false;
               })},
         {true, false, 0, 1, {}}},
        {"a cache that could not be stored is asked for again, and nothing is drawn from it",
         {first(still({{"a", kSquareA}})), still({{"b", kSquareB}}),
          with(still({{"c", kSquareC}}), [](Frame& f) { f.cacheLostBefore = true; })},
         {true, false, 0, 1, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new planner for each case, as one that remembers the previous case would not take the
        // first frame for a first one.
        DamagePlanner planner;
        FramePlan plan;
        for (const Frame& f : c.frames) {
            // The loss has to be told before the plan, so that this very frame does not draw from
            // the cache.
            if (f.cacheLostBefore) planner.cacheLost();
            plan = planner.plan(input(f));
        }
        EXPECT_EQ(plan.whole, c.want.whole);
        EXPECT_EQ(plan.fromCache, c.want.fromCache);
        EXPECT_EQ(plan.start, c.want.start);
        EXPECT_EQ(plan.storeCacheAfter, c.want.storeCacheAfter);
        // Ends the test on a different count, before the loop could read past the expected
        // patches.
        ASSERT_EQ(plan.patches.size(), c.want.patches.size());
        // The order counts too: the changed panel is expected before the rectangle of the squares.
        for (std::size_t k = 0; k < plan.patches.size(); ++k) {
            const Box& got = plan.patches[k];
            const Box& want = c.want.patches[k];
            EXPECT_EQ(got, want) << "patch " << k << " is " << got.x << "," << got.y << " "
                                 << got.w << "x" << got.h;
        }
    }
}

// The cache holds at most the first 64 commands, however many stay the same.
TEST(DamagePlanner, TheCachedStartHasItsLimit) {
    Frame f;
    for (int k = 0; k < 100; ++k) f.commands.push_back({"still " + std::to_string(k), kPanel});
    DamagePlanner planner;
    f.targetHolds = false;
    planner.plan(input(f));
    f.targetHolds = true;
    // The second equal frame asks for the cache. The answer is an index, so 64 commands end at 63.
    const FramePlan stored = planner.plan(input(f));
    EXPECT_EQ(stored.storeCacheAfter, DamagePlanner::kMaxCachedCommands - 1);
    const FramePlan next = planner.plan(input(f));
    EXPECT_TRUE(next.fromCache);
    // Commands 64 to 99 stayed the same as well but are not in the cache, so the start stops at
    // 64.
    EXPECT_EQ(next.start, DamagePlanner::kMaxCachedCommands);
    EXPECT_FALSE(next.whole);
    EXPECT_TRUE(next.patches.empty());
}

// The signature stands for everything that decides a command's pixels.
TEST(DamagePlanner, ASignatureChangesWithWhatACommandDraws) {
    DrawCommand base;
    base.vertices = {{10, 10, 0, 0, Color::white()}, {50, 10, 1, 0, Color::white()},
                     {10, 50, 0, 1, Color::white()}};
    DrawCommand label;
    label.kind = DrawCommand::Kind::Text;
    label.text.text = "12";
    label.text.size = 40;
    struct Change {
        const char* what;
        DrawCommand command;
    };
    std::vector<Change> changes;
    // Edits a copy, so base, label and mesh stay as they were for the comparison at the end.
    auto change = [&](const char* what, const DrawCommand& from, auto edit) {
        DrawCommand c = from;
        edit(c);
        changes.push_back({what, c});
    };
    // Small steps have to count, or something moving slowly would keep its old pixels on the
    // screen.
    change("a corner moved by a little", base, [](DrawCommand& c) { c.vertices[1].x += 0.01f; });
    change("a colour", base, [](DrawCommand& c) { c.vertices[2].color.a = 0.5f; });
    change("texture coordinates", base, [](DrawCommand& c) { c.vertices[0].u = 0.25f; });
    change("the blend", base, [](DrawCommand& c) { c.blend = BlendMode::Additive; });
    change("a picture", base,
           [](DrawCommand& c) { c.texture = std::make_shared<Image>("p", 1, 1); });
    // The new vertex repeats an existing one, so no value is new and only the length differs.
    change("a vertex more", base, [](DrawCommand& c) { c.vertices.push_back(c.vertices[0]); });
    change("the text", label, [](DrawCommand& c) { c.text.text = "13"; });
    change("the text's size", label, [](DrawCommand& c) { c.text.size = 41; });
    change("the text's turn", label, [](DrawCommand& c) { c.text.rotation = 1; });
    // Flipped rather than set, so it is a change whatever the default is.
    change("bold", label, [](DrawCommand& c) { c.text.bold = !c.text.bold; });
    change("the alignment", label, [](DrawCommand& c) { c.text.align = TextAlign::Left; });
    DrawCommand mesh;
    mesh.kind = DrawCommand::Kind::Mesh;
    mesh.mesh.mesh = std::make_shared<Mesh>();
    mesh.mesh.color = Color::white();
    // The new mesh is as empty as the old one, so the signature must tell mesh objects apart, not
    // only their contents.
    change("the mesh", mesh, [](DrawCommand& c) { c.mesh.mesh = std::make_shared<Mesh>(); });
    change("the mesh turned a little", mesh, [](DrawCommand& c) { c.mesh.model[0][1] = 0.001f; });
    change("the mesh moved", mesh, [](DrawCommand& c) { c.mesh.model[3][0] = 1; });
    change("the mesh's colour", mesh, [](DrawCommand& c) { c.mesh.color.g = 0.9f; });
    change("the mesh unlit", mesh, [](DrawCommand& c) { c.mesh.lit = false; });
    change("the camera", mesh, [](DrawCommand& c) { c.mesh.cameraDistance = 2000; });
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // Finds the original by the kind of the changed command, so an edit must not change the
        // kind.
        const DrawCommand& from = c.command.kind == DrawCommand::Kind::Text   ? label
                                  : c.command.kind == DrawCommand::Kind::Mesh ? mesh
                                                                              : base;
        EXPECT_NE(commandSignature(c.command), commandSignature(from));
        // An equal copy must give an equal signature; if it depended on where the command lies in
        // memory, still frames would look changed.
        EXPECT_EQ(commandSignature(c.command), commandSignature(DrawCommand(c.command)));
    }
}
