#include "series/Unit22.h"

#include "core/Unit1.h"

TForm22* Form22 = nullptr;

TForm22::TForm22(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form22");
  SetClientSize(688, 453);
  SetColor(0x9ECDCD);

}


