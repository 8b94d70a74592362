#include "results/Unit24.h"

#include "core/Unit1.h"
#include "results/Unit25.h"

TForm24* Form24 = nullptr;

TForm24::TForm24(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form24");
  SetClientSize(688, 453);
  SetColor(0x88C4FF);

  // Frames 1 to 50, endlessly, from program start.
  Animate1 = new TAnimate(this);
  Animate1->SetBounds(208, 136, 600, 436);
  Animate1->SetFileName("vogel.avi");
  Animate1->SetStopFrame(50);
  Animate1->SetActive(true);

  Button1 = new TButton(this);
  Button1->SetBounds(456, 512, 113, 57);
  Button1->SetCaption("weiter");
  Button1->OnClick = Handler(&TForm24::Button1Click);

  Label1 = new TLabel(this);
  Label1->SetBounds(216, 608, 529, 29);
  Label1->SetCaption("Du hast es geschafft! Deine Punktzahl beträgt:");
  Label1->Font()->SetName("Arial");
  Label1->Font()->SetHeight(24);
  Label1->Font()->SetStyle(fsBold);
  Label1->Font()->SetColor(clRed);

  // Editable, but nothing reads it back. First in the tab order, so it has the
  // focus when the screen is shown.
  Edit1 = new TEdit(this);
  Edit1->SetBounds(768, 600, 81, 44);
  Edit1->SetColor(0x9DCEFF);
  Edit1->Font()->SetName("Arial");
  Edit1->Font()->SetHeight(32);
  Edit1->Font()->SetColor(clRed);
  Edit1->SetTabOrder(0);
  Button1->SetTabOrder(1);
  Animate1->SetTabOrder(2);

  OnShow = Handler(&TForm24::FormShow);
}

void TForm24::FormShow(TObject* /*Sender*/) { Edit1->SetText(IntToStr(Score)); }

void TForm24::Button1Click(TObject* /*Sender*/) {
  Close();
  Form25->Show();
}
