// The scripted runner end to end on a tiny scene of its own: every command and output line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "app/Runner.h"
#include "app/Setup.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Store.h"
#include "scenes/SceneKit.h"

namespace {

// A counter that a button raises; a label shows it; a drag area follows the pointer.
struct Counter : Behaviour<Counter> {
    int presses = 0;
    Ref<Text> label;
    AudioClipPtr beep;
    // One press leaves a trace in the label, the store, the log and the sounds, so the script
    // commands that report on each of these have something to show. The AudioSource is looked up
    // on the same object, so the scene has to add one there.
    void press() {
        ++presses;
        label->setText("pressed " + std::to_string(presses));
        Prefs::setInt("presses", presses);
        Log::warning("press " + std::to_string(presses));
        gameObject().getComponent<AudioSource>()->playOneShot(beep, 0.5f);
    }
    void onPointerDrag() override {
        // The pointer counts from a corner of the 720 x 1280 screen and the position from its
        // centre: a pointer at (460, 700) puts the button at (100, 60).
        Vec2 p = Input::mousePosition();
        transform().setLocalPosition({p.x - 360, p.y - 640, 0});
    }
};

void buildRunnerScene() {
    GameObject* canvas = kit::object("canvas", nullptr);
    GameObject* button = kit::object("button", canvas, {0, 0, 0});
    auto& counter = button->addComponent<Counter>();
    // Kept from playing by itself, so the only sound reported is the one a press makes.
    button->addComponent<AudioSource>().playOnAwake = false;
    auto clip = std::make_shared<AudioClip>();
    clip->name = "beep";
    clip->samples.assign(4410, 0);
    counter.beep = clip;
    GameObject* text = kit::labelObject("text", button, {0, 50, 0}, "ready", 30, {200, 40});
    counter.label = Ref<Text>(text->getComponent<Text>());
    auto& hit = kit::hitArea(button, {100, 100});
    Counter* c = &counter;
    // The click handler keeps a plain pointer to the counter, so the counter has to outlive the
    // hit area; both sit on the same button. The string is the name a script taps.
    kit::onClick(hit, "Counter.press", [c] { c->press(); });
    kit::name("Counter.label", text);
    kit::name("Counter", button);
    GameObject* hidden = kit::object("hidden", canvas);
    // Hidden but still given a name, so scripts can ask whether it is shown and can try to tap it.
    hidden->hide();
    kit::name("Counter.hidden", hidden);
    text->transform().setLocalScale({1.5f, 1.5f, 1});
}

class RunnerTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so that each engine set up for a script knows
    // the scene by name.
    static void SetUpTestSuite() {
        GameSetup::addScenes([](Engine& e) { e.registerScene(90, "RunnerTest", buildRunnerScene); });
    }
    int run(const std::string& script) {
        // One file per process: CTest runs these tests side by side.
        std::string path = ::testing::TempDir() + "runner_test-" + std::to_string(getpid()) + ".twirl";
        // The temporary stream closes at the end of this statement, so the whole script is on disk
        // before runScript opens it.
        std::ofstream(path) << script;
        Options o;
        o.script = path;
        // Both streams are emptied, so a test that runs several scripts sees only the output of
        // the latest.
        out.str("");
        err.str("");
        return runScript(o, out, err);
    }
    std::ostringstream out, err;
};

TEST_F(RunnerTest, PlaysEveryCommandAgainstATestScene) {
    // The second press comes from down and up at the screen centre, where the button lies, and
    // reads back as 2. It falls after the log and sounds commands, so those list only the first.
    // The drag ends at (460, 700), and links prints nothing because no link was opened.
    int rc = run(R"(# a comment line
set presses int 0
set ratio float 1.5
set greeting string "hello there"
start RunnerTest
scene
get presses
get ratio
get greeting
get missing
text Counter.label
shown Counter
shown Counter.hidden
tap Counter.press
text Counter.label
get presses
log
sounds
down 360 640
up
frames 1
get presses
drag 360 640 460 700 10
pos Counter
scale Counter.label
rot Counter
up
wait 0.5
links
)");
    EXPECT_EQ(rc, 0) << err.str();
    EXPECT_EQ(out.str(), R"(scene = RunnerTest
presses = 0
ratio = 1.5
greeting = "hello there"
missing absent
Counter.label = "ready"
Counter shown
Counter.hidden hidden
Counter.label = "pressed 1"
presses = 1
log warning: press 1
sound beep volume=0.5 pitch=1
presses = 2
Counter = (100, 60, 0)
Counter.label = (1.5, 1.5, 1)
Counter = (0, 0, 0)
)");
}

