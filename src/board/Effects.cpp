/*
 * Plays the four pooled effects as sets of tweens on their parts. OnEnable leads to Play, which
 * stops what is still running and hands over to the routine for the player's kind; OnDisable stops
 * the tweens again. Each routine first puts a part back into its starting pose with Reset, since a
 * reused part still has the pose in which its last run ended. Parts are weak references, and one
 * that is gone is skipped.
 */
#include "board/Effects.h"

#include <cmath>

#include "engine/App.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "engine/Tweens.h"

namespace {

engine::Random& Rng() {
    return engine::App::Current().GetRandom();
}

// Old tweens are killed before the pose is written, or they would go on overwriting it. Fades run
// on the image and not on the node, so the image needs its own kill, and its alpha returns to 1
// after an earlier fade-out.
void Reset(engine::Node& n, engine::Vec2 position, float scale) {
    engine::KillTweens(n);
    n.SetLocalPosition(position);
    n.SetLocalScale(scale);
    n.SetRotation(0.0f);
    if (auto* image = n.GetComponent<engine::Image>()) {
        engine::KillTweens(*image);
        image->SetAlpha(1.0f);
    }
}

}  // namespace

void EffectPlayer::OnEnable() {
    Play();
}

void EffectPlayer::OnDisable() {
    StopAll();
}

// Needed for the endless loops of PlayClear and PlayOpenBox, which have no end of their own.
void EffectPlayer::StopAll() {
    for (auto& p : parts)
        if (engine::Node* n = p.Get()) {
            engine::KillTweens(*n);
            if (auto* image = n->GetComponent<engine::Image>()) engine::KillTweens(*image);
        }
}

void EffectPlayer::Play() {
    // Without a running app there is nothing to play on: the ribbon and clear routines draw their
    // random numbers from it.
    if (!engine::App::CurrentOrNull()) return;
    StopAll();
    switch (kind) {
        case Kind::Coin:
            PlayCoin();
            break;
        case Kind::RibbonFireworks:
            PlayRibbons();
            break;
        case Kind::GameClear:
            PlayClear();
            break;
        case Kind::OpenBox:
            PlayOpenBox();
            break;
    }
}

void EffectPlayer::PlayCoin() {
    for (auto& p : parts)
        if (engine::Node* n = p.Get()) {
            Reset(*n, {0, 0}, 0.4f);
            engine::TweenScale(*n, 1.0f, 0.25f).SetEase(engine::Ease::OutBack);
            engine::TweenRotation(*n, 360.0f, 0.6f, engine::RotateMode::FullTurn)
                .SetEase(engine::Ease::OutCubic);
        }
}

void EffectPlayer::PlayRibbons() {
    engine::Random& r = Rng();
    for (auto& p : parts) {
        engine::Node* n = p.Get();
        if (!n) continue;
        Reset(*n, {0, 0}, r.Range(0.7f, 1.2f));
        const float angle = r.Range(0.0f, 6.2831853f);
        const float distance = r.Range(220.0f, 520.0f);
        const engine::Vec2 out{std::cos(angle) * distance, std::sin(angle) * distance};
        const float burst = r.Range(0.45f, 0.7f);
        engine::Sequence& path = engine::MakeSequence(*n);
        path.Append(engine::TweenLocalPosition(*n, out, burst).SetEase(engine::Ease::OutCubic));
        // Only y changes in the second leg, so the part falls straight down from where the burst
        // left it, by 300 to 520 units.
        path.Append(engine::TweenLocalY(*n, out.y - r.Range(300.0f, 520.0f), r.Range(1.0f, 1.4f))
                        .SetEase(engine::Ease::InQuad));
        engine::TweenRotation(*n, r.Range(-900.0f, 900.0f), 1.9f, engine::RotateMode::FullTurn)
            .SetEase(engine::Ease::OutQuad);
        // The fade is timed from the end of the burst. With a burst of 0.5 s it runs from 1.2 s to
        // 1.8 s, while the fall ends somewhere between 1.5 s and 1.9 s.
        if (auto* image = n->GetComponent<engine::Image>())
            engine::TweenAlpha(*image, 0.0f, 0.6f).SetDelay(burst + 0.7f).SetEase(engine::Ease::InQuad);
    }
}

