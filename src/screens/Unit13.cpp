#include "screens/Unit13.h"

#include "screens/LevelGate.h"
#include "statements/Unit14.h"

TForm13* Form13 = nullptr;

TForm13::TForm13(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form13");
  SetClientSize(688, 453);
  SetColor(0xFFE2D5);

  // It plays once from program start, then keeps showing frame 85.
  Animate1 = new TAnimate(this);
  Animate1->SetBounds(232, 161, 600, 436);
  Animate1->SetFileName("uhr2.avi");
  Animate1->SetStopFrame(85);
  Animate1->SetRepetitions(1);
  Animate1->SetActive(true);

  Button1 = new TButton(this);
  Button1->SetBounds(751, 556, 81, 41);
  Button1->SetCaption("weiter");
  Button1->Font()->SetName("Arial");
  Button1->Font()->SetHeight(15);
  Button1->Font()->SetStyle(fsBold);
  Button1->Font()->SetColor(clWindowText);
  Button1->OnClick = Handler(&TForm13::Button1Click);
}

// The level gate: on to the next level with a score of at least 35, else to
// the result screen.
void TForm13::Button1Click(TObject* /*Sender*/) { LevelGateClick(this, 35, Form14); }
