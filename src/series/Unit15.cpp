#include "series/Unit15.h"

#include "core/Unit1.h"

TForm15* Form15 = nullptr;

TForm15::TForm15(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form15");
  SetClientSize(688, 453);
  SetColor(0xFFDFFF);

}


