#include "screens/Unit21.h"

#include "screens/LevelGate.h"
#include "series/Unit22.h"

TForm21* Form21 = nullptr;

TForm21::TForm21(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form21");
  SetClientSize(688, 453);
  SetColor(0x9ECDCD);

  // It plays once from program start, then keeps showing frame 50.
  Animate1 = new TAnimate(this);
  Animate1->SetBounds(193, 46, 600, 436);
  Animate1->SetFileName("kugel.avi");
  Animate1->SetStopFrame(50);
  Animate1->SetRepetitions(1);
  Animate1->SetActive(true);

  Button1 = new TButton(this);
  Button1->SetBounds(737, 534, 73, 41);
  Button1->SetCaption("weiter");
  Button1->Font()->SetName("Arial");
  Button1->Font()->SetHeight(13);
  Button1->Font()->SetStyle(fsBold);
  Button1->Font()->SetColor(clWindowText);
  Button1->OnClick = Handler(&TForm21::Button1Click);
}

// The level gate: on to the next level with a score of at least 75, else to
// the result screen.
void TForm21::Button1Click(TObject* /*Sender*/) { LevelGateClick(this, 75, Form22); }
