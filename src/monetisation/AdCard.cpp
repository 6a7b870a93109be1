/*
 * Draws a house advert into a node and, when its button is pressed, opens the matching part of the
 * game. A running serial picks the subject, which then selects the backdrop, texts and pictures,
 * laid out either as a tall card or as a banner strip. The button only reports the subject to
 * AdNetworkManager, which calls Lead once no full-screen advert or loading popup is in the way. A
 * subject added to the enum needs a case in the switches here and a larger divisor in SubjectOf.
 */
#include "monetisation/AdCard.h"

#include "board/GameEvents.h"
#include "board/GamePopups.h"
#include "economy/PlayerDataManager.h"
#include "monetisation/AdNetworkManager.h"
#include "server/GameDataLoader.h"
#include "server/LevelBundle.h"
#include "server/LevelPack.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/ScreenManager.h"

#include <string>
#include <vector>

#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "level/CellPos.h"
#include "level/HexGeometry.h"
#include "shell/UiBuild.h"

namespace {

using Format = platform::DesktopAdProvider::Format;

// Each subject's backdrop; white text reads on all three above 7:1.
constexpr engine::Color BACK_PACKS = engine::Color::FromHex(0x1d2b4f);
constexpr engine::Color BACK_ROTATE = engine::Color::FromHex(0x2a1f4d);
constexpr engine::Color BACK_SUBSCRIPTION = engine::Color::FromHex(0x3b2410);
// Light gold for headlines on the dark backdrops (above 8:1 on each).
constexpr engine::Color HEADLINE = engine::Color::FromHex(0xffd66b);
constexpr engine::Color BODY = engine::Color::FromHex(0xe8ecf5);

engine::Color BackOf(AdCard::Subject s) {
    switch (s) {
        case AdCard::Subject::Packs:
            return BACK_PACKS;
        case AdCard::Subject::RotateMode:
            return BACK_ROTATE;
        case AdCard::Subject::Subscription:
            return BACK_SUBSCRIPTION;
    }
    // Reached only by a value outside the enum, since the switch covers the three subjects.
    return BACK_PACKS;
}

// The honeycomb's centre, a little above the glow behind it.
constexpr float HONEYCOMB_Y = 260.0f;

// Adds one picture as a child node and returns its image. The picture is fitted into size without
// distortion. Raycasts are switched off so that a decoration does not take a tap meant for the
// button.
engine::Image& Sprite(engine::Node& parent, const std::string& name, const std::string& sprite,
                      engine::Vec2 size, engine::Vec2 position, engine::Color color = engine::Color::White(),
                      float turn = 0.0f) {
    engine::Node& n = UiBuild::Place(parent.CreateChild(name), size, position);
    n.SetRotation(turn);
    auto& img = n.AddComponent<engine::Image>();
    img.SetSprite(sprite);
    img.SetColor(color);
    img.SetRaycastTarget(false);
    img.SetPreserveAspect(true);
    return img;
}

// A small honeycomb of piece tiles, centred on the given point; turned tiles for rotate mode.
void Honeycomb(engine::Node& parent, engine::Vec2 centre, float tile, bool turned) {
    const HexGeometry::Vec2 size = HexGeometry::HexagonSize(tile);
    const int cols = 5;
    const int rows = 3;
    // Each column from the bottom up (up counts the colours and the turns); the end columns lack
    // their top cell, which rounds the outline.
    std::vector<CellPos> cells;
    // Cell y counts down from the top while up counts from the bottom, so up 0 becomes y 2. Five
    // columns of three, less the two top corners, leave 13 cells.
    for (int c = 0; c < cols; ++c)
        for (int up = 0; up < rows; ++up)
            if (!((c == 0 || c == cols - 1) && up == rows - 1)) cells.emplace_back(c, rows - 1 - up);
    std::vector<HexGeometry::Vec2> positions;
    for (const CellPos& cell : cells)
        positions.push_back(HexGeometry::HexagonTilePosition(cell.x, cell.y, size));
    // Must run before the loop below, which only adds centre to each position and so relies on the
    // grid lying around the origin.
    HexGeometry::CentreGrid(positions, size);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int c = cells[i].x, up = rows - 1 - cells[i].y;
        // Turned tiles lean visibly out of the grid, as rotate-mode pieces start.
        constexpr float TURNS[3] = {18.0f, -24.0f, 30.0f};
        // Tiles with an even c + up are turned, and the index varies the angle: column 2, up 0
        // gives 4 % 3 = 1, so -24, while column 1, up 0 has an odd sum and stays straight. Neither
        // operand is negative, so the index stays within 0 to 2.
        const float turn = turned && (c + up) % 2 == 0 ? TURNS[(c * 2 + up) % 3] : 0.0f;
        // The pictures run from hex_tile_0 to hex_tile_9 and then start again, so the last three
        // of the 13 tiles reuse 0, 1 and 2.
        Sprite(parent, "Tile", "hex_tile_" + std::to_string(i % 10), {size.x, size.y},
               centre + engine::Vec2{positions[i].x, positions[i].y}, engine::Color::White(), turn);
    }
}

