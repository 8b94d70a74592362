#include "screens/Unit16.h"

#include "screens/LevelGate.h"
#include "series/Unit17.h"

TForm16* Form16 = nullptr;

TForm16::TForm16(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form16");
  SetClientSize(688, 453);
  SetColor(0xFFFFCC);

  // It plays twice from program start, then keeps showing frame 60.
  Animate1 = new TAnimate(this);
  Animate1->SetBounds(32, 32, 800, 582);
  Animate1->SetFileName("Flugb.avi");
  Animate1->SetStopFrame(60);
  Animate1->SetRepetitions(2);
  Animate1->SetActive(true);

  Button1 = new TButton(this);
  Button1->SetBounds(823, 508, 113, 49);
  Button1->SetCaption("weiter");
  Button1->Font()->SetName("Arial");
  Button1->Font()->SetHeight(15);
  Button1->Font()->SetStyle(fsBold);
  Button1->Font()->SetColor(clWindowText);
  Button1->OnClick = Handler(&TForm16::Button1Click);
}

// The level gate: on to the next level with a score of at least 45, else to
// the result screen.
void TForm16::Button1Click(TObject* /*Sender*/) { LevelGateClick(this, 45, Form17); }
