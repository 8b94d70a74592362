#include "screens/Unit2.h"

#include "core/Unit1.h"
#include "screens/Unit3.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form2");
  SetClientSize(688, 453);
  SetColor(0xFFD2FF);
  Button1 = new TButton(this);
  Button1->SetBounds(799, 468, 57, 41);
  Button1->SetCaption("weiter");
  Button1->OnClick = Handler(&TForm2::Button1Click);
}

void TForm2::Button1Click(TObject* /*Sender*/) {
  Close();
  Form3->Show();
}
