#include "screens/Unit7.h"

#include "screens/LevelGate.h"
#include "screens/Unit8.h"

TForm7* Form7 = nullptr;

TForm7::TForm7(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form7");
  SetClientSize(688, 453);
  SetColor(0xD2E9FF);

  // It plays twice from program start, then keeps showing frame 85.
  Animate1 = new TAnimate(this);
  Animate1->SetBounds(96, 63, 800, 582);
  Animate1->SetFileName("babyflug.avi");
  Animate1->SetStopFrame(85);
  Animate1->SetRepetitions(2);
  Animate1->SetActive(true);

  Button1 = new TButton(this);
  Button1->SetBounds(808, 592, 81, 49);
  Button1->SetCaption("weiter");
  Button1->Font()->SetName("Arial");
  Button1->Font()->SetHeight(16);
  Button1->Font()->SetStyle(fsBold);
  Button1->Font()->SetColor(clWindowText);
  Button1->OnClick = Handler(&TForm7::Button1Click);
}

// The level gate: on to the next level with a score of at least 17, else to
// the result screen.
void TForm7::Button1Click(TObject* /*Sender*/) { LevelGateClick(this, 17, Form8); }
