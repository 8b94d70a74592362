#pragma once

#include "platform/Vcl.h"

class TForm21 : public TForm {
 public:
  TButton* Button1;

  void Button1Click(TObject* Sender);

  explicit TForm21(TComponent* Owner);
};

extern TForm21* Form21;
