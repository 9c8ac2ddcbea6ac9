/*
 * Finds the tallest face of a font object, the lowest index winning a tie, and draws a fixed text
 * with it, centred in a fixed rectangle.
 */
#include "skin/autoplay_mark.h"

#include "platform/font.h"

namespace q2 {

void DrawAutoplayMark(CDXGFont8* font) {
  if (!font || font->count() == 0) return;
  int largest = 0;
  for (int i = 1; i < font->count(); ++i) {
    if (font->FontHeight(i) > font->FontHeight(largest)) largest = i;
  }
  constexpr uint32_t kYellow = 0xFFFFE040;
  font->Draw(largest, kAutoplayMarkLeft, kAutoplayMarkTop, kAutoplayMarkRight, kAutoplayMarkBottom,
             kDtCenter | kDtVCenter | kDtSingleLine | kDtNoClip, kYellow, kAutoplayMarkText);
}

}  // namespace q2
