#pragma once

#include "platform/Vcl.h"

class TForm18 : public TForm {
 public:
  TButton* Button1;

  void Button1Click(TObject* Sender);

  explicit TForm18(TComponent* Owner);
};

extern TForm18* Form18;
