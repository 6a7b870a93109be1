/*
 * Works out the shading of a hexagon tile once, then paints it in whatever colour is asked for.
 * The constructor measures each pixel's distance to the hexagon's edge and turns it into coverage,
 * bevel light, rim, gloss and a vertical gradient, kept in texels. Paint reads those texels
 * without changing them and mixes them over a base colour; Render does the same into a raster of
 * its own. One relief can therefore serve many colours.
 */
#include "engine/art/HexRelief.h"
#include "engine/art/ArtStamps.h"

namespace engine::art {

namespace {

// Rises from 0 at e0 to 1 at e1 with a flat start and end: halfway gives 0.5, a quarter of the way
// about 0.16. The two edges must differ, as their distance is the divisor.
float SmoothStep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

HexRelief::HexRelief(int w0, int h0, const HexReliefStyle& style)
    : width(std::max(w0, 0)),
      height(std::max(h0, 0)),
      recessed(style.recessed),
      texels(static_cast<std::size_t>(this->width) * this->height) {
    if (texels.empty()) return;
    const float w = width * (1.0f - style.inset), h = height * (1.0f - style.inset);
    const float x0 = (width - w) * 0.5f, y0 = (height - h) * 0.5f;
    const RoundedPolygon hex(HexagonCorners(x0, y0, w, h),
                             std::clamp(style.cornerRadius, 0.0f, 0.4f * std::min(w * 0.866f, h)));
    const float softInv = 1.0f / style.softness;
    // Light from above, a little from the left.
    const Vec2 toLight = Vec2{-0.3f, -1.0f} * (1.0f / Length(Vec2{-0.3f, -1.0f}));
    const Vec2 glossCentre{width * 0.5f, y0 + h * 0.30f};
    const float glossRx = w * 0.30f, glossRy = h * 0.15f;
    constexpr float SUB[4][2] = {{-0.25f, -0.25f}, {0.25f, -0.25f}, {-0.25f, 0.25f}, {0.25f, 0.25f}};

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Texel& t = texels[static_cast<std::size_t>(y) * width + x];
            const Vec2 p{x + 0.5f, y + 0.5f};
            const float d = hex(p);
            // Distances are negative inside. With softness 1.5 the cover is 1 from 0.75 pixels
            // inside, 0.5 on the edge and 0 from 0.75 pixels outside.
            t.cover = std::clamp(0.5f - d * softInv, 0.0f, 1.0f);
            if (t.cover <= 0.0f) continue;
            t.face = 1.0f - std::clamp((p.y - y0) / h, 0.0f, 1.0f);
            float light = 0, rim = 0, gloss = 0;
            const float depthHere = -d;
            // The bevel fades out 0.75 pixels past bevelWidth and a sub-sample sits about 0.35
            // pixels off the centre, so beyond 1.5 no sample would find any bevel. Skipping the
            // rim as well relies on rimWidth not exceeding bevelWidth.
            if (depthHere > style.bevelWidth + 1.5f) {
                // On the flat face: no bevel, no rim, only the gloss.
                if (style.gloss) {
                    const float e = SdEllipse(p, glossCentre, glossRx, glossRy);
                    // The factor 4 stands for the four sub-samples of the other branch, as both
                    // sums are multiplied by 0.25 below.
                    gloss = 4.0f * (1.0f - SmoothStep(-glossRy * 0.9f, glossRy * 0.35f, e));
                }
            } else {
                // Near the edge the shading is supersampled 2 x 2 so the mitre lines between bevel
                // facets stay smooth.
                for (const auto& s : SUB) {
                    const Vec2 q{p.x + s[0], p.y + s[1]};
                    const DistanceAndNormal dn = hex.WithNormal(q);
                    const float depth = -dn.distance;
                    const float facing = Dot(dn.normal, toLight);
                    const float bevel =
                        1.0f - SmoothStep(style.bevelWidth - 0.75f, style.bevelWidth + 0.75f, depth);
                    // Steeper near the edge, flattening toward the face.
                    const float slope =
                        0.55f + 0.45f * (1.0f - std::clamp(depth / style.bevelWidth, 0.0f, 1.0f));
                    light += facing * bevel * slope;
                    rim += 1.0f - SmoothStep(style.rimWidth - 0.75f, style.rimWidth + 0.75f, depth);
                    if (style.gloss) {
                        const float e = SdEllipse(q, glossCentre, glossRx, glossRy);
                        gloss += (1.0f - SmoothStep(-glossRy * 0.9f, glossRy * 0.35f, e)) * (1.0f - bevel);
                    }
                }
            }
            t.light = (recessed ? -light : light) * 0.25f;
            t.rim = rim * 0.25f;
            t.gloss = gloss * 0.25f;
        }
    }
}

void HexRelief::Paint(Raster& out, Rgba base) const {
    const Rgba white{1, 1, 1, 1}, black{0, 0, 0, 1};
    const Rgba rimColour = recessed ? Mix(base, white, 0.18f) : Scale(base, 0.58f);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Texel& t = texels[static_cast<std::size_t>(y) * width + x];
            if (t.cover <= 0.0f) continue;
            Rgba c = base;
            c = Mix(c, white, t.face * 0.12f);
            c = Mix(c, black, (1.0f - t.face) * 0.08f);
            c = t.light > 0 ? Mix(c, white, t.light * 0.45f) : Mix(c, black, -t.light * 0.38f);
            c = Mix(c, rimColour, t.rim * 0.9f);
            c = Mix(c, white, t.gloss * 0.22f);
            // In a recessed tile the shaded sides and the rim are more opaque than the floor:
            // alpha 0.5 with light -0.5 and no rim becomes 0.5 * 1.3 = 0.65.
            float alpha = base.a;
            if (recessed)
                alpha = std::min(1.0f, alpha * (1.0f + std::max(0.0f, -t.light) * 0.6f + t.rim * 0.3f));
            c.a = alpha * t.cover;
            out.Put(x, y, c);
        }
    }
}

Bitmap HexRelief::Render(Rgba base) const {
    Raster r(width, height);
    Paint(r, base);
    return r.ToBitmap();
}

}  // namespace engine::art

namespace engine::art::stamps {
// The extern declaration in ArtStamps.h gives this constant external linkage; without that include
// it would be local to this file.
const char* const HEX_RELIEF = __DATE__ " " __TIME__;
}
