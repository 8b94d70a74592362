#pragma once

#include "platform/Vcl.h"

class TForm11 : public TForm {
 public:
  TButton* Button1;

  void Button1Click(TObject* Sender);

  explicit TForm11(TComponent* Owner);
};

extern TForm11* Form11;
