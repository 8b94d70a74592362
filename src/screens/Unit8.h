#pragma once

#include "platform/Vcl.h"

class TForm8 : public TForm {
 public:
  TButton* Button1;

  void Button1Click(TObject* Sender);

  explicit TForm8(TComponent* Owner);
};

extern TForm8* Form8;
