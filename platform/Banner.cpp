/*
 * Shows one on-screen notice with a headline and wrapped detail text, reusing the same objects for
 * each new message. The first show builds them and keeps them across scene loads; later calls
 * refill them, restart the timer and bring the banner to the front. A timed banner hides itself,
 * while one without a time shrinks to a strip at the top of the screen. After each scene load it
 * moves to the front and registers its names again.
 */
#include "platform/Banner.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/Registry.h"

namespace {
// Set by onLoad, and cleared when that banner is destroyed or the statics are reset; null makes
// the next show build a new banner.
Banner* shown = nullptr;
StaticReset resetBanner([] { shown = nullptr; });

// Characters of detail text that fit the panel's width, for the game's bold font.
std::size_t charsPerLine(const BannerStyle& style) {
    // Takes 30 off each side and counts a character as 0.52 of the font size: width 660 at size 30
    // gives 600 / 15.6, so 38. The minimum of 10 also keeps wrap's cutting loop finite, which a
    // width of 0 would not.
    return std::size_t(std::max(10.0f, (style.width - 60) / (style.detailSize * 0.52f)));
}
}  // namespace

Banner* Banner::current() { return shown; }

Banner& Banner::show(const std::string& headline, const std::string& detail,
                     const BannerStyle& style, float seconds) {
    Banner* b = shown;
    if (!b) {
        Engine& e = Engine::current();
        GameObject* root = e.createObject("Banner", nullptr);
        root->transform().setLocalPosition({0, style.y, 0});
        GameObject* back = e.createObject("panel", root);
        UIImage& img = back->addComponent<UIImage>();
        img.setSprite(style.panel);
        img.setColor(style.panelColor);
        GameObject* head = e.createObject("headline", root);
        Text& h = head->addComponent<Text>();
        std::vector<Ref<Text>> lines;
        for (int i = 0; i < kDetailLines; ++i) {
            GameObject* line = e.createObject("detail", root);
            lines.push_back(Ref<Text>(&line->addComponent<Text>()));
        }
        b = &root->addComponent<Banner>();
        b->panel = Ref<UIImage>(&img);
        b->headline = Ref<Text>(&h);
        b->detail = std::move(lines);
        GameObject::keepAcrossScenes(root);
        // If onLoad has already run for this banner, its guard makes this call return at once, so
        // the scene callback isn't added twice. The names are then registered again because the
        // headline and detail references are set only by now.
        b->onLoad();
        b->name();
    }
    b->setText(headline, detail, style);
    b->gameObject().show();
    // Both timers of an earlier message are dropped, or they would hide or shrink this one too
    // early.
    b->cancelInvoke(&Banner::hideBanner);
    b->cancelInvoke(&Banner::settle);
    if (seconds > 0)
        b->invoke(&Banner::hideBanner, seconds);
    else
        b->invoke(&Banner::settle, kSettleSeconds);
    b->keepOnTop();
    return *b;
}

void Banner::onLoad() {
    if (shown == this) return;
    shown = this;
    Engine::current().onSceneLoaded(*this, [this](const std::string&) {
        keepOnTop();
        name();
    });
    name();
}

void Banner::onDestroyed() {
    // The check keeps a banner that isn't the current one from clearing the pointer to the one
    // that is.
    if (shown == this) shown = nullptr;
}

void Banner::hideBanner() { gameObject().hide(); }

void Banner::settle() {
    settled_ = true;
    const float height = kStripTextSize * 1.7f;
    const float width = std::min(style_.width, float(headline ? headline->text().size() : 0) * kStripTextSize * 0.6f + 60);
    // Local y 0 is mid-screen, so the strip's upper edge sits 4 below the top. With a strip text
    // size of 20, say, the height is 34 and the centre is at 640 - 4 - 17 = 619.
    gameObject().transform().setLocalPosition({0, kLogicalHeight / 2.0f - 4 - height / 2, 0});
    if (panel) panel->size = {width, height};
    if (headline) {
        headline->fontSize = kStripTextSize;
        headline->size = {width - 20, height};
        headline->transform().setLocalPosition({0, 0, 0});
    }
    for (auto& line : detail)
        if (line) line->gameObject().hide();
}

// Also undoes settle: position, sizes and fonts are all set again from the style, which is kept
// because settle needs its width later.
void Banner::setText(const std::string& head, const std::string& text, const BannerStyle& style) {
    style_ = style;
    settled_ = false;
    gameObject().transform().setLocalPosition({0, style.y, 0});
    std::vector<std::string> lines = wrap(text, charsPerLine(style));
    if (lines.size() > std::size_t(kDetailLines)) {
        lines.resize(kDetailLines);
        lines.back() += "...";
    }
    const float lineHeight = style.detailSize * 1.25f;
    const float textHeight = style.headlineSize * 1.3f + lineHeight * float(lines.size());
    const float panelHeight = textHeight + 50;
    if (panel) {
        panel->size = {style.width, panelHeight};
        panel->setSprite(style.panel);
        panel->setColor(style.panelColor);
    }
    // The text block is centred on the panel. Headline 40, detail 20 and two lines give a height
    // of 52 + 50 = 102: the headline is centred at 25, the lines at -13.5 and -38.5, and the block
    // ends at -51.
    float y = textHeight / 2 - style.headlineSize * 0.65f;
    if (headline) {
        headline->setText(head);
        headline->fontSize = style.headlineSize;
        headline->size = {style.width - 60, style.headlineSize * 1.3f};
        headline->setColor(style.headlineColor);
        headline->transform().setLocalPosition({0, y, 0});
    }
    y -= style.headlineSize * 0.65f + lineHeight / 2;
    for (std::size_t i = 0; i < detail.size(); ++i) {
        if (!detail[i]) continue;
        Text& t = *detail[i];
        // Lines hidden by settle come back, and those beyond the new text are blanked so no old
        // words remain.
        t.gameObject().show();
        t.setText(i < lines.size() ? lines[i] : "");
        t.fontSize = style.detailSize;
        t.size = {style.width - 60, lineHeight};
        t.setColor(style.detailColor);
        t.transform().setLocalPosition({0, y - lineHeight * float(i), 0});
    }
}

// Drawing follows the order of the scene's top objects: the banner goes last after every load.
void Banner::keepOnTop() {
    Engine& e = Engine::current();
    if (e.roots().empty() || e.roots().back().get() == &gameObject()) return;
    // The root is taken out and added again, which passes its ownership through `owned`; if
    // nothing is handed over, the order stays as it is.
    if (auto owned = e.takeRoot(&gameObject())) e.addRoot(std::move(owned));
}

void Banner::name() {
    Registry::add("Banner", &gameObject());
    if (headline) Registry::add("Banner.headline", &headline->gameObject());
    for (std::size_t i = 0; i < detail.size(); ++i)
        if (detail[i]) Registry::add("Banner.detail[" + std::to_string(i) + "]", &detail[i]->gameObject());
}

// Fills lines greedily, counting bytes: "one two three" at width 7 gives "one two" and "three".
// Empty text gives no lines.
std::vector<std::string> Banner::wrap(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        std::string word = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        while (word.size() > width) {  // a word longer than a line (a path) is cut
            // The line so far goes out first to keep the word order. At width 3, "abcdefgh"
            // becomes "abc" and "def", and "gh" stays to share a line with what follows.
            if (!line.empty()) lines.push_back(std::move(line)), line.clear();
            lines.push_back(word.substr(0, width));
            word.erase(0, width);
        }
        // Two spaces in a row yield an empty word; skipping it folds them into one.
        if (word.empty()) continue;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(std::move(line));
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}
