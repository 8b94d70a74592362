#pragma once

#include "platform/Vcl.h"

class TForm2 : public TForm {
 public:
  TButton* Button1;

  void Button1Click(TObject* Sender);

  explicit TForm2(TComponent* Owner);
};

extern TForm2* Form2;
