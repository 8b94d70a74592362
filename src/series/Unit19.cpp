#include "series/Unit19.h"

#include "core/Unit1.h"

TForm19* Form19 = nullptr;

TForm19::TForm19(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form19");
  SetClientSize(688, 453);
  SetColor(0xDEBCBC);

}


