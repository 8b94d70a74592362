#include "statements/Unit20.h"

#include "core/Unit1.h"

TForm20* Form20 = nullptr;

TForm20::TForm20(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form20");
  SetClientSize(688, 453);
  SetColor(0xDEBCBC);

}


