#include "series/Unit12.h"

#include "core/Unit1.h"

TForm12* Form12 = nullptr;

TForm12::TForm12(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form12");
  SetClientSize(688, 453);
  SetColor(0xFFFFCC);

}


