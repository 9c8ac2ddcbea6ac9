// The mark of a play that plays itself: "AUTOPLAY" over the playfields of
// the play screen, so that a demonstration is never taken for a play.
//
// Main thread, inside the renderer's begin / end.
#pragma once

namespace q2 {

class CDXGFont8;

// The text and where it goes on the 1024x768 canvas (over the playfields
// of the shipped skins, which lie left of x 464).
inline constexpr char kAutoplayMarkText[] = "AUTOPLAY";
inline constexpr int kAutoplayMarkLeft = 0, kAutoplayMarkTop = 200;
inline constexpr int kAutoplayMarkRight = 464, kAutoplayMarkBottom = 240;

// Draws the mark with the largest of the screen fonts; nothing without a
// font.
void DrawAutoplayMark(CDXGFont8* font);

}  // namespace q2
