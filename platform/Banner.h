#pragma once
// A message over every scene: a panel near the top of the screen with a headline and a few lines
// of detail, drawn above everything else and letting every touch through. It stays across scene
// loads, for a number of seconds or for the rest of the run. One banner at a time: a new one
// replaces the text of the shown one. A banner for the rest of the run is shown whole for a few
// seconds, then settles into a small strip at the top edge with its headline alone, so that it
// stays in sight without covering what the scenes show below it.
//
// The runner finds its parts as "Banner", "Banner.headline" and "Banner.detail[i]".
#include <functional>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Ref.h"
#include "platform/Render.h"

struct BannerStyle {
    ImagePtr panel;  // stretched behind the text (null: no panel)
    Color panelColor = Color::white();
    Color headlineColor = Color::white();
    Color detailColor = Color::white();
    float headlineSize = 34;
    float detailSize = 26;
    float y = 520;       // centre of the panel on the canvas (origin at the centre, y up)
    float width = 680;
    float margin = 56;   // from each side of the panel to the widest line (clear of its frame)
};

class Banner : public Behaviour<Banner> {
public:
    static constexpr int kDetailLines = 3;
    static constexpr float kSettleSeconds = 8;   // a lasting banner shown whole
    static constexpr float kStripTextSize = 20;  // its headline once settled

    // Shows the banner (making it on first use); seconds 0 keeps it up until the run ends.
    static Banner& show(const std::string& headline, const std::string& detail,
                        const BannerStyle& style, float seconds = 0);
    static Banner* current();

    void onLoad() override;
    void onDestroyed() override;
    void hideBanner();
    void settle();  // into the strip at the top edge (done by itself for a lasting banner)
    bool settled() const { return settled_; }

    // How wide a piece of text is drawn, in the units of `width` below.
    using Measure = std::function<float(const std::string&)>;
    // The detail broken at spaces into at most `maxLines` lines no wider than `width`. A word
    // wider than a line is shortened in the middle ("/home/…/progress.db"); when the lines are too
    // many, the longest path is shortened in the middle as far as that helps, and what is still
    // left over is cut with "…" at the end of the last line.
    static std::vector<std::string> wrap(const std::string& text, float width, std::size_t maxLines,
                                         const Measure& measure);
    // `word` kept to `keep` characters (UTF-8 code points) with "…" in the middle, the end (a
    // path's file name) keeping the larger part.
    static std::string shortenMiddle(const std::string& word, std::size_t keep);

    Ref<UIImage> panel;
    Ref<Text> headline;
    std::vector<Ref<Text>> detail;

private:
    void setText(const std::string& headline, const std::string& detail, const BannerStyle& style);
    void keepOnTop();
    void name();

    BannerStyle style_;
    bool settled_ = false;
};