void EffectPlayer::PlayClear() {
    engine::Random& r = Rng();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        engine::Node* n = parts[i].Get();
        if (!n) continue;
        if (i == 0) {
            // The sunburst: pops in and keeps turning slowly.
            Reset(*n, {0, 0}, 0.0f);
            engine::TweenScale(*n, 1.0f, 0.45f).SetEase(engine::Ease::OutBack);
            engine::TweenRotation(*n, -360.0f, 12.0f, engine::RotateMode::FullTurn)
                .SetEase(engine::Ease::Linear)
                .SetLoops(-1, engine::LoopType::Restart);
            continue;
        }
        // Glints twinkling around it.
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(parts.size() - 1);
        // The glints have indexes from 1, so the angle divides by the number of parts less the
        // sunburst: with nine parts they stand 45 degrees apart, on an ellipse 190 wide and 150
        // high from its centre. Reaching this point means at least two parts, so the divisor is
        // not zero.
        Reset(*n, {std::cos(angle) * 190.0f, std::sin(angle) * 150.0f}, 0.0f);
        // Each glint gets its own size, pace and delay, which keeps them from pulsing in step.
        engine::TweenScale(*n, r.Range(0.7f, 1.1f), r.Range(0.35f, 0.6f))
            .SetDelay(r.Range(0.1f, 0.6f))
            .SetEase(engine::Ease::InOutSine)
            .SetLoops(-1, engine::LoopType::Yoyo);
    }
}

// The timing hangs together: the box shakes until 0.42 s, squashes, and at 0.45 s the lid flies
// off while the burst grows behind it. Changing one delay means moving the others.
void EffectPlayer::PlayOpenBox() {
    // parts: burst, box, lid
    engine::Node* burst = parts.size() > 0 ? parts[0].Get() : nullptr;
    engine::Node* box = parts.size() > 1 ? parts[1].Get() : nullptr;
    engine::Node* lid = parts.size() > 2 ? parts[2].Get() : nullptr;
    if (burst) {
        Reset(*burst, {0, 20}, 0.0f);
        engine::TweenScale(*burst, 1.0f, 0.5f).SetDelay(0.45f).SetEase(engine::Ease::OutBack);
        engine::TweenRotation(*burst, -360.0f, 10.0f, engine::RotateMode::FullTurn)
            .SetEase(engine::Ease::Linear)
            .SetLoops(-1, engine::LoopType::Restart);
    }
    if (box) {
        Reset(*box, {0, -40}, 1.0f);
        // Six swings of 0.07 s last 0.42 s, exactly the delay of the squash below. An even number
        // of yoyo loops brings the box back upright, and the two loops of the squash likewise
        // restore its scale.
        engine::TweenRotation(*box, 7.0f, 0.07f)
            .SetEase(engine::Ease::InOutSine)
            .SetLoops(6, engine::LoopType::Yoyo);
        engine::TweenScale(*box, {1.12f, 0.9f}, 0.12f).SetDelay(0.42f).SetLoops(2, engine::LoopType::Yoyo);
    }
    if (lid) {
        Reset(*lid, {0, 58}, 1.0f);
        engine::TweenLocalY(*lid, 300.0f, 0.55f).SetDelay(0.45f).SetEase(engine::Ease::OutCubic);
        engine::TweenRotation(*lid, 28.0f, 0.55f).SetDelay(0.45f);
        // The lid fades from 0.75 s to 1.10 s, so it is still fading when its climb ends at 1.00
        // s.
        if (auto* image = lid->GetComponent<engine::Image>())
            engine::TweenAlpha(*image, 0.0f, 0.35f).SetDelay(0.75f);
    }
}
