#include "results/Unit24.h"

#include "core/Unit1.h"
#include "results/Unit25.h"

TForm24* Form24 = nullptr;

TForm24::TForm24(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form24");
  SetClientSize(688, 453);
  SetColor(0x88C4FF);
  Button1 = new TButton(this);
  Button1->SetBounds(456, 512, 113, 57);
  Button1->SetCaption("weiter");
  Button1->OnClick = Handler(&TForm24::Button1Click);
}

void TForm24::Button1Click(TObject* /*Sender*/) {
  Close();
  Form25->Show();
}
