#include "screens/Unit18.h"

#include "screens/LevelGate.h"
#include "series/Unit19.h"

TForm18* Form18 = nullptr;

TForm18::TForm18(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form18");
  SetClientSize(688, 453);
  SetColor(0x96964B);

  // It plays endlessly from program start.
  Animate1 = new TAnimate(this);
  Animate1->SetBounds(265, 126, 600, 436);
  Animate1->SetFileName("neue.avi");
  Animate1->SetStopFrame(50);
  Animate1->SetActive(true);

  Button1 = new TButton(this);
  Button1->SetBounds(793, 574, 73, 41);
  Button1->SetCaption("weiter");
  Button1->Font()->SetName("Arial");
  Button1->Font()->SetHeight(11);
  Button1->Font()->SetStyle(fsBold);
  Button1->Font()->SetColor(clWindowText);
  Button1->OnClick = Handler(&TForm18::Button1Click);
}

// The level gate: on to the next level with a score of at least 65, else to
// the result screen.
void TForm18::Button1Click(TObject* /*Sender*/) { LevelGateClick(this, 65, Form19); }
