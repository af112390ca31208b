/*
 * Draws a fixed table of credit lines, with font sizes that Awake scales from Config::WidthRatio
 * and OnGUI puts into the shared skin's styles before drawing.
 */
#include "game/menus/CreditText.h"

#include <cmath>

#include "engine/core/Application.h"
#include "engine/gui/GUI.h"
#include "game/core/Config.h"

namespace rc {

const CreditText::Line CreditText::kLines[9] = {
    {-7, "CreditTitre", "Ridgecrawl Rally"},
    {-6, "CreditText", "A game by Orvatune Games, 2024"},
    {-5, "CreditText", "hello@orvatune.example"},
    {-3, "CreditTitre", "Music"},
    {-2, "CreditText", "Tomas Varga"},
    {0, "", ""},
    {1, "CreditTitre", "Artwork"},
    {2, "CreditText", "Parking sign : Ines Okafor"},
    {5, "CreditTitre", "Thank you for playing"},
};

void CreditText::Awake() {
    // A WidthRatio of 1.5 gives titles of 45 and text of 30.
    sizeTitre = static_cast<int>(std::lround(Config::WidthRatio * 30.0f));
    sizeText = static_cast<int>(std::lround(Config::WidthRatio * 20.0f));
}

void CreditText::OnGUI() {
    // Without a skin nothing is drawn, since both styles come from it.
    if (!Config::guiskin) return;
    GUI::skin = Config::guiskin;
    Config::guiskin->GetStyle("CreditTitre").fontSize = sizeTitre;
    Config::guiskin->GetStyle("CreditText").fontSize = sizeText;
    const float w = static_cast<float>(Screen::width);
    const float h = static_cast<float>(Screen::height);
    const float c = static_cast<float>(sizeTitre) * 0.9f;
    for (const Line& line : kLines) {
        if (line.style.empty()) continue;
        // Rows are 0.9 title heights apart: with titles of 30 on a screen 600 high, row -7 starts
        // at 300 - 189 = 111.
        const Rect rect{0, h / 2 + static_cast<float>(line.k) * c, w, static_cast<float>(sizeTitre)};
        GUI::Label(rect, line.text, Config::guiskin->GetStyle(line.style));
    }
}

}  // namespace rc