TEST_F(RunnerTest, AMalformedLineStopsBeforeAnythingRuns) {
    // The limits are those of a float: 1e-50 is below the smallest one above zero, and 1e39 is
    // beyond the largest, about 3.4e38.
    const char* cases[] = {"frames\n", "frames many\n", "set k int 1.5\n", "set k bool 1\n",
                           "down 1\n", "drag 0 0 1 1 0\n", "jump 3\n", "tap\n",
                           // numbers a float cannot hold, and ones that are no number at all
                           "wait 1e-50\n", "down 1e39 100\n", "set k float 1e99\n",
                           "drag 1 1 1e40 1 2\n", "down inf 0\n", "move 1 nan\n",
                           "set k float nan\n", "wait inf\n", "frames 1e3\n",
                           // a pointer far beyond any screen
                           "move 0 -200000\n"};
    for (const char* bad : cases) {
        // The bad line comes third, after two good ones. If lines ran as they were read, the get
        // before it would already have printed, so empty output shows that the whole script is
        // checked first.
        std::string script = std::string("start RunnerTest\nget presses\n") + bad;
        EXPECT_EQ(run(script), 2) << bad;
        EXPECT_EQ(out.str(), "") << bad;
        EXPECT_NE(err.str().find(":3: "), std::string::npos) << err.str();
        std::string e = err.str();
        EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
    }
}

// A script that is not there is a bad argument, like a malformed line: one line, status 2, and
// nothing of the game runs.
TEST_F(RunnerTest, AScriptThatCannotBeReadIsOneErrorAndStatus2) {
    Options o;
    // Calls runScript directly, since run would write the file first.
    o.script = ::testing::TempDir() + "runner_test-no-such-script.twirl";
    EXPECT_EQ(runScript(o, out, err), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "twirl: cannot read the script " + o.script + "\n");
}

TEST_F(RunnerTest, AnUnknownNameIsAnErrorNamingTheLine) {
    // Names are looked up only when their line runs, unlike the syntax: the first get has already
    // printed, and the one after the error does not run.
    EXPECT_EQ(run("start RunnerTest\nget presses\ntext Nobody.field\nget presses\n"), 2);
    EXPECT_EQ(out.str(), "presses absent\n");
    EXPECT_NE(err.str().find(":3: unknown name 'Nobody.field'"), std::string::npos) << err.str();
    // This name is known but its object is hidden, so the message differs from that for an unknown
    // name.
    EXPECT_EQ(run("start RunnerTest\ntap Counter.hidden\n"), 2);
    EXPECT_NE(err.str().find(":2: Counter.hidden is not active"), std::string::npos) << err.str();
    // Stepping frames needs a scene, so a script that does so before its start line fails too.
    EXPECT_EQ(run("frames 1\nstart RunnerTest\n"), 2);
    EXPECT_EQ(run("start Nowhere\n"), 2);
}

// The bytes of a script line quoted in an error reach whoever runs the script: control bytes are
// shown escaped, so a line cannot retitle the terminal, move its cursor or clear it. Readable
// text, in any language, stays as it is.
TEST_F(RunnerTest, AnErrorLineShowsControlBytesEscaped) {
    const struct {
        std::string line;
        std::string shown;  // the quoted part of the error
    } cases[] = {
        {"\x1b]0;pwned\x07", "'\\x1b]0;pwned\\x07'"},
        {"\x1b[2J\x1b[H", "'\\x1b[2J\\x1b[H'"},
        {"tap \x1b[31mred", "'\\x1b[31mred'"},
        {"\xc2\x9b" "2J", "'\\xc2\\x9b2J'"},  // the one-byte CSI, written as UTF-8
        {"\x9b" "2J", "'\\x9b2J'"},           // and alone
        {"text a\x7f" "b", "'a\\x7fb'"},
        {"caf\xc3\xa9", "'caf\xc3\xa9'"},
        {"\xe2\x9c\x93", "'\xe2\x9c\x93'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(run("start RunnerTest\n" + c.line + "\n"), 2);
        const std::string e = err.str();
        EXPECT_NE(e.find(c.shown), std::string::npos) << e;
        EXPECT_EQ(std::count_if(e.begin(), e.end(), [](char ch) { return ch != '\n' && (unsigned char)ch < 0x20; }), 0)
            << e;
        EXPECT_EQ(e.find('\x9b'), std::string::npos) << "a raw one-byte CSI";
    }
}

}  // namespace
