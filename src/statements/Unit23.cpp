#include "statements/Unit23.h"

#include "core/Unit1.h"

TForm23* Form23 = nullptr;

TForm23::TForm23(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form23");
  SetClientSize(688, 453);
  SetColor(clBtnFace);

}


