#include "series/Unit4.h"

#include "core/Unit1.h"

TForm4* Form4 = nullptr;

TForm4::TForm4(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form4");
  SetClientSize(729, 453);
  SetColor(0xFFE8FF);

}


