/*
 * Turns draw commands into SDL calls. DrawRegion clears the target or a part of it, walks the
 * commands in list order while keeping the clip in step, and hands each one to DrawImage or
 * DrawText. Both fetch a cached texture, build quads or a fan in local coordinates in one shared
 * scratch mesh, and pass it to Submit, which chooses between plain copies and triangles. The frame
 * counter goes up once per draw and serves as the clock by which unused text textures age.
 */
#include "engine/sdl/SdlRenderer.h"

#include "engine/FrameChange.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/Fonts.h"
#include "engine/Image.h"
#include "engine/Sprite.h"
#include "engine/Text.h"

namespace engine {

namespace {

SDL_Color ToSdl(const Color& c) {
    // Clamping comes first because a float outside 0 to 255 does not convert to Uint8 in a defined
    // way. Adding 0.5 rounds to the nearest value, so 0.5 becomes 128.
    auto ch = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// Triangles for SDL_RenderGeometry, and the same quads as screen rectangles while every quad is
// upright and unmirrored: those are drawn as plain copies, several times cheaper than triangles
// in the software renderer (and no dearer in the others).
struct Mesh {
    struct Rect {
        SDL_FRect dst;
        Vec2 uvTopLeft, uvBottomRight;
        SDL_Color col;
    };
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    std::vector<Rect> rects;
    // Once a quad clears this it stays false until Clear, and no further rects are added. The
    // triangles are built for every quad regardless, so they can stand in for the whole mesh.
    bool upright = true;
    void Clear() {
        vertices.clear();
        indices.clear();
        rects.clear();
        upright = true;
    }
    // p0 is the lower left corner in local space and p1 the upper right, with uv0 and uv1 their
    // texture points. As v runs down the picture, uv0.y is normally the larger of the two.
    void Quad(const Affine& m, Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, SDL_Color col) {
        // Local y points up and screen y down: upright means a > 0, d < 0 and no rotation.
        if (upright && m.b == 0 && m.c == 0 && m.a > 0 && m.d < 0 && p1.x > p0.x && p1.y > p0.y &&
            uv1.x > uv0.x && uv0.y > uv1.y) {
            // Edges on whole pixels, each rounded the same way, so the slices of a 9-sliced
            // picture meet without a gap or an overlap.
            const Vec2 tl = m.Apply({p0.x, p1.y}), br = m.Apply({p1.x, p0.y});
            const float x0 = std::round(tl.x), y0 = std::round(tl.y), x1 = std::round(br.x),
                        y1 = std::round(br.y);
            // A quad thinner than a pixel can round to nothing, as 10.2 to 10.4 does. The mesh
            // then goes out as triangles, which keep the unrounded edges.
            if (x1 > x0 && y1 > y0)
                rects.push_back({{x0, y0, x1 - x0, y1 - y0}, {uv0.x, uv1.y}, {uv1.x, uv0.y}, col});
            else
                upright = false;
        } else {
            upright = false;
        }
        int base = static_cast<int>(vertices.size());
        Vec2 corners[4] = {{p0.x, p0.y}, {p1.x, p0.y}, {p1.x, p1.y}, {p0.x, p1.y}};
        Vec2 uvs[4] = {{uv0.x, uv0.y}, {uv1.x, uv0.y}, {uv1.x, uv1.y}, {uv0.x, uv1.y}};
        for (int i = 0; i < 4; ++i) {
            Vec2 s = m.Apply(corners[i]);
            vertices.push_back({{s.x, s.y}, col, {uvs[i].x, uvs[i].y}});
        }
        for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(base + i);
    }
};

// One mesh per thread, reused so its vectors keep their memory. A caller must Clear it first and
// submit it before anything else asks for it.
Mesh& Scratch() {
    static thread_local Mesh mesh;
    return mesh;
}

// The texture's pixels under a uv span, when they are whole pixels.
bool PixelRect(float u0, float v0, float u1, float v1, int w, int h, SDL_Rect& out) {
    const float x0 = u0 * w, y0 = v0 * h, x1 = u1 * w, y1 = v1 * h;
    // SDL_RenderCopyF takes its source in whole pixels. On a 64 pixel wide texture a cut at 0.5
    // gives 32 and passes, while 0.3 gives 19.2 and sends the mesh to triangles. The tolerance
    // absorbs float error.
    auto whole = [](float v) { return std::fabs(v - std::round(v)) < 0.01f; };
    if (!whole(x0) || !whole(y0) || !whole(x1) || !whole(y1)) return false;
    out = {static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
           static_cast<int>(std::lround(x1 - x0)), static_cast<int>(std::lround(y1 - y0))};
    return out.w > 0 && out.h > 0;
}

void Submit(SDL_Renderer* renderer, SDL_Texture* tex, const Mesh& mesh) {
    if (mesh.indices.empty()) return;
    int w = 0, h = 0;
    // A quad has six indices, so this holds when every quad also has its rect. A radial fan leaves
    // upright true but adds no rects, and so goes to triangles.
    bool copies = mesh.upright && !mesh.rects.empty() && mesh.rects.size() * 6 == mesh.indices.size();
    if (copies && tex) copies = SDL_QueryTexture(tex, nullptr, nullptr, &w, &h) == 0;
    if (copies && tex) {
        static thread_local std::vector<SDL_Rect> scratch;
        scratch.resize(mesh.rects.size());
        // All source rects are worked out before anything is drawn, so a mesh is never drawn
        // partly as copies and then again as triangles.
        for (std::size_t i = 0; i < mesh.rects.size() && copies; ++i) {
            const auto& r = mesh.rects[i];
            copies = PixelRect(r.uvTopLeft.x, r.uvTopLeft.y, r.uvBottomRight.x, r.uvBottomRight.y, w, h,
                               scratch[i]);
        }
        if (copies) {
            for (std::size_t i = 0; i < mesh.rects.size(); ++i) {
                const auto& r = mesh.rects[i];
                SDL_SetTextureColorMod(tex, r.col.r, r.col.g, r.col.b);
                SDL_SetTextureAlphaMod(tex, r.col.a);
                SDL_RenderCopyF(renderer, tex, &scratch[i], &r.dst);
            }
            // The tint is state of the texture, which stays in the cache, so it is put back to
            // neutral for the next use.
            SDL_SetTextureColorMod(tex, 255, 255, 255);
            SDL_SetTextureAlphaMod(tex, 255);
            return;
        }
    } else if (copies) {
        // The blend mode has to be set here because clearing a region leaves it at none, and a
        // translucent fill would then replace what is under it.
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        for (const auto& r : mesh.rects) {
            SDL_SetRenderDrawColor(renderer, r.col.r, r.col.g, r.col.b, r.col.a);
            SDL_RenderFillRectF(renderer, &r.dst);
        }
        return;
    }
    SDL_RenderGeometry(renderer, tex, mesh.vertices.data(), static_cast<int>(mesh.vertices.size()),
                       mesh.indices.data(), static_cast<int>(mesh.indices.size()));
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* r, Fonts& f) : renderer(r), fonts(f) {}

// Destroying an SDL renderer also frees its textures, so this object must go before the SDL
// renderer does.
SdlRenderer::~SdlRenderer() {
    for (auto& [s, t] : spriteTextures)
        if (t.texture) SDL_DestroyTexture(t.texture);
    for (auto& [k, t] : texts)
        if (t.texture) SDL_DestroyTexture(t.texture);
}

SDL_Texture* SdlRenderer::TextureOf(const Sprite& sprite) {
    auto& slot = spriteTextures[&sprite];
    // A new version number on the same sprite makes the old texture stale. After a failure the
    // slot holds null, so the next draw tries again.
    if (slot.texture && slot.version == sprite.version) return slot.texture;
    if (slot.texture) SDL_DestroyTexture(slot.texture);
    slot.texture = nullptr;
    slot.version = sprite.version;
    if (!sprite.bitmap || sprite.bitmap->Empty()) return nullptr;
    const Bitmap& b = *sprite.bitmap;
    SDL_Texture* t =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, b.width, b.height);
    if (!t) return nullptr;
    // The rows are tightly packed, four bytes per pixel, which makes the pitch width * 4.
    SDL_UpdateTexture(t, nullptr, b.rgba.data(), b.width * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    slot.texture = t;
    return t;
}

// The pointer leads into the cache and stays good until EvictTexts removes the entry, which
// DrawRegion does after its last command. Failures are not cached, so they are tried again at the
// next draw.
const SdlRenderer::TextTexture* SdlRenderer::TextureOf(const std::string& key, const std::string& text,
                                                       int px, bool bold, int wrap, int align) {
    auto it = texts.find(key);
    if (it != texts.end()) {
        it->second.lastUsed = frame;
        return &it->second;
    }
    SDL_Surface* s = fonts.Render(text, px, bold, wrap, align);
    if (!s) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
    TextTexture tt{t, s->w, s->h, frame};
    // The size has been read by now, and freeing before the check on t covers the failing path
    // too.
    SDL_FreeSurface(s);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return &texts.emplace(key, tt).first->second;
}

void SdlRenderer::EvictTexts() {
    for (auto it = texts.begin(); it != texts.end();) {
        // Age is counted in draws, not in time. With a sweep every 120 draws, an unused text goes
        // 601 to 720 draws after its last use. A text still on screen but outside the redrawn
        // regions ages as well, and is rendered again when next needed.
        if (frame - it->second.lastUsed > 600) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = texts.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlRenderer::Draw(const DrawList& list) {
    DrawRegion(list, nullptr);
}

namespace {

// The window pixels a command can touch.
SDL_Rect BoundsOf(const DrawCommand& c) {
    // The extra pixel makes up for rounding the origin down: x 10.5 with width 20 ends at 30.5,
    // and 10 + 20 + 1 reaches 31. Bounds that were too small would skip a command and leave a hole
    // in the region.
    const RectF r = FrameChange::Reach(c);
    return {static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
            static_cast<int>(std::ceil(r.width)) + 1, static_cast<int>(std::ceil(r.height)) + 1};
}

}  // namespace

void SdlRenderer::DrawRegion(const DrawList& list, const SDL_Rect* region) {
    ++frame;
    SDL_SetRenderDrawColor(renderer, clear[0], clear[1], clear[2], 255);
    if (region) {
        SDL_RenderSetClipRect(renderer, region);
        // SDL_RenderClear ignores the clip and would wipe the whole target, so a region is cleared
        // with a filled rect instead, unblended so that it replaces the old pixels.
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(renderer, region);
    } else {
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_RenderClear(renderer);
    }
    bool clipOn = false;
    RectF currentClip{};
    for (const DrawCommand& c : list.commands) {
        if (region) {
            const SDL_Rect b = BoundsOf(c);
            if (!SDL_HasIntersection(&b, region)) continue;
        }
        // The clip is touched only when it differs from the one set by the last drawn command.
        // Skipped commands do not reach this, so clipOn and currentClip keep matching the
        // renderer.
        if (c.clipped != clipOn || (c.clipped && !(c.clip == currentClip))) {
            if (c.clipped) {
                SDL_Rect r{static_cast<int>(std::floor(c.clip.x)), static_cast<int>(std::floor(c.clip.y)),
                           static_cast<int>(std::ceil(c.clip.width)),
                           static_cast<int>(std::ceil(c.clip.height))};
                SDL_Rect both;
                // A command's own clip is cut down to the region, or it would paint over pixels
                // that were not cleared.
                if (region && !SDL_IntersectRect(&r, region, &both)) both = {0, 0, 0, 0};
                SDL_RenderSetClipRect(renderer, region ? &both : &r);
            } else {
                // Going back to unclipped means back to the region, or to no clip at all when
                // region is null.
                SDL_RenderSetClipRect(renderer, region);
            }
            clipOn = c.clipped;
            currentClip = c.clip;
        }
        if (c.image)
            DrawImage(c);
        else if (c.text)
            DrawText(c);
    }
    SDL_RenderSetClipRect(renderer, nullptr);
    if (frame % 120 == 0) EvictTexts();
}

namespace {

// The rect narrowed to the sprite's aspect, centred, when the image keeps its aspect.
RectF AspectFitted(const Image& img, const Sprite* sprite, RectF r) {
    if (sprite && img.PreserveAspect() && sprite->PixelWidth() > 0 && sprite->PixelHeight() > 0) {
        float aspect = static_cast<float>(sprite->PixelWidth()) / static_cast<float>(sprite->PixelHeight());
        // A 200 by 100 sprite has aspect 2. In a 300 by 100 rect it becomes 200 wide and moves
        // right by 50; in a 100 by 100 rect it becomes 50 high and moves up by 25.
        if (r.width / r.height > aspect) {
            float w = r.height * aspect;
            r.x += (r.width - w) / 2;
            r.width = w;
        } else {
            float h = r.width / aspect;
            r.y += (r.height - h) / 2;
            r.height = h;
        }
    }
    return r;
}

// A horizontal or vertical fill: one quad over the filled part, its texture cut to match.
void LinearFill(Mesh& mesh, const Affine& m, const Image& img, const RectF& r, float fill, SDL_Color col) {
    Vec2 p0 = r.Min(), p1 = r.Max(), uv0{0, 1}, uv1{1, 0};
    if (img.GetFillMethod() == Image::FillMethod::Horizontal) {
        // Forward fills from the left, or from the bottom when vertical. A quarter of a 200 wide
        // rect covers x 0 to 50 with u 0 to 0.25; backward it covers 150 to 200 with u 0.75 to 1.
        if (img.FillForward()) {
            p1.x = r.x + r.width * fill;
            uv1.x = fill;
        } else {
            p0.x = r.x + r.width * (1 - fill);
            uv0.x = 1 - fill;
        }
    } else {
        if (img.FillForward()) {
            p1.y = r.y + r.height * fill;
            uv1.y = 1 - fill;
        } else {
            p0.y = r.y + r.height * (1 - fill);
            uv0.y = fill;
        }
    }
    mesh.Quad(m, p0, p1, uv0, uv1, col);
}

// A fan from the centre, clockwise from the top (or counter-clockwise), with a vertex at every
// corner it passes so the edges stay straight.
void RadialFill(Mesh& mesh, const Affine& m, const Image& img, const RectF& r, float fill, SDL_Color col,
                std::vector<float>& angles) {
    Vec2 centre = r.Center();
    float hw = r.width / 2, hh = r.height / 2;
    // Follows the ray at this angle from the centre to the nearer of the side and the top or
    // bottom edge. The 1e-6 test keeps a ray along an axis from dividing by zero.
    auto boundary = [&](float deg) {
        float rad = deg * 3.14159265f / 180.0f;
        float dx = std::sin(rad), dy = std::cos(rad);
        if (!img.FillForward()) dx = -dx;
        float tx = std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e9f;
        float ty = std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e9f;
        float t = std::min(tx, ty);
        return Vec2{centre.x + dx * t, centre.y + dy * t};
    };
    // The angle from straight up to the top right corner: 45 for a square, about 63.4 for a 200 by
    // 100 rect. It lies between 0 and 90, so the four corner angles come out in rising order, as
    // the fan needs.
    float cornerDeg = std::atan2(hw, hh) * 180.0f / 3.14159265f;
    float corners[4] = {cornerDeg, 180 - cornerDeg, 180 + cornerDeg, 360 - cornerDeg};
    float end = fill * 360.0f;
    angles.clear();
    angles.push_back(0);
    for (float cd : corners)
        if (cd < end) angles.push_back(cd);
    // For a square filled to 0.5 the angles are 0, 45, 135 and 180, giving four rim points and
    // three triangles.
    angles.push_back(end);
    auto uvOf = [&](Vec2 p) { return SDL_FPoint{(p.x - r.x) / r.width, 1 - (p.y - r.y) / r.height}; };
    Vec2 sc = m.Apply(centre);
    // The indices count from the mesh's first vertex, so the mesh must be empty on entry.
    int base = 0;
    mesh.vertices.push_back({{sc.x, sc.y}, col, uvOf(centre)});
    for (float a : angles) {
        Vec2 p = boundary(a);
        Vec2 s = m.Apply(p);
        mesh.vertices.push_back({{s.x, s.y}, col, uvOf(p)});
    }
    for (int i = 1; i + 1 < static_cast<int>(mesh.vertices.size()); ++i) {
        mesh.indices.push_back(base);
        mesh.indices.push_back(i);
        mesh.indices.push_back(i + 1);
    }
}

// Nine quads: the corners keep their size (shrunk together when the rect is too small for them),
// the edges and the middle stretch.
void SlicedQuads(Mesh& mesh, const Affine& m, const Sprite& sprite, const RectF& r, SDL_Color col) {
    const SpriteBorder& b = sprite.border;
    float ppu = sprite.pixelsPerUnit;
    float L = b.left / ppu, R = b.right / ppu, B = b.bottom / ppu, T = b.top / ppu;
    // Borders of 30 and 30 in a rect 40 wide are scaled by 2/3 to 20 each, which leaves no width
    // for the middle.
    float sx = (L + R) > r.width ? r.width / (L + R) : 1.0f;
    float sy = (B + T) > r.height ? r.height / (B + T) : 1.0f;
    L *= sx;
    R *= sx;
    B *= sy;
    T *= sy;
    float W = static_cast<float>(sprite.PixelWidth()), H = static_cast<float>(sprite.PixelHeight());
    float xs[4] = {r.x, r.x + L, r.x + r.width - R, r.x + r.width};
    float ys[4] = {r.y, r.y + B, r.y + r.height - T, r.y + r.height};
    // The texture cuts use the unscaled borders, so a shrunk corner still shows its whole part of
    // the picture. The v values start at 1 because ys starts at the bottom.
    float us[4] = {0, b.left / W, 1 - b.right / W, 1};
    float vs[4] = {1, 1 - b.bottom / H, b.top / H, 0};
    for (int yi = 0; yi < 3; ++yi)
        for (int xi = 0; xi < 3; ++xi) {
            // Empty slices come from missing borders or a squeezed middle. Passing one to Quad
            // would clear upright and cost the other slices their plain copies.
            if (xs[xi + 1] <= xs[xi] || ys[yi + 1] <= ys[yi]) continue;
            mesh.Quad(m, {xs[xi], ys[yi]}, {xs[xi + 1], ys[yi + 1]}, {us[xi], vs[yi]},
                      {us[xi + 1], vs[yi + 1]}, col);
        }
}

}  // namespace

void SdlRenderer::DrawImage(const DrawCommand& c) {
    const Image& img = *c.image;
    const Sprite* sprite = img.GetSprite();
    // Without a texture the shape is still drawn, filled with the plain colour.
    SDL_Texture* tex = sprite ? TextureOf(*sprite) : nullptr;
    SDL_Color col = ToSdl(c.color);
    const RectF r = AspectFitted(img, sprite, c.rect);
    if (r.width <= 0 || r.height <= 0) return;
    Mesh& mesh = Scratch();
    mesh.Clear();
    const Affine& m = c.toScreen;
    float fill = img.FillAmount();
    auto method = img.GetFillMethod();
    if (method != Image::FillMethod::None && fill <= 0.0f) return;

    // The order decides which setting wins: a partial fill stretches the whole picture even if the
    // image is sliced, while a full radial fill is drawn like an unfilled image.
    if (method == Image::FillMethod::Horizontal || method == Image::FillMethod::Vertical)
        LinearFill(mesh, m, img, r, fill, col);
    else if (method == Image::FillMethod::Radial && fill < 1.0f)
        RadialFill(mesh, m, img, r, fill, col, scratchXY);
    else if (sprite && img.Sliced() && sprite->border.Any() && sprite->PixelWidth() > 0)
        SlicedQuads(mesh, m, *sprite, r, col);
    else
        mesh.Quad(m, r.Min(), r.Max(), {0, 1}, {1, 0}, col);
    Submit(renderer, tex, mesh);
}

void SdlRenderer::DrawText(const DrawCommand& c) {
    const Text& t = *c.text;
    if (t.GetText().empty()) return;
    const Affine& m = c.toScreen;
    // Pixels per local unit along y, so text stays crisp when scaled.
    float pxPerUnit = std::sqrt(m.c * m.c + m.d * m.d);
    // The text size is divided by this further down.
    if (pxPerUnit <= 0.0f) return;
    const Text::Fitted& fit = t.Fit(pxPerUnit);
    if (fit.shown.empty()) return;
    const int wrap = fit.wrapWidth;
    const int px = fit.pixelSize;
    TextAlign a = t.Alignment();
    // Alignments are numbered row by row from the top left, so 5 gives column 2 and row 1: right,
    // middle.
    int col = static_cast<int>(a) % 3;
    int row = static_cast<int>(a) / 3;
    keyScratch.assign(fit.shown);
    // The separator keeps the text apart from the size; without it "A1" at size 2 and "A" at size
    // 12 would both begin "A12". The row and the colour are left out of the key, as they affect
    // the quads and not the texture.
    keyScratch += '\x1f';
    keyScratch += std::to_string(px);
    keyScratch += t.Bold() ? 'b' : 'r';
    keyScratch += std::to_string(wrap);
    keyScratch += static_cast<char>('0' + col);
    const TextTexture* tex = TextureOf(keyScratch, fit.shown, px, t.Bold(), wrap, col);
    if (!tex || !tex->texture) return;
    // Back to local units, as the transform scales the quad up again: 60 pixels at 2 per unit are
    // 30 units.
    float w = static_cast<float>(tex->width) / pxPerUnit, h = static_cast<float>(tex->height) / pxPerUnit;
    const RectF& r = c.rect;
    float x = col == 0 ? r.x : (col == 1 ? r.x + (r.width - w) / 2 : r.x + r.width - w);
    // Local y points up, so the top row is placed at the rect's far end.
    float y = row == 0 ? r.y + r.height - h : (row == 1 ? r.y + (r.height - h) / 2 : r.y);
    Mesh& mesh = Scratch();
    auto quad = [&](Vec2 offset, const Color& colour) {
        mesh.Quad(m, {x + offset.x, y + offset.y}, {x + w + offset.x, y + h + offset.y}, {0, 1}, {1, 0},
                  ToSdl(colour));
    };
    mesh.Clear();
    // With a text alpha of 0.8 and a command alpha of 0.4 the share is 0.5, and a shadow of alpha
    // 0.6 is drawn at 0.3. The lower bound avoids dividing by zero for a fully transparent text.
    float alpha = c.color.a / std::max(1e-4f, t.GetColor().a);  // the groups' share of the alpha
    if (const auto& s = t.Shadow()) quad(s->distance, s->color.WithAlpha(s->color.a * alpha));
    if (const auto& o = t.Outline()) {
        Vec2 d = o->distance;
        Color oc = o->color.WithAlpha(o->color.a * alpha);
        // The outline is the same texture drawn at the four diagonal offsets.
        for (Vec2 dir : {Vec2{d.x, d.y}, Vec2{-d.x, d.y}, Vec2{d.x, -d.y}, Vec2{-d.x, -d.y}}) quad(dir, oc);
    }
    // The text itself comes last, since quads in one mesh are drawn in order and it must cover its
    // shadow and outline.
    quad({0, 0}, c.color);
    Submit(renderer, tex->texture, mesh);
}

}  // namespace engine
