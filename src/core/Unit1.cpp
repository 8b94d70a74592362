#include "core/Unit1.h"

#include "results/Unit25.h"
#include "screens/Unit2.h"

#ifndef EINSTUFUNG_VERSION
#error "EINSTUFUNG_VERSION must name the program version"
#endif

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

  // The texts lie on opaque backgrounds of the screen's colour.
  Label2 = new TLabel(this);
  Label2->SetBounds(447, 208, 380, 35);
  Label2->SetCaption("Englisch Einstufung");
  Label2->Font()->SetName("OCR-A BT");
  Label2->Font()->SetHeight(32);
  Label2->Font()->SetColor(clRed);

  Label1 = new TLabel(this);
  Label1->SetBounds(255, 280, 549, 24);
  Label1->SetCaption("Diese Programm dient der Standortbestimmung im Fach Englisch");
  Label1->Font()->SetName("MS Sans Serif");
  Label1->Font()->SetHeight(19);
  Label1->Font()->SetColor(clRed);

  Label3 = new TLabel(this);
  Label3->SetBounds(287, 312, 486, 24);
  Label3->SetCaption("Der Lernfortschritt soll auf diese Weise gemessen werden:");
  Label3->Font()->Assign(*Label1->Font());

  Label4 = new TLabel(this);
  Label4->SetBounds(375, 344, 303, 24);
  Label4->SetCaption("Heute wird der Ist -Zustand ermittlelt.");
  Label4->Font()->Assign(*Label1->Font());

  Label5 = new TLabel(this);
  Label5->SetBounds(159, 376, 779, 24);
  Label5->SetCaption("In ein paar Monaten bei einem zweiten Durchgang zeigt ein neuer Wert den Lernzuwachs an");
  Label5->Font()->Assign(*Label1->Font());

  // The edition line, in the screen's own font.
  Label6 = new TLabel(this);
  Label6->SetBounds(223, 520, 268, 13);
  Label6->SetCaption("Englisch Einstufung, Version " EINSTUFUNG_VERSION);

  // Both clips start here, while the screen is still hidden, and play
  // endlessly beneath every later screen.
  Animate2 = new TAnimate(this);
  Animate2->SetBounds(127, 72, 300, 200);
  Animate2->SetFileName("baby4.avi");
  Animate2->SetStopFrame(26);
  Animate2->SetActive(true);

  Animate1 = new TAnimate(this);
  Animate1->SetBounds(495, 475, 300, 218);
  Animate1->SetFileName("Rad2.avi");
  Animate1->SetStopFrame(50);
  Animate1->SetActive(true);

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
