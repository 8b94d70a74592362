#include "core/Unit1.h"

#include "results/Unit25.h"
#include "screens/Unit2.h"

TForm1* Form1 = nullptr;

int Score = 0;
int ElapsedSeconds = 0;
int ElapsedMinutes = 0;

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
  // The run starts with the title screen: a fresh score and clock.
  Score = 0;
  ElapsedSeconds = 0;
  ElapsedMinutes = 0;

  SetCaption("Form1");
  SetClientSize(688, 453);
  SetColor(0xFFD2FF);

  Button1 = new TButton(this);
  Button1->SetBounds(807, 488, 57, 41);
  Button1->SetCaption("weiter");
  Button1->Font()->SetName("MS Sans Serif");
  Button1->Font()->SetHeight(16);
  Button1->Font()->SetStyle(fsBold);
  Button1->Font()->SetColor(clRed);
  Button1->OnClick = Handler(&TForm1::Button1Click);

  Timer1 = new TTimer(this);
  Timer1->OnTimer = Handler(&TForm1::Timer1Timer);

  OnCreate = Handler(&TForm1::FormCreate);
}

void TForm1::FormCreate(TObject* Sender) { Timer1Timer(Sender); }

// One second has passed. Only the finish screen's minutes label shows the
// clock while it runs.
void TForm1::Timer1Timer(TObject* /*Sender*/) {
  ElapsedSeconds = ElapsedSeconds + 1;
  if (ElapsedSeconds == 60) {
    ElapsedSeconds = 0;
    ElapsedMinutes = ElapsedMinutes + 1;
    if (Form25) Form25->Label4->SetCaption(IntToStr(ElapsedMinutes));
  }
}

// On to the instructions; the title screen stays open beneath.
void TForm1::Button1Click(TObject* /*Sender*/) { Form2->Show(); }
