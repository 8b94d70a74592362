#include "series/Unit10.h"

#include "core/Unit1.h"

TForm10* Form10 = nullptr;

TForm10::TForm10(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form10");
  SetClientSize(688, 453);
  SetColor(0xFFE2D5);

}


