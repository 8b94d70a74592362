#include "statements/Unit14.h"

#include "core/Unit1.h"

TForm14* Form14 = nullptr;

TForm14::TForm14(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form14");
  SetClientSize(688, 453);
  SetColor(0xFFDFFF);

}


