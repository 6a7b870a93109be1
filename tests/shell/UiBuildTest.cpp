// The house colours and the labels the builders put on them: every text reads at 4.5:1 or more
// against what is behind it.
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "shell/UiBuild.h"

namespace {

class UiBuildTest : public ShellTest {};

}  // namespace

TEST_F(UiBuildTest, ButtonLabelsAndPanelTextsReadOnWhatIsBehindThem) {
    engine::Node& root = Root("ui");
    const struct {
        const char* name;
        engine::Color fill;
    } buttons[] = {{"primary", UiBuild::PRIMARY}, {"secondary", UiBuild::SECONDARY}, {"accent", UiBuild::ACCENT},
                   {"danger", UiBuild::DANGER},   {"success", UiBuild::SUCCESS},     {"panel", UiBuild::PANEL}};
    for (const auto& b : buttons) {
        engine::Button& button = UiBuild::ButtonWithLabel(root, "Play", {260, 96}, {}, b.fill, {});
        const engine::Text* label = UiBuild::ButtonLabel(button);
        ASSERT_NE(label, nullptr);
        EXPECT_GE(UiBuild::ContrastRatio(label->GetColor(), button.GetNode().GetComponent<engine::Image>()->GetColor()),
                  4.5f)
            << b.name;
    }
    const struct {
        const char* name;
        engine::Color text, behind;
    } texts[] = {{"dark on panel", UiBuild::TEXT_DARK, UiBuild::PANEL},
                 {"secondary on panel", UiBuild::SECONDARY, UiBuild::PANEL},
                 {"accent text on panel", UiBuild::ACCENT_TEXT, UiBuild::PANEL},
                 {"light on background", UiBuild::TEXT_LIGHT, UiBuild::BACKGROUND}};
    for (const auto& t : texts) EXPECT_GE(UiBuild::ContrastRatio(t.text, t.behind), 4.5f) << t.name;
    // A light label keeps its shadow; a label recoloured dark drops it.
    engine::Text& label = UiBuild::Label(root, "x", 30, {100, 40}, {}, UiBuild::TEXT_LIGHT);
    EXPECT_TRUE(label.Shadow().has_value());
    UiBuild::SetLabelColor(label, UiBuild::TEXT_DARK);
    EXPECT_FALSE(label.Shadow().has_value());
}