// The packs the bundles of the loaded tables offer.
int PackCount() {
    int packs = 0;
    for (const LevelPack& pack : GameDataLoader::GetPackTable())
        for (const LevelBundle& bundle : GameDataLoader::GetBundleTable())
            if (pack.bid == bundle.bid) {
                // A pack counts once however many bundles carry its bid. Pack bids 1, 1, 2 with
                // bundle bids 1, 1, 3 give 2; empty tables give 0.
                ++packs;
                break;
            }
    return packs;
}

// The texts of one subject. The card shows headline, body and action; the banner shows only
// headline and shortAction.
struct Copy {
    std::string headline;
    std::string body;
    std::string action;
    std::string shortAction;  // on the banner's small button
};

Copy CopyOf(AdCard::Subject s) {
    switch (s) {
        case AdCard::Subject::Packs: {
            // The number is named only from two packs up. With 0 or 1, as when the tables are
            // empty, the general wording avoids an odd-sounding count.
            const int packs = PackCount();
            std::string body = packs > 1 ? std::to_string(packs) + " packs of 60 boards are waiting."
                                         : "Whole packs of 60 boards are waiting.";
            return {"More boards to fill", body + " Open a new pack in the shop.", "Open the packs",
                    "Play now"};
        }
        case AdCard::Subject::RotateMode:
            return {"Rotate mode",
                    "Every piece starts turned away. Tap to turn it back, then drop it in place.",
                    "Try rotate mode", "Try it"};
        case AdCard::Subject::Subscription:
            return {
                "Play without adverts",
                "No banner, no breaks between boards, and a gift of hints every day.",
                "Subscribe", "Subscribe"};
    }
    return {};
}

}  // namespace

void AdCard::Lead(Subject subject) {
    Plover::PopupManager& popups = Plover::PopupManager::Instance();
    switch (subject) {
        case Subject::RotateMode:
            // A player without rotate mode gets the popup and stays on the current screen; one who
            // has it goes on to the packs.
            if (!PlayerDataManager::Instance().RotateModeEnabled()) {
                popups.Show(GamePopup::PopupPurchaseRotateMode, {}, {});
                return;
            }
            // Sent before the screen is shown; the fall through then opens the same bundle screen
            // as for Packs.
            GameEventManager::Send(GameEvents::SHOW_ROTATE_BUNDLE);
            [[fallthrough]];
        case Subject::Packs:
            if (ScreenManager* screens = ScreenManager::Instance()) screens->Show("bundle");
            return;
        case Subject::Subscription:
            popups.Show(GamePopup::PopupSubscribe, {}, {});
            return;
    }
}

AdCard::Subject AdCard::SubjectOf(int serial) {
    // A negative serial counts as 0, because % would give a negative remainder and the cast a
    // value outside the enum. Serial 4 gives 4 % 3 = 1, RotateMode.
    const int n = serial < 0 ? 0 : serial % 3;
    return static_cast<Subject>(n);
}

// Rewarded adverts run one subject ahead, so equal serials differ between the two full-screen
// formats: serial 0 is Packs as an interstitial and RotateMode as a rewarded advert. Children are
// only added to area, so building twice into the same node would stack two adverts.
void AdCard::Build(engine::Node& area, platform::DesktopAdProvider::Format format, int serial) {
    if (format == Format::Banner)
        BuildBanner(area, SubjectOf(serial));
    else
        BuildCard(area, SubjectOf(format == Format::Rewarded ? serial + 1 : serial));
}

