#include "statements/Unit9.h"

#include "core/Unit1.h"

TForm9* Form9 = nullptr;

TForm9::TForm9(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form9");
  SetClientSize(688, 453);
  SetColor(0xECECD9);

}


