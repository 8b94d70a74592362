#include "screens/Unit16.h"

#include "core/Unit1.h"
#include "series/Unit17.h"
#include "results/Unit24.h"

TForm16* Form16 = nullptr;

TForm16::TForm16(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form16");
  SetClientSize(688, 453);
  SetColor(0xFFFFCC);
  Button1 = new TButton(this);
  Button1->SetBounds(823, 508, 113, 49);
  Button1->SetCaption("weiter");
  Button1->OnClick = Handler(&TForm16::Button1Click);
}

// The level gate: on to the next level with a score of at least 45, else to
// the result screen.
void TForm16::Button1Click(TObject* /*Sender*/) {
  if (Score < 45) {
    Close();
    Form24->Show();
  }
  if (Score >= 45) {
    Close();
    Form17->Show();
  }
}
