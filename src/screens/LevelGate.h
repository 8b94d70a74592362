// The level gate of the seven interlude screens, run by their "weiter": below
// the gate's threshold the student goes to the result screen Form24, with a
// score of at least the threshold on to the first screen of the next level.
//
// The gate reads Score twice, once for each branch: two tests, each with its
// own condition, not an if and an else. They come to the same, because the
// result screen's OnShow, which runs inside the low branch before the second
// test, leaves Score as it is: exactly one of the two hand-overs takes place.
#pragma once

#include "platform/Vcl.h"

// The order of the two calls that send the student to the result screen.
enum class TResultHandOver {
  CloseFirst,       // Close of the gate, then Show of Form24
  ShowResultFirst,  // Show of Form24, then Close of the gate
};

// The click on a gate's "weiter". The way on to the next level always closes
// the gate first and then shows `nextLevel`.
void LevelGateClick(TForm* gate, int threshold, TForm* nextLevel,
                    TResultHandOver toResult = TResultHandOver::CloseFirst);
