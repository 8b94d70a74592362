#include "series/Unit6.h"

#include "core/Unit1.h"

TForm6* Form6 = nullptr;

TForm6::TForm6(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form6");
  SetClientSize(688, 453);
  SetColor(0xD2E9FF);

}


