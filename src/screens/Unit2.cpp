/*
 * Builds four lines of instructions and a "weiter" button, which closes the screen and opens the
 * sample question.
 */
#include "screens/Unit2.h"

#include "core/Unit1.h"
#include "screens/Unit3.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form2");
  SetClientSize(688, 453);
  SetColor(0xFFD2FF);

  // Four lines from top to bottom, each on the screen's colour.
  Label2 = new TLabel(this);
  Label2->SetBounds(104, 296, 816, 29);
  Label2->SetCaption("Die Aufgabe besteht vor allem darin, die jeweils richtige Lösung anzuklicken.");
  // The other three labels copy this font, so it must be complete before the first Assign; a
  // change here changes all four lines.
  Label2->Font()->SetName("MS Sans Serif");
  Label2->Font()->SetHeight(24);
  Label2->Font()->SetColor(clRed);

  Label1 = new TLabel(this);
  Label1->SetBounds(67, 328, 901, 29);
  Label1->SetCaption("Werden viele falsche Lösungen angeklickt, so beendet der Computer das Programm");
  Label1->Font()->Assign(*Label2->Font());

  Label3 = new TLabel(this);
  Label3->SetBounds(171, 360, 645, 29);
  Label3->SetCaption("Die erreichte Punktzahl erscheint sowohl auf dem Bildschirm");
  Label3->Font()->Assign(*Label2->Font());

  Label4 = new TLabel(this);
  Label4->SetBounds(336, 392, 310, 29);
  Label4->SetCaption("als auch auf einem Ausdruck.");
  Label4->Font()->Assign(*Label2->Font());

  Button1 = new TButton(this);
  Button1->SetBounds(799, 468, 57, 41);
  Button1->SetCaption("weiter");
  Button1->Font()->SetName("MS Sans Serif");
  Button1->Font()->SetHeight(16);
  Button1->Font()->SetStyle(fsBold);
  Button1->Font()->SetColor(clRed);
  Button1->OnClick = Handler(&TForm2::Button1Click);
}

void TForm2::Button1Click(TObject* /*Sender*/) {
  Close();
  // Form3 is read at the click, not in the constructor, so it need only exist by then.
  Form3->Show();
}
