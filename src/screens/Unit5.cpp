#include "screens/Unit5.h"

#include "screens/LevelGate.h"
#include "series/Unit6.h"

TForm5* Form5 = nullptr;

TForm5::TForm5(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form5");
  SetClientSize(688, 453);
  SetColor(0xFFD2FF);

  // It plays twice from program start, then keeps showing frame 37; its frames
  // are advanced by timer events of the event loop.
  Animate1 = new TAnimate(this);
  Animate1->SetBounds(121, 78, 800, 480);
  Animate1->SetFileName("zwischen1n6.avi");
  Animate1->SetStopFrame(37);
  Animate1->SetRepetitions(2);
  Animate1->SetTimers(true);
  Animate1->SetActive(true);

  Button1 = new TButton(this);
  Button1->SetBounds(801, 646, 137, 49);
  Button1->SetCaption("weiter");
  Button1->Font()->SetName("Arial");
  Button1->Font()->SetHeight(16);
  Button1->Font()->SetStyle(fsBold);
  Button1->Font()->SetColor(clRed);
  Button1->OnClick = Handler(&TForm5::Button1Click);
}

// The level gate: on to the next level with a score of at least 6, else to
// the result screen, which this gate alone shows before it closes itself.
void TForm5::Button1Click(TObject* /*Sender*/) { LevelGateClick(this, 6, Form6, TResultHandOver::ShowResultFirst); }
