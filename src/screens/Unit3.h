#pragma once

#include "platform/Vcl.h"

class TForm3 : public TForm {
 public:
  TButton* Button1;

  void Button1Click(TObject* Sender);

  explicit TForm3(TComponent* Owner);
};

extern TForm3* Form3;
