#include "screens/Unit8.h"

#include "core/Unit1.h"
#include "statements/Unit9.h"

TForm8* Form8 = nullptr;

TForm8::TForm8(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form8");
  SetClientSize(688, 453);
  SetColor(0xECECD9);
  Button1 = new TButton(this);
  Button1->SetBounds(816, 574, 73, 41);
  Button1->SetCaption("weiter");
  Button1->OnClick = Handler(&TForm8::Button1Click);
}

void TForm8::Button1Click(TObject* /*Sender*/) {
  Form9->Show();
  Close();
}
