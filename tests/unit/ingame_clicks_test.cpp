// The click trigger of the game scene gives exactly one click per passage of each lobe, from a
// slow turn up to the fastest spinner's top speed (4900 degrees a second, 81.7 a frame).
#include <cmath>
#include <string>
#include <vector>

#include "ingame_fixture.h"
#include "platform/Physics2D.h"
#include "spinner/soundTriggerCheck.h"
#include "spinner/spinCheck.h"

namespace {

class Clicks : public InGameTest {};

TEST_F(Clicks, OneClickPerPassageAtLowAndTopSpeed) {
    struct Case {
        int slot;
        float degreesPerFrame;
        int frames;
    } cases[] = {
        {0, 1.0f, 720},              // three lobes, two slow turns
        {3, -2.5f, 432},             // two lobes, the other way round
        {29, 4900.0f / 60, 400},     // six lobes at their top speed, about 90 turns
        {29, 82.0f, 400},
        {18, -4900.0f / 60, 300},    // six lobes, anticlockwise at top speed
    };
    start();
    spinCheck* sc = spinCheck::Instance;
    ASSERT_NE(sc, nullptr);
    GameObject* trigger = named("soundTriggerCheck");
    float edgeX = trigger->transform().position().x;  // the trigger is the half-plane right of it
    for (const Case& c : cases) {
        sc->isCam3DEnabled = true;  // the spinner's own step stands still; the test turns it
        sc->selectedSpinner = c.slot;
        sc->selectSpinner();
        GameObject* spinner = sc->fidgets[std::size_t(c.slot)].get();
        std::vector<GameObject*> lobes;
        for (int i = 0; i < spinner->childCount(); ++i)
            if (spinner->child(i)->tag() == "spinner") lobes.push_back(spinner->child(i));
        ASSERT_GE(lobes.size(), 2u);
        auto inside = [&](GameObject* lobe) {
            auto* col = lobe->getComponent<Collider2D>();
            float r = col->radius * lobe->transform().lossyScale().x;
            return lobe->transform().position().x + r >= edgeX;
        };
        steps(1);
        takeSoundStarts();
        std::vector<bool> was;
        for (auto* l : lobes) was.push_back(inside(l));
        int passages = 0;
        for (int f = 0; f < c.frames; ++f) {
            spinner->transform().rotate({0, 0, c.degreesPerFrame}, Space::Local);
            steps(1);
            for (std::size_t i = 0; i < lobes.size(); ++i) {
                bool now = inside(lobes[i]);
                if (now && !was[i]) ++passages;
                was[i] = now;
            }
        }
        int clicks = 0;
        for (auto& s : takeSoundStarts())
            if (s.clip.rfind("click", 0) == 0) ++clicks;
        float turns = std::abs(c.degreesPerFrame) * float(c.frames) / 360.0f;
        EXPECT_EQ(clicks, passages) << "slot " << c.slot << " at " << c.degreesPerFrame;
        EXPECT_NEAR(float(clicks), turns * float(lobes.size()), float(lobes.size()))
            << "slot " << c.slot << " at " << c.degreesPerFrame;
    }
}

TEST_F(Clicks, ClicksUseThePlayersInTurnAndTheSelectedSpinnersSound) {
    start();
    spinCheck* sc = spinCheck::Instance;
    auto* clicks = named("soundTriggerCheck")->getComponent<soundTriggerCheck>();
    ASSERT_EQ(clicks->audioSrcList.size(), 10u);
    sc->isCam3DEnabled = true;  // no turning: only the contacts below click
    int first = clicks->srcIndex;
    int clip = clicks->soundClicpIndex;
    GameObject other("stray");
    clicks->onTriggerEnter(other);  // untagged: nothing
    EXPECT_EQ(clicks->srcIndex, first);
    EXPECT_EQ(clicks->soundClicpIndex, clip);
    GameObject lobe("lobe");
    lobe.setTag("spinner");
    sc->selectedSpinner = 17;
    takeSoundStarts();
    for (int i = 0; i < 11; ++i) clicks->onTriggerEnter(lobe);
    EXPECT_EQ(clicks->srcIndex, (first + 11) % 10);
    EXPECT_EQ(clicks->soundClicpIndex, 11);
    auto starts = takeSoundStarts();
    ASSERT_EQ(starts.size(), 11u);
    EXPECT_EQ(starts[0].clip, "click11");
    EXPECT_FLOAT_EQ(starts[0].volume, 0.5f);
}

}  // namespace
