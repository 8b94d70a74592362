#include "screens/Unit3.h"

#include "core/Unit1.h"
#include "series/Unit4.h"

TForm3* Form3 = nullptr;

TForm3::TForm3(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form3");
  SetClientSize(688, 453);
  SetColor(0xFFD2FF);
  Button1 = new TButton(this);
  Button1->SetBounds(631, 412, 57, 41);
  Button1->SetCaption("weiter");
  Button1->OnClick = Handler(&TForm3::Button1Click);
}

void TForm3::Button1Click(TObject* /*Sender*/) {
  Close();
  Form4->Show();
}
