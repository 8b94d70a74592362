/*
 * Swaps a gate screen for Form24 or the next level; a score equal to the threshold, 26 at 26,
 * passes.
 */
#include "screens/LevelGate.h"

#include "core/Unit1.h"
#include "results/Unit24.h"

void LevelGateClick(TForm* gate, int threshold, TForm* nextLevel, TResultHandOver toResult) {
  if (Score < threshold) {
    if (toResult == TResultHandOver::ShowResultFirst) {
      Form24->Show();
      gate->Close();
    } else {
      gate->Close();
      Form24->Show();
    }
  }
  if (Score >= threshold) {
    gate->Close();
    nextLevel->Show();
  }
}
