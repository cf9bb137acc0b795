/*
 * Keeps one banner object across scenes and lays out its text by measured width. show() builds the
 * object tree when `shown` is null, fills it through setText and schedules one delayed call,
 * either hideBanner or settle. wrap() splits the detail into words, packs them into lines with
 * fill() and trims what is too wide with shortenMiddle(). The pointer `shown` is set in onLoad and
 * cleared in onDestroyed. After a scene load the banner moves back to the end of the root list and
 * registers its names again, because the engine clears the registry during the load.
 */
#include "platform/Banner.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/Registry.h"

namespace {
Banner* shown = nullptr;
// Runs when an Engine is constructed, so a pointer into an earlier engine's object tree is not
// carried over.
StaticReset resetBanner([] { shown = nullptr; });

const std::string kEllipsis = "\u2026";

float measured(const std::string& text, float size) {
    return Engine::current().textWidth(text, size, /*bold=*/true);
}

// The largest whole font size, at most `size`, at which `text` is no wider than `width`.
float fittingSize(const std::string& text, float size, float width) {
    for (float s = std::floor(size); s > 8; s -= 1)
        if (measured(text, s) <= width) return s;
    // Eight is the floor and is returned without measuring, so very long text can still be wider
    // than `width`. A size of 34.5 is tried as 34, 33 and so on down to 9.
    return 8;
}

// UTF-8 code points of a string, as byte offsets where each begins.
std::vector<std::size_t> codePoints(const std::string& s) {
    std::vector<std::size_t> starts;
    // Bytes of the form 10xxxxxx continue a character and are skipped: "é/" is C3 A9 2F and gives
    // the offsets 0 and 2.
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
    return starts;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos) end = text.size();
        // Runs of spaces give no empty words: at a second space in a row, end equals pos and
        // nothing is pushed.
        if (end > pos) out.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

// The most characters of `word` that, shortened in the middle, are no wider than `width`.
std::size_t keepWithin(const std::string& word, float width, const Banner::Measure& measure) {
    std::size_t lo = 1, hi = codePoints(word).size();
    if (measure(word) <= width) return hi;
    while (lo < hi) {  // the widest keep that fits; one character always stays
        // Rounding up keeps the search moving: with lo 4 and hi 5 mid is 5, while rounding down
        // would give 4 and `lo = mid` would repeat forever.
        std::size_t mid = (lo + hi + 1) / 2;
        if (measure(Banner::shortenMiddle(word, mid)) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// Greedy lines at spaces; a word wider than a line is shortened in the middle to fit it.
std::vector<std::string> fill(const std::vector<std::string>& ws, float width,
                              const Banner::Measure& measure) {
    std::vector<std::string> lines;
    std::string line;
    for (std::string word : ws) {
        if (measure(word) > width) word = Banner::shortenMiddle(word, keepWithin(word, width, measure));
        std::string longer = line.empty() ? word : line + " " + word;
        // The first word of a line is taken without this test, so an empty line is never pushed.
        if (!line.empty() && measure(longer) > width) {
            lines.push_back(std::move(line));
            longer = word;
        }
        line = std::move(longer);
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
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
        // The engine's componentAdded loads nothing while a scene is being built, so onLoad is
        // called by hand to set `shown` in that case too. If it has run already, its first check
        // returns at once.
        b->onLoad();
        // An onLoad that ran while the component was being added found headline and detail still
        // empty, so the parts get their names here.
        b->name();
    }
    b->setText(headline, detail, style);
    b->gameObject().show();
    // A call left from an earlier show would hide or shrink the new message too soon, so both are
    // dropped before one is scheduled.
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
    // The engine calls this after it has cleared the registry and built the new scene, whose roots
    // were appended behind the banner.
    Engine::current().onSceneLoaded(*this, [this](const std::string&) {
        keepOnTop();
        name();
    });
    name();
}

void Banner::onDestroyed() {
    if (shown == this) shown = nullptr;
}

void Banner::hideBanner() { gameObject().hide(); }

void Banner::settle() {
    settled_ = true;
    const std::string head = headline ? headline->text() : "";
    // The same margins as the whole banner's, so that the headline stays clear of the frame.
    const float size = fittingSize(head, kStripTextSize, style_.width - 2 * style_.margin);
    const float height = kStripTextSize * 1.7f;
    // The strip shrinks to its headline but never grows past the panel: with a margin of 56, a
    // headline 200 wide gives 200 + 112 = 312.
    const float width = std::min(style_.width, measured(head, size) + 2 * style_.margin);
    // The strip is 34 high (20 * 1.7), so its centre lies 4 + 17 = 21 below the top edge.
    gameObject().transform().setLocalPosition({0, kLogicalHeight / 2.0f - 4 - height / 2, 0});
    if (panel) panel->size = {width, height};
    if (headline) {
        headline->fontSize = size;
        headline->size = {width - 20, height};
        headline->transform().setLocalPosition({0, 0, 0});
    }
    for (auto& line : detail)
        if (line) line->gameObject().hide();
}

void Banner::setText(const std::string& head, const std::string& text, const BannerStyle& style) {
    style_ = style;
    settled_ = false;
    // Brings a settled banner back from the top edge to its full place; the detail lines that
    // settle() hid are shown again below.
    gameObject().transform().setLocalPosition({0, style.y, 0});
    // Every line is laid out by its width as drawn in the font, inside the panel's frame.
    const float textWidth = std::max(40.0f, style.width - 2 * style.margin);
    std::vector<std::string> lines =
        wrap(text, textWidth, kDetailLines,
             [&](const std::string& t) { return measured(t, style.detailSize); });
    const float headSize = fittingSize(head, style.headlineSize, textWidth);
    // Heights come from the style's size and not from the fitted one, so a headline that had to
    // shrink does not move the lines under it.
    const float headHeight = style.headlineSize * 1.3f;
    const float lineHeight = style.detailSize * 1.25f;
    const float textHeight = headHeight + lineHeight * float(lines.size());
    const float panelHeight = textHeight + 64;  // clear of the frame's rounded top and bottom
    if (panel) {
        panel->size = {style.width, panelHeight};
        panel->setSprite(style.panel);
        panel->setColor(style.panelColor);
    }
    // The text block is centred on the panel. With sizes 34 and 26 and two lines it is 44.2 + 65 =
    // 109.2 high, so the headline sits at 54.6 - 22.1 = 32.5 and the details at -5.85 and -38.35.
    float y = textHeight / 2 - headHeight / 2;
    if (headline) {
        headline->setText(head);
        headline->fontSize = headSize;
        headline->size = {textWidth, headHeight};
        headline->setColor(style.headlineColor);
        headline->transform().setLocalPosition({0, y, 0});
    }
    y -= headHeight / 2 + lineHeight / 2;
    for (std::size_t i = 0; i < detail.size(); ++i) {
        if (!detail[i]) continue;
        Text& t = *detail[i];
        t.gameObject().show();
        // Lines beyond the wrapped text are emptied, or the words of a longer earlier message
        // would stay.
        t.setText(i < lines.size() ? lines[i] : "");
        t.fontSize = style.detailSize;
        t.size = {textWidth, lineHeight};
        t.setColor(style.detailColor);
        t.transform().setLocalPosition({0, y - lineHeight * float(i), 0});
    }
}

// Drawing follows the order of the scene's top objects: the banner goes last after every load.
void Banner::keepOnTop() {
    Engine& e = Engine::current();
    if (e.roots().empty() || e.roots().back().get() == &gameObject()) return;
    if (auto owned = e.takeRoot(&gameObject())) e.addRoot(std::move(owned));
}

void Banner::name() {
    Registry::add("Banner", &gameObject());
    if (headline) Registry::add("Banner.headline", &headline->gameObject());
    for (std::size_t i = 0; i < detail.size(); ++i)
        if (detail[i]) Registry::add("Banner.detail[" + std::to_string(i) + "]", &detail[i]->gameObject());
}

std::string Banner::shortenMiddle(const std::string& word, std::size_t keep) {
    const std::vector<std::size_t> starts = codePoints(word);
    if (keep >= starts.size()) return word;
    if (keep <= 1) return kEllipsis;
    // One of the kept characters is the ellipsis; a third of the rest goes in front. For
    // "abcdefghijkl" and keep 7, head is 2 and tail 4, which gives "ab…ijkl".
    const std::size_t head = (keep - 1) / 3, tail = keep - 1 - head;
    return word.substr(0, starts[head]) + kEllipsis + word.substr(starts[starts.size() - tail]);
}

std::vector<std::string> Banner::wrap(const std::string& text, float width, std::size_t maxLines,
                                      const Measure& measure) {
    std::vector<std::string> ws = words(text);
    std::vector<std::string> lines = fill(ws, width, measure);
    if (lines.size() > maxLines) {
        // A long path gives way first: the fewest characters taken out that bring the lines down
        // to maxLines, keeping a dozen at least.
        std::size_t path = ws.size();
        for (std::size_t i = 0; i < ws.size(); ++i)
            if (ws[i].find('/') != std::string::npos &&
                (path == ws.size() || measure(ws[i]) > measure(ws[path])))
                path = i;
        if (path < ws.size()) {
            const std::string whole = ws[path];
            // The lower bound is never tested: if even 12 characters leave too many lines, the cut
            // at the end of this method deals with the rest.
            std::size_t lo = std::min<std::size_t>(12, codePoints(whole).size());
            std::size_t hi = keepWithin(whole, width, measure);
            auto linesKeeping = [&](std::size_t keep) {
                ws[path] = shortenMiddle(whole, keep);
                return fill(ws, width, measure);
            };
            while (lo < hi) {
                std::size_t mid = (lo + hi + 1) / 2;
                if (linesKeeping(mid).size() <= maxLines)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            // The last probe may have been a keep that failed, so the lines are built once more
            // with the one found.
            lines = linesKeeping(lo);
        }
    }
    if (lines.size() > maxLines) {
        // Still too many: the last line shown ends in "…", shortened until that fits.
        lines.resize(maxLines);
        // back() on an empty vector is undefined, so zero lines must leave here.
        if (maxLines == 0) return lines;
        std::string& last = lines.back();
        while (!last.empty() && measure(last + kEllipsis) > width) {
            const std::size_t space = last.rfind(' ');
            if (space != std::string::npos)
                last.erase(space);  // a whole word goes
            else
                last.erase(codePoints(last).back());
        }
        last += kEllipsis;
    }
    return lines;
}
