#include "screens/Unit11.h"

#include "screens/LevelGate.h"
#include "series/Unit12.h"

TForm11* Form11 = nullptr;

TForm11::TForm11(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form11");
  SetClientSize(688, 453);
  SetColor(0xFFE2D5);

  // It plays endlessly from program start.
  Animate1 = new TAnimate(this);
  Animate1->SetBounds(368, 240, 300, 218);
  Animate1->SetFileName("fisch.avi");
  Animate1->SetStopFrame(72);
  Animate1->SetActive(true);

  Button1 = new TButton(this);
  Button1->SetBounds(767, 604, 89, 25);
  Button1->SetCaption("weiter");
  Button1->Font()->SetName("Arial");
  Button1->Font()->SetHeight(15);
  Button1->Font()->SetStyle(fsBold);
  Button1->Font()->SetColor(clWindowText);
  Button1->OnClick = Handler(&TForm11::Button1Click);
  Button1->SetVisible(false);

  // Two encouraging sentences, hidden like the button until the wait is over.
  Label1 = new TLabel(this);
  Label1->SetBounds(152, 496, 704, 20);
  Label1->SetCaption("Werde jetzt nicht ungeduldig. Wenn du immer noch dabei bist, so spricht es nur für dich.");
  Label1->Font()->SetName("MS Sans Serif");
  Label1->Font()->SetHeight(16);
  Label1->Font()->SetStyle(fsBold);
  Label1->Font()->SetColor(clRed);
  Label1->SetVisible(false);

  Label2 = new TLabel(this);
  Label2->SetBounds(216, 528, 565, 20);
  Label2->SetCaption("Du kannst gut mithalten und bekommst noch etwas schwerere Fragen!");
  Label2->Font()->Assign(*Label1->Font());
  Label2->SetVisible(false);

  // The wait: armed by the end of the series before this screen, when the
  // screen comes up.
  Timer1 = new TTimer(this);
  Timer1->SetEnabled(false);
  Timer1->SetInterval(20000);
  Timer1->OnTimer = Handler(&TForm11::Timer1Timer);
}

// The wait is over: the sentences and "weiter" appear, whatever the score.
// The timer goes on ticking; each later tick shows what is already shown.
void TForm11::Timer1Timer(TObject* /*Sender*/) {
  Label1->SetVisible(true);
  Label2->SetVisible(true);
  Button1->SetVisible(true);
}

// The level gate: on to the next level with a score of at least 26, else to
// the result screen.
void TForm11::Button1Click(TObject* /*Sender*/) { LevelGateClick(this, 26, Form12); }
