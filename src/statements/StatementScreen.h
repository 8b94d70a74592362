// The reading screens share one answer mechanism. Each screen shows a passage
// and five statements; beside each statement stand two answer boxes, of which
// one scores. A click on a box counts, scores if it is the scoring box,
// refreshes the score box, hides the clicked box and, at the fifth click,
// hands over to the next screen. The screens differ only in the rules below.
#pragma once

#include "platform/Vcl.h"

// The order of the two calls that leave a reading screen.
enum class THandOver {
  ShowSuccessorFirst,  // Show of the successor, then Close of the screen
  CloseFirst,          // Close of the screen, then Show of the successor
};

struct TStatementRules {
  // When false, only the scoring boxes write Score into the score box, so it
  // stays empty until the first point.
  bool everyBoxRefreshesScoreBox;
  THandOver handOver;
};

// The click on one answer box. `answerCount` is the screen's own counter;
// `box` is hidden, and no other box is touched.
void AnswerBoxClick(const TStatementRules& rules, int& answerCount, TLabel* box, bool scores, TEdit* scoreBox,
                    TForm* screen, TForm* successor);

// Controls of the three later reading screens, which share one look.
// A statement: fixed size, 20 px high, Arial 15 px black on light cyan.
TLabel* NewStatementLabel(TForm* screen, int left, int top, int width, const QString& text);
// An answer box: fixed 33x20, caption centred in the screen's font.
TLabel* NewAnswerBox(TForm* screen, int left, int top, const QString& caption, TColor color, TNotifyEvent onClick);
// The passage: Arial 12 px black on the window colour, read-only, with the
// no-entry pointer.
TMemo* NewPassage(TForm* screen, int left, int top, int width, int height, TScrollStyle scrollBars,
                  const QStringList& lines);

// Colours of the boxes.
constexpr TColor kStatementColor = 0x80FFFF;
constexpr TColor kWrongBoxColor = 0xFF0000;
constexpr TColor kRightBoxColor = 0x00FF40;   // the later screens
constexpr TColor kRightBoxColor9 = 0x00FF00;  // the letter to Tim
