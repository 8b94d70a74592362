#include "screens/Unit11.h"

#include "core/Unit1.h"
#include "series/Unit12.h"
#include "results/Unit24.h"

TForm11* Form11 = nullptr;

TForm11::TForm11(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form11");
  SetClientSize(688, 453);
  SetColor(0xFFE2D5);
  Button1 = new TButton(this);
  Button1->SetBounds(767, 604, 89, 25);
  Button1->SetCaption("weiter");
  Button1->OnClick = Handler(&TForm11::Button1Click);
}

// The level gate: on to the next level with a score of at least 26, else to
// the result screen.
void TForm11::Button1Click(TObject* /*Sender*/) {
  if (Score < 26) {
    Close();
    Form24->Show();
  }
  if (Score >= 26) {
    Close();
    Form12->Show();
  }
}
