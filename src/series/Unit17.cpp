#include "series/Unit17.h"

#include "core/Unit1.h"

TForm17* Form17 = nullptr;

TForm17::TForm17(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form17");
  SetClientSize(688, 453);
  SetColor(0xC1C1FF);

}