// The picture takes the upper half of the area (positive y), the texts and the button the lower
// half.
void AdCard::BuildCard(engine::Node& area, Subject subject) {
    const Copy copy = CopyOf(subject);
    const engine::Color back = BackOf(subject);
    engine::Node& bg = UiBuild::FullScreen(area, "Backdrop", back);
    if (auto* img = bg.GetComponent<engine::Image>()) img->SetRaycastTarget(false);
    // A soft glow and the background pattern behind the picture.
    Sprite(area, "Glow", "burst", {900, 900}, {0, 250}, engine::Color::White().WithAlpha(0.10f));

    switch (subject) {
        case Subject::Packs:
            Honeycomb(area, {0, HONEYCOMB_Y}, 140, false);
            break;
        case Subject::RotateMode:
            Honeycomb(area, {0, HONEYCOMB_Y}, 140, true);
            // Badge and icon share x 220 and form one sign, so they have to be moved together.
            Sprite(area, "Badge", "button_round", {170, 180}, {220, 400}, UiBuild::PRIMARY);
            Sprite(area, "BadgeIcon", "icon_rotate", {100, 100}, {220, 410});
            break;
        case Subject::Subscription:
            // What the subscription gives: the crown over a gift box, coins and no adverts.
            Sprite(area, "Crown", "icon_crown", {190, 190}, {0, 420}, HEADLINE);
            Sprite(area, "Gift", "box", {200, 160}, {-170, 200});
            Sprite(area, "GiftLid", "box_lid", {220, 90}, {-170, 295});
            Sprite(area, "Coin", "coin", {130, 130}, {0, 215});
            Sprite(area, "Coin2", "coin", {100, 100}, {40, 150});
            Sprite(area, "NoAds", "icon_no_ads", {160, 160}, {180, 215}, engine::Color::FromHex(0xff8a7a));
            break;
    }

    engine::Text& headline = UiBuild::Label(area, copy.headline, 60, {660, 90}, {0, -70}, HEADLINE, true);
    headline.SetWrap(false);  // one line, shrunk to fit
    headline.GetNode().SetName("Headline");
    // The body's length changes with the subject and the pack count, so it wraps inside its box.
    engine::Text& body = UiBuild::Label(area, copy.body, 36, {600, 170}, {0, -190}, BODY);
    body.SetWrap(true);
    body.GetNode().SetName("Body");
    // The call to action leads into the game once the advert is gone.
    auto& action = UiBuild::ButtonWithLabel(area, copy.action, {460, 112}, {0, -360}, UiBuild::SUCCESS,
                                            [subject] { AdNetworkManager::Instance().OnHouseAdvertAction(subject); }, 40);
    action.GetNode().SetName("Action");
    Sprite(area, "Tessara", "hex_tile_7", {56, 48}, {-150, -470});
    UiBuild::Label(area, "Tessara", 34, {220, 50}, {-10, -470}, BODY, true).GetNode().SetName("Brand");
}

// Lays out one row around the area's middle: icon from x -329 to -251, texts from -225 to 105,
// button from 136 to 336. Widening one part means checking its neighbours.
void AdCard::BuildBanner(engine::Node& area, Subject subject) {
    const Copy copy = CopyOf(subject);
    engine::Node& bg = UiBuild::FullScreen(area, "Backdrop", BackOf(subject));
    if (auto* img = bg.GetComponent<engine::Image>()) img->SetRaycastTarget(false);
    // Packs and RotateMode share the tile picture; the turn of 30 tells them apart.
    Sprite(area, "Icon", subject == Subject::Subscription ? "icon_crown" : "hex_tile_4", {78, 70}, {-290, 0},
           subject == Subject::Subscription ? HEADLINE : engine::Color::White(),
           subject == Subject::RotateMode ? 30.0f : 0.0f);
    engine::Text& headline = UiBuild::Label(area, copy.headline, 34, {330, 50}, {-60, 18}, HEADLINE, true);
    headline.SetWrap(false);
    headline.GetNode().SetName("Headline");
    UiBuild::Label(area, "Tessara", 26, {330, 36}, {-60, -24}, BODY).GetNode().SetName("Brand");
    // The subject is captured by value, because the press comes after this call has returned.
    auto& action = UiBuild::ButtonWithLabel(area, copy.shortAction, {200, 76}, {236, 0}, UiBuild::SUCCESS,
                                            [subject] { AdNetworkManager::Instance().OnHouseAdvertAction(subject); }, 30);
    action.GetNode().SetName("Action");
}
