/*
 * Reads one frame of the running game into a list of items in window pixels, then checks that list
 * against the layout rules and writes it out. Capture walks the world's draw list and turns each
 * text, resting piece and recognised image under the given roots into an item with a clipped
 * rectangle. Collect lets LayoutViews step the app from view to view and gathers the captures; Run
 * wraps that as a program mode, writing the JSON before it prints the problems. Problems and
 * ToJson work on the finished report alone and need no app.
 */
#include "app/LayoutReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "app/LayoutViews.h"
#include "engine/App.h"
#include "engine/Button.h"
#include "engine/DrawList.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "engine/headless/HeadlessRunner.h"

namespace {

// Overlaps and overhangs smaller than this many window pixels are rounding, not layout.
constexpr float TOLERANCE = 1.0f;

// Takes the smallest upright box around all four mapped corners, because a transform may turn or
// flip the rectangle, and then no fixed corner stays the top left.
engine::RectF Bounds(const engine::Affine& toScreen, const engine::RectF& r) {
    const engine::Vec2 corners[4] = {toScreen.Apply({r.x, r.y}), toScreen.Apply({r.x + r.width, r.y}),
                                     toScreen.Apply({r.x, r.y + r.height}),
                                     toScreen.Apply({r.x + r.width, r.y + r.height})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const auto& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Two opposite corners are enough for an upright node, and the min and fabs absorb a flipped axis.
// A turned node needs all four corners, as Bounds takes them.
engine::RectF ScreenBounds(const engine::Node& node) {
    const engine::RectF r = node.Rect();
    const engine::Vec2 a = node.LocalToScreen({r.x, r.y});
    const engine::Vec2 b = node.LocalToScreen({r.x + r.width, r.y + r.height});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

// Rectangles that don't meet give size 0, never a negative one: spans 0..10 and 15..20 give x0 =
// 15, x1 = 10 and width max(0, -5) = 0. Capture relies on this to drop items that are clipped away
// entirely.
engine::RectF Intersect(const engine::RectF& a, const engine::RectF& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Also covers the gap between the two, so a piece's rect can include cells it has no tile on; its
// tiles list keeps the true shape.
engine::RectF Union(const engine::RectF& a, const engine::RectF& b) {
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Each side may stick out by TOLERANCE, so two equal rectangles lie inside each other.
bool Inside(const engine::RectF& inner, const engine::RectF& outer) {
    return inner.x >= outer.x - TOLERANCE && inner.y >= outer.y - TOLERANCE &&
           inner.x + inner.width <= outer.x + outer.width + TOLERANCE &&
           inner.y + inner.height <= outer.y + outer.height + TOLERANCE;
}

// The shared area must exceed TOLERANCE both ways: neighbours that share an edge, or a strip 50
// wide and 1 high, don't overlap.
bool Overlap(const engine::RectF& a, const engine::RectF& b) {
    const engine::RectF i = Intersect(a, b);
    return i.width > TOLERANCE && i.height > TOLERANCE;
}

// Whether two items meet in a way a finished layout never shows: a piece meets nothing at all
// (tile by tile); other items may overlap only when one holds the other (a label in its button).
bool Clash(const LayoutReport::Item& a, const LayoutReport::Item& b) {
    // A piece's rect encloses its tiles, so when the rects don't overlap no tile can, and the
    // pairwise test is spared.
    if (!Overlap(a.rect, b.rect)) return false;
    if (a.tiles.empty() && b.tiles.empty()) return !Inside(a.rect, b.rect) && !Inside(b.rect, a.rect);
    // An item without tiles takes part as one tile, its own rect. Holding doesn't excuse a piece:
    // a tile wholly inside a button still clashes.
    const std::vector<engine::RectF> one{a.rect}, other{b.rect};
    for (const auto& x : a.tiles.empty() ? one : a.tiles)
        for (const auto& y : b.tiles.empty() ? other : b.tiles)
            if (Overlap(x, y)) return true;
    return false;
}

// The root among roots that holds node, or null.
const engine::Node* RootOf(const engine::Node& node, const std::vector<const engine::Node*>& roots) {
    // The first match in list order wins, so the order of roots decides which name a path starts
    // with when one root lies inside another. Null entries are skipped.
    for (const engine::Node* r : roots)
        if (r && node.IsDescendantOf(*r)) return r;
    return nullptr;
}

// Climbs from the node and puts each parent in front, stopping below root, whose name is added
// last: Title in Card under StoreSheet gives "StoreSheet/Card/Title".
std::string PathUnder(const engine::Node& node, const engine::Node& root) {
    std::string path = node.Name();
    for (const engine::Node* n = node.Parent(); n && n != &root; n = n->Parent()) path = n->Name() + "/" + path;
    return root.Name() + "/" + path;
}

// A resting piece of the holding area: the tiles' container hung on a home spot.
const engine::Node* RestingPiece(const engine::Node& node) {
    // The nearest tile_container decides: hung on anything but a shape_marker it gives null, and
    // the image is then judged by ImageKind.
    for (const engine::Node* n = &node; n; n = n->Parent())
        if (n->Name() == "tile_container")
            return n->Parent() && n->Parent()->Name() == "shape_marker" ? n : nullptr;
    return nullptr;
}

// Decorations (effects, the first levels' guiding hand, count badges) pass over everything by
// design.
bool InDecoration(const engine::Node& node) {
    // The flag on any ancestor covers the whole subtree.
    for (const engine::Node* n = &node; n; n = n->Parent())
        if (n->IsDecoration()) return true;
    return false;
}

std::string SpriteName(const engine::Image& image) {
    const engine::Sprite* sprite = image.GetSprite();
    return sprite ? sprite->name : std::string();
}

// What an image shows, or empty for decoration (panels, shadows, backdrops, board cells).
std::string ImageKind(const engine::Image& image) {
    const engine::Node& node = image.GetNode();
    // Tested first, so a button drawn with an icon sprite is reported once, as a button.
    if (node.GetComponent<engine::Button>()) return "button";
    if (node.FindChild("Value") && SpriteName(image) == "bar") return "counter";
    const std::string sprite = SpriteName(image);
    // The empty check matters: without it an image with no sprite on an unnamed node would count
    // as an icon.
    if (!sprite.empty() && (sprite == node.Name() || sprite.rfind("icon_", 0) == 0)) return "icon";
    return {};
}

// The drawn part of a text: its fitted extent placed in its box as the renderer places it.
engine::RectF TextRect(const engine::DrawCommand& c, const engine::Text::Fitted& fit) {
    const engine::RectF& r = c.rect;
    // The alignment value counts through a 3 by 3 grid row by row: 5 gives column 2 and row 1, the
    // right side at middle height.
    const int col = static_cast<int>(c.text->Alignment()) % 3;
    const int row = static_cast<int>(c.text->Alignment()) / 3;
    const float w = fit.extent.x, h = fit.extent.y;
    // A text 80 wide in a box 200 wide at x = 0 starts at 0, 60 or 120 for columns 0, 1 and 2.
    const float x = col == 0 ? r.x : (col == 1 ? r.x + (r.width - w) / 2 : r.x + r.width - w);
    // Row 0 sits at the high end of y in the box's own space; Bounds then maps the result to
    // window pixels.
    const float y = row == 0 ? r.y + r.height - h : (row == 1 ? r.y + (r.height - h) / 2 : r.y);
    return Bounds(c.toScreen, {x, y, w, h});
}

// Every view but the levels, of which the first of each pack.
bool Pictured(const std::string& view) {
    if (view.rfind("level ", 0) != 0) return true;
    // 6 is the length of "level ", so atoi reads the number behind it.
    const int gid = std::atoi(view.c_str() + 6);
    // Lets 1, 61, 121 and so on through. The 60 has to agree with the pack size
    // LayoutViews::Levels numbers its views by.
    return gid % 60 == 1;
}

}  // namespace

LayoutReport::View LayoutReport::Capture(const std::string& name, const engine::World& world,
                                         const std::vector<const engine::Node*>& roots) {
    View view{name, {}};
    engine::DrawList list;
    world.BuildDrawList(list);
    // Holds positions in view.items rather than pointers, since a push_back may move the items.
    std::map<const engine::Node*, std::size_t> pieces;
    std::map<std::string, int> seen;
    auto add = [&](Item item) {
        // Keeps ids unique within a view: the first "a/b" stays as it is, the next become "a/b#1"
        // and "a/b#2".
        const int n = seen[item.id]++;
        if (n > 0) item.id += "#" + std::to_string(n);
        view.items.push_back(std::move(item));
    };
    // The advert banner is one item: nothing of the game may lie on it.
    for (const engine::Node* r : roots)
        if (r && r->Name() == "Banner" && r->ActiveInHierarchy())
            add({"Banner", "icon", ScreenBounds(*r), {}, true, {}});
    for (const engine::DrawCommand& c : list.commands) {
        const engine::Node& node = c.text ? c.text->GetNode() : c.image->GetNode();
        const engine::Node* root = RootOf(node, roots);
        // Skips what belongs to other roots, what is being destroyed and so is about to vanish,
        // and decorations, which may overlap freely.
        if (!root || node.IsDestroying() || InDecoration(node)) continue;
        auto clip = [&c](engine::RectF r) { return c.clipped ? Intersect(r, c.clip) : r; };
        if (c.text) {
            // The length of the (c, d) vector is the scale in pixels per unit, whatever the turn
            // or flip: c = 0 and d = -2 give 2.
            const float pixelsPerUnit = std::sqrt(c.toScreen.c * c.toScreen.c + c.toScreen.d * c.toScreen.d);
            const engine::Text::Fitted& fit = c.text->Fit(pixelsPerUnit);
            const engine::RectF r = clip(TextRect(c, fit));
            // A text clipped away entirely is left out, even when it doesn't fit its box.
            if (fit.shown.empty() || r.width <= 0 || r.height <= 0) continue;
            add({PathUnder(node, *root), "text", r, c.text->GetText(), fit.fits, {}});
            continue;
        }
        // Must come before ImageKind, which would drop a tile's image or report it as an item of
        // its own.
        if (const engine::Node* piece = RestingPiece(node)) {
            const engine::RectF r = clip(Bounds(c.toScreen, c.rect));
            if (r.width <= 0 || r.height <= 0) continue;
            if (auto it = pieces.find(piece); it != pieces.end()) {
                Item& item = view.items[it->second];
                item.rect = Union(item.rect, r);
                // An image drawn within a known tile, such as a layer on top of it, adds no second
                // tile.
                if (std::none_of(item.tiles.begin(), item.tiles.end(), [&r](const engine::RectF& t) { return Inside(r, t); }))
                    item.tiles.push_back(r);
            } else {
                // The index is taken before add, which appends the item at just that position.
                pieces[piece] = view.items.size();
                add({PathUnder(*piece, *root), "piece", r, {}, true, {r}});
            }
            continue;
        }
        const std::string kind = ImageKind(*c.image);
        if (kind.empty()) continue;
        const engine::RectF r = clip(Bounds(c.toScreen, c.rect));
        if (r.width <= 0 || r.height <= 0) continue;
        add({PathUnder(node, *root), kind, r, {}, true, {}});
    }
    return view;
}

std::vector<std::string> LayoutReport::Problems(const View& view, engine::RectF drawn) {
    std::vector<std::string> problems;
    auto say = [&](const std::string& what) { problems.push_back(view.view + ": " + what); };
    const auto& items = view.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& a = items[i];
        if (!a.fits) say("\"" + a.text + "\" does not fit (" + a.id + ")");
        if (!Inside(a.rect, drawn)) say(a.id + " reaches outside the window");
        // Starting at i + 1 tests each pair once and never an item against itself.
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            const Item& b = items[j];
            if (Clash(a, b)) say(a.id + " overlaps " + b.id);
        }
    }
    return problems;
}

std::vector<std::string> LayoutReport::Problems(const Report& report) {
    std::vector<std::string> problems;
    for (const View& v : report.views) {
        auto p = Problems(v, report.drawn);
        problems.insert(problems.end(), p.begin(), p.end());
    }
    return problems;
}

// The ordered type keeps keys as inserted. Coordinates are rounded to whole pixels here only;
// Problems works on the exact values.
nlohmann::ordered_json LayoutReport::ToJson(const Report& report) {
    nlohmann::ordered_json views = nlohmann::ordered_json::array();
    for (const View& v : report.views) {
        nlohmann::ordered_json items = nlohmann::ordered_json::array();
        for (const Item& i : v.items) {
            nlohmann::ordered_json item;
            item["id"] = i.id;
            item["kind"] = i.kind;
            item["rect"] = {std::lround(i.rect.x), std::lround(i.rect.y), std::lround(i.rect.width),
                            std::lround(i.rect.height)};
            if (i.kind == "text") {
                item["text"] = i.text;
                item["fits"] = i.fits;
            }
            if (!i.tiles.empty()) {
                nlohmann::ordered_json tiles = nlohmann::ordered_json::array();
                for (const auto& t : i.tiles)
                    tiles.push_back({std::lround(t.x), std::lround(t.y), std::lround(t.width), std::lround(t.height)});
                item["tiles"] = std::move(tiles);
            }
            items.push_back(std::move(item));
        }
        views.push_back({{"view", v.view}, {"items", std::move(items)}});
    }
    nlohmann::ordered_json out;
    out["window"] = {report.width, report.height};
    out["views"] = std::move(views);
    return out;
}

LayoutReport::Report LayoutReport::Collect(engine::App& app, engine::HeadlessRunner& runner,
                                           const Options& options) {
    Report report;
    report.width = runner.Width();
    report.height = runner.Height();
    report.drawn = app.GetWorld().GetCanvas().ScreenRect();
    LayoutViews views(app, runner);
    views.Visit(
        [&](View view) {
            // Runs while the view is still on screen and before it is moved into the report, so
            // picture and items show the same state. "level 61" becomes "level-61.png".
            if (options.pictures && Pictured(view.view)) {
                std::string file = view.view;
                std::replace(file.begin(), file.end(), ' ', '-');
                (void)runner.Screenshot(*options.pictures / (file + ".png"));
            }
            report.views.push_back(std::move(view));
        },
        options.levels);
    return report;
}

int LayoutReport::Run(engine::App& app, int width, int height, const std::filesystem::path& file,
                       const Options& options) {
    engine::HeadlessRunner::Options ro;
    ro.width = width;
    ro.height = height;
    ro.fast = true;
    engine::HeadlessRunner runner(app, ro);
    if (options.pictures) {
        // A folder that can't be made doesn't stop the run; the report is still written.
        std::error_code ignored;
        std::filesystem::create_directories(*options.pictures, ignored);
    }
    const Report report = Collect(app, runner, options);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << ToJson(report).dump(1) << '\n';
        // Also catches a file that could not be opened, as writing to it leaves the stream failed.
        if (!out) {
            std::fprintf(stderr, "tessara: could not write the layout report\n");
            return 1;
        }
    }
    const auto problems = Problems(report);
    for (const std::string& p : problems) std::fprintf(stderr, "layout: %s\n", p.c_str());
    std::printf("layout report: %zu views, %zu problems\n", report.views.size(), problems.size());
    // Layout problems don't change the exit code; only a report that can't be written answers 1.
    return 0;
}
